#!/usr/bin/env bash
# Builds the program and the simulated sensor, starts the simulated sensor on loopback and the
# program connected to it over TCP. Installs what it needs first.
#
# Without a display it says what to do; VARNEK_DEMO_HEADLESS=1 runs it under a virtual
# display (Xvfb) for a few seconds and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target varnek varnek-sim varnek-passwd

bin=build/release
headless="${VARNEK_DEMO_HEADLESS:-0}"
if [ "$headless" != "1" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot be shown.
Run this command in a desktop session, or see the program without a screen:
  VARNEK_DEMO_HEADLESS=1 bash scripts/demo.sh
which runs it under a virtual display and saves a screenshot to build/demo.png.
MSG
  exit 2
fi

# The simulated sensor on a free loopback port; its first line names the port.
simlog=$(mktemp)
"$bin/sim/varnek-sim" --tcp 0 --noise 6 --trigger-period 1000 >"$simlog" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -f "$simlog"' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^varnek-sim: TCP [0-9.]*:\([0-9]*\)$/\1/p' "$simlog" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "The simulated sensor did not start:" >&2
  cat "$simlog" >&2
  exit 1
fi
echo "Simulated sensor listening on 127.0.0.1:$port"

# The program reads its link settings from ComSettings.cfg in its own directory: TCP/IP to
# the simulated sensor (interface, COM port, baud index, server, port; CR LF line ends).
printf '1\r\n1\r\n1\r\n127.0.0.1\r\n%s\r\n' "$port" >"$bin/src/ComSettings.cfg"

if [ "$headless" = "1" ]; then
  # Connects, then F11 starts live mode; the screenshot shows the live displays moving.
  xvfb-run -a -s "-screen 0 1100x700x24" bash -c "
    '$bin/src/varnek' & app=\$!
    sleep 4
    win=\$(xdotool search --onlyvisible --name 'VARNEK-Zodaz V6.4' | head -n 1)
    if [ -n \"\$win\" ]; then xdotool windowfocus --sync \"\$win\" key F11; fi
    sleep 3
    import -window root build/demo.png
    kill \$app" 
  echo "Screenshot saved to build/demo.png"
else
  "$bin/src/varnek"
fi
