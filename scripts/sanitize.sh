#!/usr/bin/env bash
# Builds the test programs of the logic that reads outside input (models,
# core, account panel, dedicated machines, support, the application's
# updater and the installer) a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/sanitize, and runs them. A read of
# freed memory, an overflow or a conversion out of range fails the test
# that reaches it.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# QEL_BUILD_JOBS sets the build's parallel jobs (all cores by default). Not
# part of ./test.sh: a cold build of these seven programs took 32 CPU
# minutes here (about 16 minutes on two cores), twice what the CI budget
# leaves for it; the tests themselves take half a minute.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/sanitize"
tests=(test_models test_core test_pannel test_dedicated test_support_center test_app_updater test_updater)

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qel-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# GCC's "undefined" leaves out a conversion of a real out of an integer's range.
sanitizers="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEL_PCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_C_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" --parallel "${QEL_BUILD_JOBS:-$(nproc)}" --target "${tests[@]}"

cd "$build"
# Qt and the test harness keep some memory to the end on purpose: leaks are
# not what this run looks for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --output-on-failure --no-label-summary --parallel "${QEL_TEST_JOBS:-2}" -R "$pattern" "$@"
