#!/usr/bin/env bash
# Transfer benchmark: 1,000,000 SQLite rows into MariaDB through the engine (ODBC read,
# work file, one INSERT per row in transactions of 1000), against the same rows piped
# as INSERT statements from "sqlite3 .mode insert" into the mariadb client in one
# transaction, and against LOAD DATA LOCAL INFILE of a "sqlite3 -csv" export.
#   importplugin/bench/run.sh [rows]
# Uses the server of tools/db (WINZELK_DB_PORT etc.); needs sqlite3 and the SQLite ODBC driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-1000000}
bin=${BUILD_DIR:-$root/build}/bin
"$root/tools/db" start >/dev/null
eval "$("$root/tools/db" env)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

client() { mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" -p"$WINZELK_DB_PASSWORD" --default-character-set=utf8mb4 "$@"; }
now() { date +%s.%N; }

echo "building $rows rows..."
sqlite3 "$work/bench.sqlite" <<SQL
create table t (id integer not null, name varchar(40), score real, note text, day date);
with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows)
insert into t select i, 'name ' || i, i * 0.25, 'note for row ' || i, date('2000-01-01', '+' || (i % 9000) || ' days') from n;
SQL
printf '%s\n' "[SQLite3]" "Driver=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/odbc/libsqlite3odbc.so" > "$work/odbcinst.ini"
# StepAPI: the driver steps through the rows instead of holding the whole result.
printf '%s\n' "[Bench SQLite]" "Driver=SQLite3" "Database=$work/bench.sqlite" "StepAPI=1" > "$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini XDG_STATE_HOME=$work/state

for db in ilq_bench_engine ilq_bench_pipe ilq_bench_load; do
  client -e "drop database if exists $db; create database $db character set utf8mb4"
done

echo "engine..."
start=$(now)
/usr/bin/time -f "engine peak memory %M KiB" "$bin/ilquent_bench" "Bench SQLite" ilq_bench_engine t "$rows"
engine=$(echo "$(now) - $start" | bc)

# The same table as the engine made it, for the other two.
create=$(client -N -e "show create table t" ilq_bench_engine | cut -f2-)
create=${create//\\n/ }
client ilq_bench_pipe -e "$create"
client ilq_bench_load -e "$create"

echo "piped inserts..."
start=$(now)
{ echo "start transaction;"; sqlite3 "$work/bench.sqlite" ".mode insert t" "select * from t"; echo "commit;"; } | client ilq_bench_pipe
pipe=$(echo "$(now) - $start" | bc)

echo "load data..."
start=$(now)
sqlite3 -csv "$work/bench.sqlite" "select * from t" > "$work/t.csv"
client --local-infile=1 ilq_bench_load -e "load data local infile '$work/t.csv' into table t fields terminated by ',' optionally enclosed by '\"'"
load=$(echo "$(now) - $start" | bc)

for db in ilq_bench_engine ilq_bench_pipe ilq_bench_load; do
  echo "$db: $(client -N -e "select count(*) from t" $db) rows"
  client -e "drop database $db"
done
printf 'engine        %8.2f s %10.0f rows/s\n' "$engine" "$(echo "$rows / $engine" | bc -l)"
printf 'piped inserts %8.2f s %10.0f rows/s\n' "$pipe" "$(echo "$rows / $pipe" | bc -l)"
printf 'load data     %8.2f s %10.0f rows/s\n' "$load" "$(echo "$rows / $load" | bc -l)"
printf 'engine / piped inserts = %.2f   engine / load data = %.2f\n' "$(echo "$pipe / $engine" | bc -l)" "$(echo "$load / $engine" | bc -l)"
