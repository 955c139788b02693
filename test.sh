#!/usr/bin/env bash
# Builds everything and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
status=0
log="$(mktemp)"
check_log="$(mktemp)"
trap 'rm -f "$log" "$check_log"' EXIT
# Every coroutine takes its parameters by value (clang-tidy, only over the
# files that hold a coroutine, in parallel, unchanged files skipped). It runs
# beside the tests, at a lower priority, since they mostly wait on their
# peers; its verdict comes after theirs.
nice -n 10 python3 "$root/scripts/check_coroutines.py" "$root" "$root/build" >"$check_log" 2>&1 &
check=$!
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure --no-label-summary --parallel "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
wait "$check" || status=$?
cat "$check_log"
# CTest's summary line closes the output.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
