#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wayfold.
#   scripts/run.sh              the desktop program
#   scripts/run.sh --cli ARGS   wayfold-cli with ARGS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYFOLD_GUI=ON -DWAYFOLD_TESTS=OFF -DWAYFOLD_BENCH=OFF >/dev/null
cmake --build "$root/build" >/dev/null

if [[ "${1:-}" == "--cli" ]]; then
  shift
  exec "$root/build/wayfold-cli" "$@"
fi
if [[ ! -x "$root/build/wayfold" ]]; then
  exec "$root/build/wayfold-cli" --help
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "The desktop program needs a display (DISPLAY or WAYLAND_DISPLAY); use 'scripts/run.sh --cli --help' for the command-line front end." >&2
  exit 1
fi
exec "$root/build/wayfold" "$@"
