#!/usr/bin/env bash
# Starts Qel under a virtual display and saves a screenshot: scripts/screenshot.sh <out.png> [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/qel.png}"
wait="${2:-3}"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  '$root/build/bin/Qel' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid
"
echo "$out"
