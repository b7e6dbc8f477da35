#!/usr/bin/env bash
# Dovrant's operator actions on a year of an office's data beside the demo's data.
# Usage: workstation/tests/bench/run.sh [runs]      (runs: pairs per action, default 7)
# Two private servers of their own (var/bench/year and var/bench/demo, ports
# WINZELK_DB_PORT + 2 and + 3): both get the schema and the demo's data as tools/demo
# loads them, then the indexes a database made before them lacked are dropped, so
# both stand for an installation of the old schema. The year's server gets a year of
# data (year_data.sql, and 365 journal day tables of 3,000 lines); both get today's
# open shift with two payments (current_shift.sql). The program's start-up upgrade
# adds the indexes (timed, row counts and CHECKSUM TABLE compared), then each action
# runs on both servers, the pairs alternated, and EXPLAIN checks every statement;
# then the payments list window is opened and switched to another day's shift on
# both, timed from the click to the painted grid.
# The data stays for the next run (delete var/bench to build it again).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
runs=${1:-7}
base=${WINZELK_DB_PORT:-13306}
build=${BUILD_DIR:-$root/build}
bench=$build/bin/workstation_year_benchmark
here=$root/workstation/tests/bench
BUILD_JOBS=${BUILD_JOBS:-3} "$root/tools/build" --target workstation_year_benchmark workstation_year_windows_benchmark >/dev/null

server() { # name port command...
  local name=$1 port=$2
  shift 2
  WINZELK_DB_DIR=$root/var/bench/$name WINZELK_DB_PORT=$port "$root/tools/db" "$@"
}
client() { # name port
  MYSQL_PWD=$(server "$1" "$2" env | sed -n 's/.* WINZELK_DB_PASSWORD=\([^ ]*\).*/\1/p') \
    mariadb --no-defaults -h 127.0.0.1 -P "$2" -u winzelk --default-character-set=utf8mb4
}
trap 'server year $((base + 2)) stop; server demo $((base + 3)) stop' EXIT
# The benchmarks' own connections take the installation's password from the environment.
WINZELK_DB_PASSWORD=$(server year $((base + 2)) env | sed -n 's/.* WINZELK_DB_PASSWORD=\([^ ]*\).*/\1/p')
export WINZELK_DB_PASSWORD

for pair in "year $((base + 2))" "demo $((base + 3))"; do
  set -- $pair
  name=$1 port=$2
  fresh=0
  [ -d "$root/var/bench/$name/data/winzelk" ] || fresh=1
  server "$name" "$port" start
  if [ $fresh -eq 0 ]; then
    client "$name" "$port" < "$here/current_shift.sql"
    # Data kept from an earlier run gets what the program's start adds since.
    "$bench" upgrade "$port"
    continue
  fi
  start=$(date +%s)
  for script in "$root"/workstation/core/schema/sql/*.sql "$root/workstation/telegrams/demo/shift_telegrams.sql"; do
    client "$name" "$port" < "$script"
  done
  # The schema of before the indexes: the data goes in as an old installation has it.
  client "$name" "$port" <<'SQL'
ALTER TABLE winzelk.payments DROP INDEX IF EXISTS payments_shift_number, DROP INDEX IF EXISTS payments_unsent,
  DROP INDEX IF EXISTS payments_code;
ALTER TABLE winzelk.report_mc12 DROP INDEX IF EXISTS report_mc12_day;
ALTER TABLE winzelk.report_km6 DROP INDEX IF EXISTS report_km6_day;
ALTER TABLE tlgdb.tlg DROP INDEX IF EXISTS tlg_datetime_send, DROP INDEX IF EXISTS tlg_stat;
SQL
  if [ "$name" = year ]; then
    client "$name" "$port" < "$here/year_data.sql"
    "$bench" journal "$port" 365 3000
  fi
  client "$name" "$port" < "$here/current_shift.sql"
  echo "$name: data loaded in $(( $(date +%s) - start )) s"
  echo "$name: start-up upgrade of the old schema"
  "$bench" upgrade "$port"
done

echo "--- machine load before the run: $(uptime)"
"$bench" run $((base + 2)) $((base + 3)) "$runs"
echo "--- machine load after the statements: $(uptime)"
# The same actions as the operator waits for them: from the click to the painted window.
QT_QPA_PLATFORM=offscreen "$build/bin/workstation_year_windows_benchmark" $((base + 2)) $((base + 3)) "$runs"
echo "--- machine load after the windows: $(uptime)"
