#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# threaded tests once more with ThreadSanitizer, and the core's tests with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 300 -j2

# A sanitizer build: only the named test programs and the layers they link,
# at -O1 (a third faster to build, and the sanitizers' reports keep their
# lines); the programs the tests start are those of the ordinary build.
# sanitized DIR FLAGS TEST...
sanitized() {
  local dir=$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DZELVAR_PROGRAMS_BUILD="$PWD/build"
  cmake --build "$dir" --target "${@/#/test_}"
  for test in "$@"; do
    echo "== $dir/tests/test_$test"
    QT_QPA_PLATFORM=offscreen "$dir/tests/test_$test" --gtest_brief=1
  done
}

# halt_on_error: the first race reported fails the run. The suppressions cover
# Qt only, which is not instrumented (the program the tests start uses it).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
sanitized build-tsan -fsanitize=thread transfer ftp dialup

export ASAN_OPTIONS="detect_leaks=1 detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1"
sanitized build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
  platform config log data datafiles dataserver transfer ftp dialup
