#!/usr/bin/env bash
# Builds everything and runs every test headless. The gallery screenshots
# (label "screenshots") are for people to look at: scripts/screenshots.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
# Every tracked C++ file is in its .clang-format form.
"$root/scripts/check_format.sh" || status=$?
ctest --output-on-failure --no-label-summary --parallel "$(nproc)" --label-exclude screenshots "$@" 2>&1 | tee "$log" || status=$?
# CTest's summary line closes the output.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
