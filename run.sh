#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the player on the embedded default data.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/configure.sh"
exec "${VZ_BUILD_DIR:-$ROOT/build}/Classes/VuzadPlayer" "$@"
