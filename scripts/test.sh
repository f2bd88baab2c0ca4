#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# transfer tests once more, built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 300 -j2

# Only the core and its transfer tests are built again; the programs the tests
# start are those of the ordinary build.
cmake -S . -B build-tsan -G Ninja -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DZELVAR_PROGRAMS_BUILD="$PWD/build"
cmake --build build-tsan --target test_transfer
# halt_on_error: the first race reported fails the run. The suppressions cover
# Qt only, which is not instrumented (the program the tests start uses it).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
  QT_QPA_PLATFORM=offscreen \
  build-tsan/tests/test_transfer
