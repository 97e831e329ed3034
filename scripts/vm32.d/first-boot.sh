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
# On a busy host the emulated VM is slow enough for the loader to stop waiting for wineboot (it then
# answers 53 while the prefix is still being made): wait for every Wine process to end, and try again
# until the prefix is whole.
for try in 1 2 3; do
    DISPLAY= wine wineboot -i || echo "first-boot: wineboot answered $? (try $try)"
    wineserver -w
    [ -f "$WINEPREFIX/drive_c/windows/system32/shell32.dll" ] && DISPLAY= wine cmd /c ver && break
done
# Without a window manager every top-level window costs seconds unless Wine leaves it unmanaged.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
wineserver -w
test -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
test ! -d "$WINEPREFIX/drive_c/windows/syswow64"
wine cmd /c ver
wineserver -w
echo "first-boot: done"
