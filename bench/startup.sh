#!/usr/bin/env bash
# Start-up time and memory of the real program offscreen with 1,000 receivers
# (another number with RECIEVERS=20) and a 5,000-line log. SIGTERM is sent as soon as the process runs; the
# program acts on it once its event loop runs, i.e. right after the start
# line is logged and the window shown, and then closes in order. So the
# figure is start-up plus an orderly close (which saves the options and the
# window position: two saves of Zelvar.ini).
#   bench/startup.sh [path to zelvar]   (default build/src/zelvar)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/src/zelvar}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
/usr/bin/python3 - "$folder" "${RECIEVERS:-1000}" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
lines = ["[TransferSet]", f"RecieverCount={count}", "AutoConnect=1", "YRMCon=0", "LogFileCount=5000"]
for n in range(1, count + 1):
    lines += [f"[{n}Reciever]", "Send=1", f"PathName=/mnt/получатель{n}/", f"FileName=сутки{n}.txt",
              "Interval=1:00:00", "DataType=0", "DataRazdel=4", "DataPage=-1", "DataParam=-1",
              "DataFileType=0", "ParamType=4", "FTPEnabled=0", "FTPHost=", "FTPUser=", "FTPP=",
              "SNV=0", "HndEnabled=0", "EntryName=", "SourcePathName=", "SourceFileName="]
open(f"{folder}/Zelvar.ini", "wb").write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
log = [f"  01.02.2024 {h % 24}:{m:02}:00 Передано: /mnt/получатель{i % 1000 + 1}/сутки.txt"
       for i, (h, m) in enumerate((i // 60, i % 60) for i in range(5000))]
open(f"{folder}/Log.txt", "wb").write(("\r\n".join(log) + "\r\n").encode("cp1251"))
PY
nomodem="$folder/no-modem.sim"
echo "modems =" >"$nomodem"
ZELVAR_HOME="$folder" ZELVAR_DIALUP="sim:$nomodem" QT_QPA_PLATFORM=offscreen \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus" \
  /usr/bin/time -v "$program" 2>"$folder/time.txt" &
timer=$!
child=""
while [ -z "$child" ]; do child=$(tr -d ' ' <"/proc/$timer/task/$timer/children" 2>/dev/null || true); done
# Signals are blocked first thing in main; one sent earlier would kill it.
blocked() { local mask; mask=$(awk '/^SigBlk/ {print $2}' "/proc/$child/status" 2>/dev/null); [ -n "$mask" ] && (( 0x$mask & 0x4000 )); }
until blocked; do sleep 0.001; done
kill -TERM "$child"
wait "$timer"
grep -E "Elapsed|Maximum resident|User time|System time" "$folder/time.txt"
iconv -f cp1251 -t utf-8 "$folder/Log.txt" | tail -n 4
