#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the player on the embedded default data.
# Without arguments the player runs headless on the virtual clock through the default host script
# (Classes/DefaultRun.hostscript: the first scene, a scene change, a pause and resume, the quit);
# arguments are passed to the player as they are.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/configure.sh"
if [ "$#" -eq 0 ]; then
    set -- --host-clock=virtual --host-frames=1000 --host-script="$ROOT/Classes/DefaultRun.hostscript"
fi
exec "${VZ_BUILD_DIR:-$ROOT/build}/Classes/VuzadPlayer" "$@"
