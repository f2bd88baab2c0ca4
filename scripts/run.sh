#!/usr/bin/env bash
# Installs what is missing, builds and starts Zelvar in a demo program folder
# (build/demo/, or $ZELVAR_HOME) with three receivers: a text file copied to a
# local folder every 10 s, a СДКУ file with its register map every 30 s and an
# FTP upload every 20 s to a local FTP server that this script starts. The data
# server substitute vak-sim is started by D-Bus activation. Closing the program
# (its window, Ctrl+C) stops the helpers started here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build --target zelvar vak-sim

demo=${ZELVAR_HOME:-$root/build/demo}
demo=${demo%/}
ftpPort=${ZELVAR_DEMO_FTP_PORT:-2121}
# The destination folders stand for the receivers' network folders: the
# program does not make them, it reports a transfer error while they are missing.
mkdir -p "$demo/ftp" "$demo/bus" "$demo/Приём/Отчёты" "$demo/Приём/СДКУ"

# The example settings are cp1251 files; only ASCII placeholders are replaced,
# so the bytes of the Russian texts stay as they are. An existing Zelvar.ini is
# the operator's and is kept.
for file in Zelvar.ini Params.ini; do
  if [ ! -e "$demo/$file" ]; then
    LC_ALL=C sed -e "s|@DEMO@|$demo|g" -e "s|@FTP_PORT@|$ftpPort|g" "examples/$file" >"$demo/$file"
  fi
done

helpers=()
vakOnUserBus=""
cleanup() {
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  # On the desktop's own bus vak-sim outlives the program; end it only when it
  # is the one this build activated.
  if [ -n "$vakOnUserBus" ]; then
    pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:ru.zelvar.Vak 2>/dev/null |
      awk '/uint32/ {print $2}') || true
    if [ -n "${pid:-}" ] && [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$vakOnUserBus" ]; then
      kill "$pid" 2>/dev/null || true
    fi
  fi
}
trap cleanup EXIT

# The FTP server in its own session, so Ctrl+C reaches only the program, which
# then closes in order.
setsid /usr/bin/python3 tests/support/ftp_server.py --home "$demo/ftp" --port "$ftpPort" \
  --user station:zelvar >"$demo/ftp-server.out" 2>&1 &
helpers+=($!)
for _ in $(seq 50); do [ -s "$demo/ftp-server.out" ] && break; sleep 0.1; done
if ! kill -0 "${helpers[0]}" 2>/dev/null; then
  echo "The FTP server did not start on 127.0.0.1:$ftpPort:" >&2
  cat "$demo/ftp-server.out" >&2
  exit 1
fi

# The data server: activation on the session bus. Without one, a private bus
# whose service folder holds the built vak-sim's .service file.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1; then
  services="${XDG_DATA_HOME:-$HOME/.local/share}/dbus-1/services"
  mkdir -p "$services"
  cp build/dbus-services/ru.zelvar.Vak.service "$services/"
  dbus-send --session --dest=org.freedesktop.DBus --type=method_call /org/freedesktop/DBus \
    org.freedesktop.DBus.ReloadConfig >/dev/null 2>&1 || true
  vakOnUserBus=$(readlink -f build/tools/vak-sim/vak-sim)
  echo "Data server: vak-sim, activated on the session bus ($services)."
else
  sed -e "s|@BUS_ADDRESS@|unix:path=$demo/bus/socket|" -e "s|@SERVICE_DIR@|$root/build/dbus-services|" \
    scripts/private-bus.conf.in >"$demo/bus/session.conf"
  rm -f "$demo/bus/socket"
  setsid dbus-daemon --config-file="$demo/bus/session.conf" --nofork --nopidfile &
  helpers+=($!)
  for _ in $(seq 50); do [ -S "$demo/bus/socket" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$demo/bus/socket"
  echo "Data server: vak-sim, activated on a private session bus ($DBUS_SESSION_BUS_ADDRESS)."
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running offscreen (QT_QPA_PLATFORM=offscreen). Stop with Ctrl+C."
  export QT_QPA_PLATFORM=offscreen
fi
cat <<EOF
Program folder: $demo (Zelvar.ini, Params.ini, Log.txt, Status.ini, staged files in Send/1..3/)
Deliveries:     $demo/Приём/Отчёты/сутки.txt every 10 s, $demo/Приём/СДКУ/line1.dat every 30 s,
                ftp://127.0.0.1:$ftpPort/report.txt every 20 s (files in $demo/ftp/)
States:         ZELVAR_HOME="$demo" build/src/zelvar --status (from another terminal)
EOF

export ZELVAR_HOME="$demo"
build/src/zelvar &
program=$!
stopProgram() { kill -TERM "$program" 2>/dev/null || true; }
trap stopProgram INT TERM HUP
# wait returns early when a trapped signal arrives; wait again until the
# program has closed and written its log.
while kill -0 "$program" 2>/dev/null; do wait "$program" || true; done
trap - INT TERM HUP

echo "The program has ended. The end of $demo/Log.txt:"
iconv -f cp1251 -t utf-8 "$demo/Log.txt" 2>/dev/null | tail -n 15 || true
echo "The receivers' states (build/src/zelvar --status, as a monitoring system asks):"
build/src/zelvar --status || true
