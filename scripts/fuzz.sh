#!/usr/bin/env bash
# Runs the libFuzzer targets of the host's parsers with AddressSanitizer, 30
# seconds each (FUZZ_SECONDS to change). Needs clang with libFuzzer; not part
# of ./test.sh. Builds in build/fuzz.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-30}"
mkdir -p "$out"
# The first clang whose libFuzzer runtime is installed.
compiler=""
printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }\n' >"$out/probe.cpp"
for candidate in clang++ clang++-16 clang++-15 clang++-14; do
  if command -v "$candidate" >/dev/null \
    && "$candidate" -fsanitize=fuzzer,address "$out/probe.cpp" -o "$out/probe" 2>/dev/null; then
    compiler="$candidate"
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "fuzz: no clang with libFuzzer found" >&2
  exit 1
fi
flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined
  -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII
  -I"$root/macos/Runner" -I"$root/app"
  $(pkg-config --cflags Qt6Core Qt6Network))
libs=($(pkg-config --libs Qt6Core Qt6Network))

build() {
  local name="$1"; shift
  "$compiler" "${flags[@]}" "$root/tests/fuzz/$name.cpp" "$@" "${libs[@]}" -o "$out/$name"
}
build proc_readers_fuzz "$root/macos/Runner/proc_readers.cpp"
build geo_response_fuzz "$root/macos/Runner/physical_geo_response.cpp"

for target in proc_readers_fuzz geo_response_fuzz; do
  mkdir -p "$out/$target.corpus"
  echo "fuzz: $target for ${seconds}s"
  (cd "$out" && "./$target" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 "$target.corpus")
done
