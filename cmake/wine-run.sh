#!/bin/sh
# Runs a cross-built test executable under 64-bit Wine in the build's private prefix.
exec /usr/lib/wine/wine64 "$@"
