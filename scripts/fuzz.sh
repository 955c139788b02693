#!/usr/bin/env bash
# Builds and runs libFuzzer targets of the parsers of outside input with
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh [TARGET...] [--seconds N] [--build-only]
#
# No target: every one. Each runs N seconds (60 by default) with FUZZ_JOBS
# parallel workers (1 by default), starting from its seed corpus
# (tests/fuzz/corpus/TARGET) and the corpus of earlier runs
# (build/fuzz/TARGET.corpus), which it grows. A crash, a leak, a timeout or
# an undefined operation stops the target and leaves its input in
# build/fuzz/TARGET.findings/. One line per target closes the output.
#
# Compiles only the units each target needs, into build/fuzz; the generated
# headers come from the normal build (./test.sh or scripts/setup.sh first).
# Needs clang 16 with its libFuzzer runtime (Debian: clang-16,
# libclang-rt-16-dev), installed here when missing. Not part of ./test.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
seconds=60
build_only=0
all_targets=(panel_replies_fuzz html_text_fuzz app_links_fuzz subscription_download_fuzz
  settings_rules_fuzz support_records_fuzz core_lines_fuzz installer_inputs_fuzz
  proc_readers_fuzz geo_response_fuzz profile_body_fuzz dedicated_display_fuzz order_watch_fuzz
  payment_methods_fuzz order_records_fuzz terms_filter_fuzz support_addresses_fuzz update_decision_fuzz)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --seconds=*) seconds="${1#--seconds=}"; shift ;;
  --build-only) build_only=1; shift ;;
  -h | --help) sed -n '2,18p' "$0"; exit 0 ;;
  *) targets+=("${1%_fuzz}_fuzz"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  if [ ! -f "$root/tests/fuzz/$target.cpp" ]; then
    echo "fuzz: no target $target (targets: ${all_targets[*]})" >&2
    exit 2
  fi
done
if [ ! -f "$root/build/generated/pannel/build_settings.h" ]; then
  echo "fuzz: build/generated is missing: run ./test.sh or scripts/setup.sh first" >&2
  exit 1
fi
mkdir -p "$out"

compiler=clang++-16
probe() {
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }\n' >"$out/probe.cpp"
  command -v "$compiler" >/dev/null \
    && "$compiler" -fsanitize=fuzzer,address,undefined "$out/probe.cpp" -o "$out/probe" 2>/dev/null
}
if ! probe; then
  packages=(clang-16 libclang-rt-16-dev)
  echo "fuzz: installing ${packages[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if ! "${sudo[@]}" apt-get install -y "${packages[@]}" >&2 || ! probe; then
    echo "fuzz: needs clang 16 with libFuzzer: apt-get install ${packages[*]}" >&2
    exit 1
  fi
fi

flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_USE_QSTRINGBUILDER -DQT_NO_DEBUG_OUTPUT
  -DQEL_VERSION='"0.0.0"' -DQEL_BUILD_NUMBER='"0"'
  -I"$root/macos/Runner" -I"$root/tests/support/standin_core" -I"$root/tests/support" -I"$root/app" -I"$root/updater" -I"$root/build/generated" -isystem /usr/include/qcoro6
  -isystem /usr/include/qcoro6/qcoro
  $(pkg-config --cflags Qt6Core Qt6Gui Qt6Network Qt6Concurrent libzip yaml-cpp))
libs=($(pkg-config --libs Qt6Core Qt6Gui Qt6Network Qt6Concurrent libzip yaml-cpp) -lpthread -ldl)
# The application library's relocations are packed (DT_RELR), which the
# system's default linker cannot link against: lld, as the normal build uses.
if command -v ld.lld >/dev/null; then
  libs+=(-fuse-ld=lld)
fi

# The units each target needs besides its own source ("moc:" a header whose
# meta-object code it needs). The units under test are always compiled here;
# a target whose units reach far into the rest of the application takes the
# rest from the normal build's shared library ("app-library": its own
# definitions come first, the library is not instrumented).
units() {
  case "$1" in
  panel_replies_fuzz)
    echo app/pannel/panel_json.cpp app/pannel/user_model.cpp app/pannel/order_model.cpp \
      app/pannel/html_text.cpp app/pannel/gift_card_model.cpp app/pannel/recharge_card_model.cpp \
      app/pannel/dedicated/dedicated_models.cpp app/common/exceptions.cpp app-library ;;
  html_text_fuzz) echo app/pannel/html_text.cpp ;;
  app_links_fuzz)
    echo app/core/link_manager.cpp moc:app/core/link_manager.h app/common/common_print.cpp app/core/peer_credentials.cpp \
      app/common/process_instance.cpp app/common/scheduler.cpp ;;
  subscription_download_fuzz) echo app/common/utils.cpp app/models/profile.cpp app-library ;;
  settings_rules_fuzz)
    echo app/views/settings/setting_validators.cpp app/models/clash_config.cpp app/models/generated/clash_config.cpp \
      app-library ;;
  support_records_fuzz)
    echo app/pannel/support/support_models.cpp app/pannel/panel_json.cpp app/updater/update_models.cpp \
      app/common/exceptions.cpp ;;
  core_lines_fuzz) echo app/core/line_splitter.cpp app/core/line_stream.cpp app/core/core_message.cpp app/core/proxy_map.cpp app-library ;;
  installer_inputs_fuzz)
    echo updater/install_manifest.cpp updater/json_reader.cpp updater/zip_extract.cpp updater/fs_ops.cpp \
      updater/text_util.cpp ;;
  proc_readers_fuzz) echo macos/Runner/proc_readers.cpp ;;
  geo_response_fuzz) echo macos/Runner/physical_geo_response.cpp ;;
  profile_body_fuzz) echo tests/support/standin_core/standin_model.cpp ;;
  dedicated_display_fuzz)
    echo app/pannel/dedicated/dedicated_display.cpp app/pannel/dedicated/dedicated_region.cpp \
      app/pannel/dedicated/dedicated_models.cpp app/pannel/panel_json.cpp app-library ;;
  order_watch_fuzz)
    echo app/pannel/order_payment_watcher.cpp app/pannel/panel_json.cpp tests/support/virtual_scheduler.cpp \
      app-library ;;
  payment_methods_fuzz)
    echo app/pannel/store/order_payment_model.cpp moc:app/pannel/store/order_payment_model.h \
      app/pannel/payment_service.cpp app/pannel/user_model.cpp app/pannel/panel_json.cpp \
      app/common/checked_number.cpp app-library ;;
  order_records_fuzz)
    echo app/pannel/order_model.cpp app/pannel/order_list_model.cpp moc:app/pannel/order_list_model.h \
      app/pannel/dedicated/dedicated_order_recovery.cpp app/pannel/panel_json.cpp app/common/checked_number.cpp \
      app-library ;;
  terms_filter_fuzz)
    echo app/pannel/dedicated/dedicated_terms_sheet.cpp moc:app/pannel/dedicated/dedicated_terms_sheet.h app-library ;;
  support_addresses_fuzz)
    echo app/pannel/support/support_view_rules.cpp app/pannel/support/support_models.cpp \
      app/pannel/support/ticket_attachment_service.cpp app/pannel/panel_json.cpp app-library ;;
  update_decision_fuzz)
    echo app/updater/update_coordinator.cpp app/updater/update_models.cpp app/updater/updater_prefs.cpp \
      app-library ;;
  esac
}

# Each unit is compiled once into build/fuzz/objects and reused while its
# text and the flags stay the same.
objects_for() {
  local unit object stamp source
  mkdir -p "$out/objects"
  for unit in "$@"; do
    if [ "$unit" = app-library ]; then
      # A copy, so a running target keeps its library while the normal
      # build links a new one.
      mkdir -p "$out/lib"
      if [ "$root/build/app/libApp.so" -nt "$out/lib/libApp.so" ]; then
        cp "$root/build/app/libApp.so" "$out/lib/libApp.so.new"
        mv "$out/lib/libApp.so.new" "$out/lib/libApp.so"
      fi
      echo "$out/lib/libApp.so" "-Wl,-rpath,$out/lib"
      continue
    fi
    object="$out/objects/$(printf '%s' "${unit//\//_}" | tr ':' '_').o"
    stamp="$(sha256sum <"$root/${unit#moc:}" | cut -c1-16)-$(printf '%s' "${flags[*]}" | sha256sum | cut -c1-8)"
    if [ ! -f "$object" ] || [ "$(cat "$object.stamp" 2>/dev/null)" != "$stamp" ]; then
      source="$root/$unit"
      if [[ "$unit" == moc:* ]]; then
        source="$object.moc.cpp"
        /usr/lib/qt6/libexec/moc "$root/${unit#moc:}" -o "$source"
      fi
      nice -n 19 "$compiler" "${flags[@]}" -c "$source" -o "$object" >&2
      echo "$stamp" >"$object.stamp"
    fi
    echo "$object"
  done
}

build() {
  local target="$1" objects
  objects=($(objects_for $(units "$target")))
  nice -n 19 "$compiler" "${flags[@]}" "$root/tests/fuzz/$target.cpp" "${objects[@]}" "${libs[@]}" -o "$out/$target"
}

summary=()
status=0
for target in "${targets[@]}"; do
  build "$target"
  [ "$build_only" -eq 0 ] || continue
  corpus="$out/$target.corpus"
  findings="$out/$target.findings"
  mkdir -p "$corpus" "$findings"
  seeds=()
  [ -d "$root/tests/fuzz/corpus/${target%_fuzz}" ] && seeds=("$root/tests/fuzz/corpus/${target%_fuzz}")
  dictionary=()
  [ -f "$root/tests/fuzz/${target%_fuzz}.dict" ] && dictionary=(-dict="$root/tests/fuzz/${target%_fuzz}.dict")
  parallel=()
  [ "${FUZZ_JOBS:-1}" -gt 1 ] && parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  log="$out/$target.log"
  echo "fuzz: $target for ${seconds}s"
  set +e
  (cd "$out" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp" \
    "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 -print_final_stats=1 \
    "${parallel[@]}" -artifact_prefix="$findings/" "${dictionary[@]}" \
    "$corpus" "${seeds[@]}") >"$log" 2>&1
  result=$?
  set -e
  # With several workers each writes its own log; a log may state its
  # final figures twice (after a finding), so each counts once.
  logs=("$log" "$out"/fuzz-*.log)
  runs=0
  for each in "${logs[@]}"; do
    [ -f "$each" ] || continue
    runs=$((runs + $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$each" | grep -Eo '[0-9]+$' \
      | sort -n | tail -n 1 || echo 0)))
  done
  cat "${logs[@]}" 2>/dev/null >"$log.all" || true
  rm -f "$out"/fuzz-*.log
  edges="$(grep -Eo 'cov: [0-9]+' "$log.all" | grep -Eo '[0-9]+' | sort -n | tail -n 1 || true)"
  found="$(find "$findings" -type f | wc -l)"
  line="$target: $runs runs, ${edges:-0} edges, $(find "$corpus" -type f | wc -l) corpus files, $found finding(s)"
  if [ "$result" -ne 0 ] || [ "$found" -gt 0 ]; then
    line="$line (see $log.all)"
    status=1
  fi
  summary+=("$line")
done
printf '%s\n' "${summary[@]}"
exit "$status"
