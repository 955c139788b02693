#!/usr/bin/env bash
# Builds everything and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
status=0
# Every coroutine takes its parameters by value (clang-tidy, only over the
# files that hold a coroutine, in parallel, unchanged files skipped).
python3 "$root/scripts/check_coroutines.py" "$root" "$root/build" || status=$?
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
ctest --output-on-failure --no-label-summary --parallel "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
# CTest's summary line closes the output.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
