#!/usr/bin/env bash
# Runs a cross-built test executable under 64-bit Wine with the scripts' Wine settings, in the build's own
# prefix: <build tree>/../wineprefix (build/wineprefix for the presets), whoever starts it, a bare ctest
# included. CMake passes the build tree first.
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
WINEPREFIX="$(cd "$1/.." && pwd)/wineprefix"
export WINEPREFIX
shift
exec "$WINE" "$@"
