#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the player on the embedded default data:
# headless on the virtual clock, on the tablet's screen, through the default host script
# (Classes/DefaultRun.hostscript: the app's start-up flow by touch, from the splash through the
# menu, the shelf and the editor to the library and the feedback mail). Arguments are added after these
# defaults, so an option given overrides its default (the later value wins): ./run.sh --host=sdl
# shows the default run in a window.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/configure.sh"
set -- --host-clock=virtual --host-frames=3600 --host-device=iPad7,5 --host-script="$ROOT/Classes/DefaultRun.hostscript" "$@"
exec "${VZ_BUILD_DIR:-$ROOT/build}/Classes/VuzadPlayer" "$@"
