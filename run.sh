#!/usr/bin/env bash
# Builds Qel and starts it with the stand-in core beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
exec "$root/build/bin/Qel" "$@"
