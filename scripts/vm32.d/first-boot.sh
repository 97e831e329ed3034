# First boot of a new image (run by guest-init, without -snapshot so that it stays): finishes the i386
# packages whose maintainer scripts could not run in the chroot, and creates the 32-bit Wine prefix.
set -eu
export DEBIAN_FRONTEND=noninteractive
echo "first-boot: dpkg --configure -a"
dpkg --configure -a
if dpkg -l | awk 'NR>5 && $1 != "ii" {print; bad=1} END {exit !bad}'; then
    echo "first-boot: packages left unconfigured" >&2
    exit 1
fi

export HOME=/root WINEPREFIX=/root/.wine WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
echo "first-boot: creating the 32-bit Wine prefix"
DISPLAY= wine wineboot -i
# Without a window manager every top-level window costs seconds unless Wine leaves it unmanaged.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
wineserver -w
test -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
test ! -d "$WINEPREFIX/drive_c/windows/syswow64"
wine cmd /c ver
wineserver -w
echo "first-boot: done"
