#!/usr/bin/env bash
# Builds everything and runs every test headless. The gallery screenshots
# (label "screenshots") are for people to look at: scripts/screenshots.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
log="$(mktemp)"
check_log="$(mktemp)"
trap 'rm -f "$log" "$check_log"' EXIT
status=0
# Every tracked C++ file is in its .clang-format form.
"$root/scripts/check_format.sh" || status=$?
# The naming rule of .clang-tidy, no coroutine taking a parameter by
# reference, no view (QStringView, std::string_view, ...) outliving its text:
# one clang-tidy parse per compiled unit, of only the files changed since the
# last whole check recorded in scripts/sources_checked_at and not found clean
# before (a per-user cache), at low priority beside the tests; its report
# follows theirs. `scripts/check_sources.py --full . build` checks everything.
nice -n 19 python3 "$root/scripts/check_sources.py" --jobs "${QEL_BUILD_JOBS:-$(nproc)}" "$root" "$root/build" >"$check_log" 2>&1 &
source_check=$!
# Most tests wait on processes, sockets and windows more than they compute:
# one at once per core, four at least.
tests_at_once=$(nproc)
if [ "$tests_at_once" -lt 4 ]; then tests_at_once=4; fi
ctest --output-on-failure --no-label-summary --parallel "${QEL_TEST_JOBS:-$tests_at_once}" --label-exclude screenshots "$@" 2>&1 | tee "$log" || status=$?
wait "$source_check" || status=$?
cat "$check_log"
# CTest's summary line closes the output.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
