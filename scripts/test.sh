#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# threaded code's tests once more with ThreadSanitizer, and the core's tests
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 300 -j2

# A sanitizer build makes only the given test programs and the layers they
# link, with line tables only (the reports keep file and line, the build is
# far quicker than with full debug information); the programs the tests start
# are those of the ordinary build.
# sanitized_build DIR OPTIMIZATION "FLAGS" TEST...
sanitized_build() {
  local dir=$1 optimization=$2 flags=$3
  shift 3
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimization -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DZELVAR_PROGRAMS_BUILD="$PWD/build"
  cmake --build "$dir" --target "${@/#/test_}"
}
# Runs the test programs one after another, their output into DIR/tests.log.
# sanitized_run DIR TEST...
sanitized_run() {
  local dir=$1
  shift
  for test in "$@"; do
    echo "== $dir/tests/test_$test"
    QT_QPA_PLATFORM=offscreen "$dir/tests/test_$test" --gtest_brief=1 || return 1
  done >"$dir/tests.log" 2>&1
}

tsanTests=(transfer app ftp dialup)
asanTests=(platform config log data datafiles dataserver transfer ftp dialup)
# ThreadSanitizer slows the tests down several times over unless optimised;
# the undefined-behaviour checks make an optimised build take twice as long.
sanitized_build build-tsan -O1 -fsanitize=thread "${tsanTests[@]}"
sanitized_build build-asan -O0 "-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
  "${asanTests[@]}"

# Both runs at once: the tests mostly wait for servers, processes and timers.
# halt_on_error: the first report fails the run. The suppressions cover Qt
# only, which is not instrumented (the program the tests start uses it).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
  sanitized_run build-tsan "${tsanTests[@]}" &
tsan=$!
ASAN_OPTIONS="detect_leaks=1 detect_stack_use_after_return=1" UBSAN_OPTIONS="print_stacktrace=1" \
  sanitized_run build-asan "${asanTests[@]}" &
asan=$!
failed=0
for run in "$tsan:build-tsan" "$asan:build-asan"; do
  wait "${run%%:*}" || failed=1
  cat "${run#*:}/tests.log"
done
exit "$failed"
