#!/usr/bin/env bash
# Starts Qel under a virtual display and saves an image of its window, grabbed
# in-process: scripts/screenshot.sh <out.png> [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/qel.png}"
wait="${2:-3}"
xvfb-run -a -s "-screen 0 1280x800x24" \
  env QT_QPA_PLATFORM=xcb "$root/build/bin/qel_screenshot" "$out" "$((wait * 1000))"
echo "$out"
