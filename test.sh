#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/configure.sh"
cd "${VZ_BUILD_DIR:-$ROOT/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
