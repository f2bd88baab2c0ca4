#!/usr/bin/env bash
# Deliveries a second of the real program offscreen: 100 receivers, each a
# text file copied into a folder of its own every second, the values from
# vak-sim on a private session bus. The log list is full from the start (a
# Log.txt of LogFileCount lines, as after a long run) and every line has the
# same length, so each line added drops one as wide as the widest. Counted
# over SECONDS after a 5 s start, by the files renamed into the destination
# folders; the program's share of a core beside it.
#   LOG_LINES=5000 SECONDS_MEASURED=20 bench/delivery-rate.sh [build folder]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build}")
lines=${LOG_LINES:-5000}
seconds=${SECONDS_MEASURED:-20}
folder=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$folder"
}
trap cleanup EXIT

/usr/bin/python3 - "$folder" "$lines" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
ini = ["[TransferSet]", "RecieverCount=100", "AutoConnect=1", "LogFiles=1", "LogErrFiles=1",
       f"LogFileCount={count}", "YRMCon=1"]
for n in range(1, 101):
    os.makedirs(f"{folder}/dest/{n:03}")
    ini += [f"[{n}Reciever]", "Send=1", f"PathName={folder}/dest/{n:03}/", "FileName=day.txt",
            "Interval=0:00:01", "DataType=0", "DataRazdel=4", "DataPage=-1", "DataParam=-1",
            "DataFileType=0", "ParamType=4", "FTPEnabled=0", "HndEnabled=1"]
open(f"{folder}/Zelvar.ini", "wb").write(("\r\n".join(ini) + "\r\n").encode("cp1251"))
log = [f"  13.12.2026 12:00:00 {word}: {folder}/dest/{i // 2 % 100 + 1:03}/day.txt"
       for i, word in ((i, ("Передача", "Передано")[i % 2]) for i in range(count))]
open(f"{folder}/Log.txt", "wb").write(("\r\n".join(log) + "\r\n").encode("cp1251"))
PY
cp examples/Params.ini "$folder/"

mkdir "$folder/bus"
sed -e "s|@BUS_ADDRESS@|unix:path=$folder/bus/socket|" -e "s|@SERVICE_DIR@|$build/dbus-services|" \
  scripts/private-bus.conf.in >"$folder/bus/session.conf"
dbus-daemon --config-file="$folder/bus/session.conf" --nofork --nopidfile 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -S "$folder/bus/socket" ] && break; sleep 0.1; done

nomodem="$folder/no-modem.sim"
echo "modems =" >"$nomodem"
ZELVAR_HOME="$folder" ZELVAR_DIALUP="sim:$nomodem" QT_QPA_PLATFORM=offscreen \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/bus/socket" "$build/src/zelvar" >/dev/null 2>&1 &
program=$!
# The program first, so that it closes before its data server's bus goes.
pids=("$program" "${pids[@]}")
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
before=$(ticks)
delivered=$(/usr/bin/python3 - "$seconds" "$folder"/dest/* <<'PY'
# Files renamed or written into the folders while the time runs (inotify).
import ctypes, os, select, struct, sys, time
libc = ctypes.CDLL("libc.so.6", use_errno=True)
IN_CLOSE_WRITE, IN_MOVED_TO = 0x8, 0x80
fd = libc.inotify_init1(os.O_NONBLOCK)
for folder in sys.argv[2:]:
    libc.inotify_add_watch(fd, folder.encode(), IN_CLOSE_WRITE | IN_MOVED_TO)
count, end = 0, time.monotonic() + float(sys.argv[1])
while (left := end - time.monotonic()) > 0:
    if not select.select([fd], [], [], left)[0]:
        continue
    events, at = os.read(fd, 65536), 0
    while at < len(events):
        _, _, _, length = struct.unpack_from("iIII", events, at)
        count += events[at + 16:at + 16 + length].rstrip(b"\0") == b"day.txt"
        at += 16 + length
print(count)
PY
)
after=$(ticks)
echo "LogFileCount=$lines: $((delivered / seconds)) deliveries a second over $seconds s," \
  "$(((after - before) * 100 / $(getconf CLK_TCK) / seconds)) % of a core"
