#!/usr/bin/env bash
# CPU time from a program's start to its first painted window, beside a plain Qt
# window with a menu bar, a label and a status text (startup_plainwindow), pairs
# alternated: each program as tools/demo sets it up (the demo's settings and data,
# Dovrant with its modules, fake centre and scanner), on the X display $DISPLAY.
# Prints per program the medians of both with their spread (min-max) and the ratio,
# then how often one start opened each settings file (one more start, under strace).
#   tests/bench/startup/run.sh [runs] [dovrant|vorlink|quarim ...]    (runs default 7)
# A server of its own on WINZELK_DB_PORT + 2 (data in var/bench/startup); the
# installation folders stay in var/bench/startup/<program>.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
runs=${1:-7}
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(dovrant vorlink quarim)
[ -n "${DISPLAY:-}" ] || { echo "run.sh: no DISPLAY (start Xvfb :N and set DISPLAY=:N)" >&2; exit 2; }
build=${BUILD_DIR:-$root/build}
bin=$build/bin
preload=$build/bench/startup_firstpaint.so
BUILD_JOBS=${BUILD_JOBS:-3} "$root/tools/build" --target dovrant vorlink_com quarim ombrin subscribermodule fakescanner \
  fake_centre demo_settings_tool startup_plainwindow startup_firstpaint >/dev/null

port=$((${WINZELK_DB_PORT:-13306} + 2))
work=$root/var/bench/startup
export WINZELK_DB_DIR=$work/db WINZELK_DB_PORT=$port
# A runtime folder of its own: Dovrant's one-copy lock is not another installation's.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
helpers=()
folder=
stop_all() {
  kill_folder_programs
  [ ${#helpers[@]} -eq 0 ] || kill "${helpers[@]}" 2>/dev/null || true
  "$root/tools/db" stop >/dev/null
}
trap stop_all EXIT
"$root/tools/db" start >/dev/null
eval "$("$root/tools/db" env)"
# As the server's administrator: Quarim's demo data makes its demo accounts.
client() { MYSQL_PWD=$WINZELK_DB_ADMIN_PASSWORD mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" \
  -u "$WINZELK_DB_ADMIN_USER" --default-character-set=utf8mb4; }
for script in "$root"/workstation/core/schema/sql/*.sql "$root/workstation/telegrams/demo/shift_telegrams.sql" \
  "$root/admin/demo/quarim_demo.sql"; do
  client < "$script"
done

# The demo's ports, derived from this server's port as tools/demo derives them.
slot=$((port % 10000 % 4000))
export WINZELK_DEMO_HUB_PORT=$((20000 + 3 * slot))
export WINZELK_DEMO_CENTRE_PORT=$((WINZELK_DEMO_HUB_PORT + 1))
export WINZELK_DEMO_WORKSTATION_CENTRE_PORT=$((WINZELK_DEMO_HUB_PORT + 2))
source "$root/tools/demo-programs"

# Processes whose executable lies in the folder: a program and the modules it started.
folder_programs() {
  { find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$1/*" 2>/dev/null || true; } | cut -d/ -f3
}
kill_folder_programs() {
  local f pids
  for f in "$work"/dovrant "$work"/vorlink "$work"/quarim; do
    mapfile -t pids < <(folder_programs "$f")
    [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
  done
}

exe_of() { case "$1" in dovrant) echo dovrant ;; vorlink) echo vorlink_com ;; quarim) echo quarim ;; esac; }
for program in "${programs[@]}"; do
  folder=$work/$program
  mkdir -p "$folder"
  copy_programs "$bin" "$folder"
  "$bin/demo_settings" "$program" "$folder"
done
if [[ " ${programs[*]} " == *" dovrant "* ]]; then
  "$bin/fake_centre" --port "$WINZELK_DEMO_WORKSTATION_CENTRE_PORT" --state "$work/dovrant/fake_centre.state" >/dev/null &
  helpers+=($!)
  "$bin/fakescanner" "$work/dovrant/scanner.tty" "$work/dovrant/scanner.in" >/dev/null &
  helpers+=($!)
fi

mark=$work/first-paint
# One start: "<cpu seconds> <wall seconds>" of its first picture; the program is then
# ended (TERM, then KILL) with all it started.
one_start() { # folder [strace options --] command...
  local dir=$1 pid i
  shift
  local tracer=()
  if [ "$1" = strace ]; then
    while [ "$1" != -- ]; do tracer+=("$1"); shift; done
    shift
  fi
  rm -f "$mark"
  (cd "$dir" && exec "${tracer[@]}" env LD_PRELOAD="$preload" WINZELK_FIRST_PAINT="$mark" \
    QUARIM_SETTINGS="$dir/quarim.settings" "$@" >/dev/null 2>&1) &
  pid=$!
  for i in $(seq 1 600); do
    [ -f "$mark" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill_folder_programs
  [ -f "$mark" ] || { echo "run.sh: $* showed no window" >&2; exit 1; }
  cat "$mark"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { sort -g | sed -n '1p;$p' | paste -sd-; }
plain_dir=$work/plain
mkdir -p "$plain_dir"
echo "--- load before: $(uptime)"
for program in "${programs[@]}"; do
  dir=$work/$program
  exe=$(exe_of "$program")
  args=()
  [ "$program" = vorlink ] && args=(-n bench)
  : >"$work/$program.times"
  : >"$work/$program.plain"
  one_start "$dir" "./$exe" "${args[@]}" >/dev/null # a first start settles what a start writes back
  for r in $(seq 1 "$runs"); do
    if [ $((r % 2)) -eq 1 ]; then
      one_start "$plain_dir" "$bin/startup_plainwindow" >>"$work/$program.plain"
      one_start "$dir" "./$exe" "${args[@]}" >>"$work/$program.times"
    else
      one_start "$dir" "./$exe" "${args[@]}" >>"$work/$program.times"
      one_start "$plain_dir" "$bin/startup_plainwindow" >>"$work/$program.plain"
    fi
  done
  pc=$(cut -d' ' -f1 "$work/$program.times" | median)
  yc=$(cut -d' ' -f1 "$work/$program.plain" | median)
  printf '%-8s CPU to first paint %6.1f ms (%s), plain window %6.1f ms (%s): %.2f times; wall %s s, plain %s s\n' \
    "$program" "$(echo "$pc * 1000" | bc -l)" "$(cut -d' ' -f1 "$work/$program.times" | awk '{ printf "%.1f\n", $1 * 1000 }' | spread)" \
    "$(echo "$yc * 1000" | bc -l)" "$(cut -d' ' -f1 "$work/$program.plain" | awk '{ printf "%.1f\n", $1 * 1000 }' | spread)" \
    "$(echo "$pc / $yc" | bc -l)" "$(cut -d' ' -f2 "$work/$program.times" | median)" "$(cut -d' ' -f2 "$work/$program.plain" | median)"
done
echo "--- load after: $(uptime)"

# How often one start opens each settings file (for reading or writing), counted in
# the program's own threads, not in the modules it starts.
for program in "${programs[@]}"; do
  dir=$work/$program
  exe=$(exe_of "$program")
  args=()
  [ "$program" = vorlink ] && args=(-n bench)
  one_start "$dir" strace -f -qq -e trace=open,openat,execve,clone,clone3,fork,vfork -o "$work/$program.strace" -- \
    "./$exe" "${args[@]}" >/dev/null
  # The first execve is env's, the second the program's; a later one is a module's,
  # and so are the threads and processes a module makes (the lines come in order).
  children=$(awk '/execve\(/ && ++n > 2 { module[$1] = 1 }
    /(clone3?|fork|vfork)[( ]/ && $NF ~ /^[0-9]+$/ && ($1 in module) { module[$NF] = 1 }
    END { for (p in module) print p }' "$work/$program.strace" | sort -u | paste -sd'|')
  printf '%-8s opens in one start:' "$program"
  for f in winzelk.ini Dovrant.set vorlink.ini quarim.settings; do
    n=$({ grep "/$f\"" "$work/$program.strace" || true; } | { if [ -n "$children" ]; then grep -Ev "^($children) " || true; else cat; fi; } | wc -l)
    [ "$n" -eq 0 ] || printf ' %s %d' "$f" "$n"
  done
  echo
done
