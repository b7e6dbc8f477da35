#!/usr/bin/env bash
# CPU of the link program while the workstation's hub accepts every connection
# and closes it at once (a hub that is broken or starting up): the program as it
# runs, headless, against fake_centre --close-on-accept in place of the hub, its
# channel to the centre pointed at a closed port.
#   link/bench/hubstorm.sh [seconds]
# Prints the program's CPU time over the measured seconds as a share of one core,
# and how many connections the peer saw in that time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-20}
bin=${BUILD_DIR:-$root/build}/bin
"$root/tools/build" --target vorlink_com fake_centre >/dev/null
work=$(mktemp -d)
peer_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$bin/fake_centre" --close-on-accept --events 0 >"$work/peer.out" &
peer_pid=$!
for _ in $(seq 50); do grep -q '^port ' "$work/peer.out" && break; sleep 0.1; done
hub_port=$(sed -n 's/^port //p' "$work/peer.out")
[ -n "$hub_port" ] || { echo "fake_centre did not start" >&2; exit 1; }
# A port nobody listens on: the channel to the centre is refused, which costs nothing.
closed_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

printf '[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%s\r\n[PATH]\r\ninp=%s/inp\\\r\nout=%s/out\\\r\nprt=%s/prt\\\r\n[OTHER]\r\nAskOnClose=0\r\n[WINZELK]\r\nHost=127.0.0.1\r\nPort=%s\r\n' \
  "$closed_port" "$work" "$work" "$work" "$hub_port" >"$work/vorlink.ini"
(cd "$work" && QT_QPA_PLATFORM=offscreen UI_LOG="$work/ui.log" XDG_CONFIG_HOME="$work" WINZELK_SOUND_DEVICE=null \
  exec "$bin/vorlink_com" -i "$work/vorlink.ini" -n "hubstorm$$") &
program_pid=$!

# CPU nanoseconds of all the program's threads, from the scheduler's own count.
cpu_ns() { cat /proc/"$program_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
sleep 3 # start-up and the first connections
cpu_before=$(cpu_ns)
start=$(date +%s.%N)
sleep "$seconds"
cpu_after=$(cpu_ns)
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
program_pid=""
kill "$peer_pid"; wait "$peer_pid" 2>/dev/null || true
peer_pid=""
total=$(sed -n 's/^connections //p' "$work/peer.out")
echo "measured ${elapsed%.*}s: CPU $(echo "scale=3; ($cpu_after - $cpu_before) / 10000000 / $elapsed" | bc)% of one core"
echo "connections the peer saw over the whole run (start-up included): $total"
