#!/usr/bin/env bash
# Fails when a tracked C++ file differs from its .clang-format form. Generated
# code (the folders named generated/) is left as its tool writes it. Files may
# be given as arguments to check only those.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

clang_format="${CLANG_FORMAT:-clang-format-16}"
if ! command -v "$clang_format" >/dev/null; then
  echo "check_format: $clang_format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -v '/generated/')
fi
if [ "${#files[@]}" -eq 0 ]; then
  exit 0
fi

if ! printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run -Werror; then
  echo "check_format: the files above are not formatted; run $clang_format -i on them" >&2
  exit 1
fi
