#!/usr/bin/env bash
# Builds, then grabs the view kit's gallery pages (light and dark, desktop and
# mobile width) under a virtual display into build/screenshots/widgets/.
#   scripts/screenshots.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The screenshot programs are not part of the default build.
"$root/scripts/setup.sh" --target all widgets_gallery views_screenshots
cd "$root/build"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x1000x24" \
  ctest --output-on-failure --no-label-summary --label-regex screenshots "$@"
echo "$root/build/screenshots/widgets"
