#!/usr/bin/env bash
# Builds the Debian package of Zelvar into build-deb/ (installs into /usr).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-deb --target zelvar vak-sim
(cd build-deb && cpack -G DEB)
ls build-deb/*.deb
