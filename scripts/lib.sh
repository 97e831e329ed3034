# Shared by the scripts: paths, the Wine environment, and the virtual display.
# shellcheck shell=bash
QUILLANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="$QUILLANE_ROOT/build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts; and no copies of the prefix's Start menu shortcuts (the install test makes
# one) in the desktop menus of whoever runs the tests.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
# The ANSI code page is then 936 (GBK), as on the Chinese Windows systems the texts are written for.
export LANG=zh_CN.UTF-8
export LC_ALL=zh_CN.UTF-8
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

XVFB_PID=""
# Starts Xvfb on a free display number and exports DISPLAY.
start_virtual_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on :$n" >&2
    return 1
}

# Starts everything a Wine session of the scripts needs: the virtual display, a wineserver that stays up
# for the whole session, and Wine's own background processes. Started here, away from CTest's output
# pipes: otherwise they inherit a test's stdout and CTest waits for them until its timeout. The caller
# traps stop_wine_and_display.
start_wine_session() {
    start_virtual_display || return 1
    "$WINESERVER" -p
    "$WINE" wineboot >/dev/null 2>&1 </dev/null || true
}

# Wine must be gone before its X server, otherwise it dies with an X I/O error.
stop_wine_and_display() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}
