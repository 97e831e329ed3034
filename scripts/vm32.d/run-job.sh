# Runs inside the VM (started by guest-init from the share): copies the given files into the VM's tmpfs,
# then runs each line of "commands" with 32-bit Wine under Xvfb, one after the other, writing
# out/N.log and out/N.rc back to the share.
set -u
share=/mnt/share
work=/tmp/run
limit=$(cat "$share/cmd-timeout")
# Wine maps the exe; through 9p, pages of larger files map as zeros. A copy in tmpfs maps correctly.
mkdir -p "$work"
cp -a "$share/in/." "$work/" || exit 1

# Nothing configures the network in this VM: the loopback interface, which test servers listen on, is
# down until set up (IFF_UP | IFF_LOOPBACK | IFF_RUNNING through SIOCSIFFLAGS; perl-base is always there).
if command -v ip >/dev/null; then
    ip link set lo up
else
    perl -e 'use Socket; socket(my $s, PF_INET, SOCK_DGRAM, 0) or die "socket: $!";
             my $ifr = pack("a16 s x22", "lo", 0x1 | 0x8 | 0x40); ioctl($s, 0x8914, $ifr) or die "lo: $!"'
fi || echo "vm32: the loopback interface could not be brought up"

# Wine's own diagnostics stay quiet but for the one that names a failed start of its desktop (below).
export HOME=/root WINEPREFIX=/root/.wine WINEARCH=win32 WINEDEBUG=-all,err+winediag
# winemenubuilder would copy the install test's Start menu shortcut into desktop menus nobody reads.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
Xvfb :1 -screen 0 1280x1024x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X1 ] && break; sleep 0.1; done
[ -e /tmp/.X11-unix/X1 ] || { echo "Xvfb did not start"; cat /tmp/xvfb.log; exit 1; }
export DISPLAY=:1
wineserver -p
# The first Wine process after boot is the slow one; start it here so no test carries that cost.
t0=$(date +%s)
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
echo "wine started in $(( $(date +%s) - t0 )) s"

n=0
while IFS= read -r line; do
    n=$((n + 1))
    read -ra words <<<"$line"
    envs=()
    while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
        envs+=("${words[0]}")
        words=("${words[@]:1}")
    done
    exe=${words[0]}
    t0=$(date +%s)
    if [ -f "$work/$exe" ]; then
        for attempt in 1 2; do
            (cd "$(dirname "$work/$exe")" && exec env "${envs[@]}" timeout -k 10 "$limit" \
                wine "./$(basename "$exe")" "${words[@]:1}") >"$share/out/$n.log" 2>&1 </dev/null
            echo $? >"$share/out/$n.rc"
            case $(cat "$share/out/$n.rc") in
                124 | 137) # whatever it started may still run: clear the Wine session for the next one
                    wineserver -k; wineserver -w; wineserver -p ;;
            esac
            # The first program to make a window starts Wine's desktop process; when that start is slower
            # than Wine waits (an emulated VM on a busy host), the program has no window at all. The
            # desktop is up for the next one: that, and only that, runs the command again.
            [ "$(cat "$share/out/$n.rc")" != 0 ] && [ $attempt = 1 ] \
                && grep -q "The explorer process failed to start" "$share/out/$n.log" || break
            cp "$share/out/$n.log" "$share/out/$n.first.log"
            echo "$exe: Wine's desktop was not up in time; running it again"
        done
    else
        echo "vm32: $exe is not in the folder given" >"$share/out/$n.log"
        echo 127 >"$share/out/$n.rc"
    fi
    echo "$exe: exit $(cat "$share/out/$n.rc") in $(( $(date +%s) - t0 )) s"
    sync
done <"$share/commands"

wineserver -k
wineserver -w
# Screenshots and other files the tests keep for a failure's diagnosis.
(cd "$work" && find . -type d -name artifacts -exec cp -a --parents {} "$share/out/" \;)
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit 0
