#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vantelo
exec ./build/host/vantelo "$@"
