#!/usr/bin/env bash
# Builds everything and runs every test headless. The gallery screenshots
# (label "screenshots") are for people to look at: scripts/screenshots.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
log="$(mktemp)"
coroutine_log="$(mktemp)"
dangling_log="$(mktemp)"
trap 'rm -f "$log" "$coroutine_log" "$dangling_log"' EXIT
status=0
# Every tracked C++ file is in its .clang-format form.
"$root/scripts/check_format.sh" || status=$?
# No coroutine takes a parameter by reference. The check parses only the
# files whose text it has not found clean before, at low priority beside the
# tests; its report follows theirs.
nice -n 19 python3 "$root/scripts/check_coroutines.py" "$root" "$root/build" >"$coroutine_log" 2>&1 &
coroutine_check=$!
# No view (QStringView, QByteArrayView, std::string_view, ...) outlives the
# text it looks into; the same way, over the sources that name a view.
nice -n 19 python3 "$root/scripts/check_dangling_views.py" "$root" "$root/build" >"$dangling_log" 2>&1 &
dangling_check=$!
ctest --output-on-failure --no-label-summary --parallel "$(nproc)" --label-exclude screenshots "$@" 2>&1 | tee "$log" || status=$?
wait "$coroutine_check" || status=$?
wait "$dangling_check" || status=$?
cat "$coroutine_log" "$dangling_log"
# CTest's summary line closes the output.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
