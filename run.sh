#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the player on the embedded default data:
# headless on the virtual clock through the default host script (Classes/DefaultRun.hostscript: the
# first scene, a scene change, a pause and resume, the quit). Arguments are added after these
# defaults, so an option given overrides its default (the later value wins): ./run.sh --host=sdl
# shows the default run in a window.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/configure.sh"
set -- --host-clock=virtual --host-frames=3600 --host-device=iPad7,5 --host-script="$ROOT/Classes/DefaultRun.hostscript" "$@"
exec "${VZ_BUILD_DIR:-$ROOT/build}/Classes/VuzadPlayer" "$@"
