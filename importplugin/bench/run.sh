#!/usr/bin/env bash
# Transfer benchmark, side by side: 1,000,000 SQLite rows into MariaDB through the
# engine (ODBC read, work file, multi-row INSERTs), in turn with LOAD DATA LOCAL
# INFILE of a "sqlite3 -csv" export of the same rows (export and load timed together),
# RUNS times each, alternated; prints the command, the load average before and
# after, the medians of the whole-process wall time and peak memory (/usr/bin/time),
# their spread and the ratio of the medians. With "pipe" also the same
# rows piped as INSERT statements from "sqlite3 .mode insert" into the mariadb client
# in one transaction (slow: one run of each).
#   importplugin/bench/run.sh [rows] [runs] [pipe]
# ENGINE_BEFORE=<another build's ilquent_bench> runs that engine in the same turns
# too, for a change measured side by side with what it changed.
# Uses the server of tools/db (WINZELK_DB_PORT etc.); needs sqlite3 and the SQLite ODBC driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-1000000}
runs=${2:-5}
with_pipe=${3:-}
bin=${BUILD_DIR:-$root/build}/bin
"$root/tools/db" start >/dev/null
eval "$("$root/tools/db" env)"
# The clients' password, in the environment rather than on their command lines.
export MYSQL_PWD=$WINZELK_DB_PASSWORD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

client() { mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" --default-character-set=utf8mb4 "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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

fresh() { client -e "drop database if exists $1; create database $1 character set utf8mb4"; }
# The table as the engine makes it, for the others.
fresh ilq_bench_engine
"$bin/ilquent_bench" "Bench SQLite" ilq_bench_engine t "$rows" >/dev/null
create=$(client -N -e "show create table t" ilq_bench_engine | cut -f2-)
create=${create//\\n/ }
yardstick() {
  fresh ilq_bench_load
  client ilq_bench_load -e "$create"
}

load="sqlite3 -csv $work/bench.sqlite 'select * from t' > $work/t.csv &&
  mariadb --no-defaults -h $WINZELK_DB_HOST -P $WINZELK_DB_PORT -u $WINZELK_DB_USER \
  --local-infile=1 ilq_bench_load -e \"load data local infile '$work/t.csv' into table t fields terminated by ',' optionally enclosed by '\\\"'\""
echo "command: $0 $rows $runs${with_pipe:+ $with_pipe}"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
before=${ENGINE_BEFORE:-}
rm -f "$work/a" "$work/b" "$work/c"
for _ in $(seq 1 "$runs"); do
  if [ -n "$before" ]; then
    fresh ilq_bench_engine
    /usr/bin/time -o "$work/t" -f "%e %M" "$before" "Bench SQLite" ilq_bench_engine t "$rows" >/dev/null
    tail -n 1 "$work/t" >>"$work/c"
  fi
  fresh ilq_bench_engine
  /usr/bin/time -o "$work/t" -f "%e %M" "$bin/ilquent_bench" "Bench SQLite" ilq_bench_engine t "$rows" >/dev/null
  tail -n 1 "$work/t" >>"$work/a"
  yardstick
  /usr/bin/time -o "$work/t" -f "%e %M" sh -c "$load"
  tail -n 1 "$work/t" >>"$work/b"
done
et=$(cut -d' ' -f1 "$work/a" | median) em=$(cut -d' ' -f2 "$work/a" | median)
lt=$(cut -d' ' -f1 "$work/b" | median)
spread() { cut -d' ' -f1 "$1" | sort -g | sed -n '1p;$p' | paste -sd-; }
echo "$runs alternated runs each, medians (spread min-max); load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'engine        %8.2f s (%s) %6d MiB %10.0f rows/s\n' "$et" "$(spread "$work/a")" $((em / 1024)) "$(echo "$rows / $et" | bc -l)"
printf 'load data     %8.2f s (%s)            %10.0f rows/s\n' "$lt" "$(spread "$work/b")" "$(echo "$rows / $lt" | bc -l)"
printf 'engine / load data = %.2f\n' "$(echo "$et / $lt" | bc -l)"
if [ -n "$before" ]; then
  bt=$(cut -d' ' -f1 "$work/c" | median)
  printf 'engine before %8.2f s (%s)            %10.0f rows/s   (%s)\n' "$bt" "$(spread "$work/c")" \
    "$(echo "$rows / $bt" | bc -l)" "$before"
  printf 'engine before / load data = %.2f\n' "$(echo "$bt / $lt" | bc -l)"
fi
for db in ilq_bench_engine ilq_bench_load; do
  echo "$db: $(client -N -e "select count(*), sum(id), sum(score) from t" $db)"
done

if [ -n "$with_pipe" ]; then
  fresh ilq_bench_pipe
  client ilq_bench_pipe -e "$create"
  /usr/bin/time -o "$work/t" -f "%e" sh -c "{ echo 'start transaction;'; sqlite3 '$work/bench.sqlite' '.mode insert t' 'select * from t';
    echo 'commit;'; } | mariadb --no-defaults -h $WINZELK_DB_HOST -P $WINZELK_DB_PORT -u $WINZELK_DB_USER ilq_bench_pipe"
  pt=$(tail -n 1 "$work/t")
  printf 'piped inserts %8.2f s (one run)   engine / piped inserts = %.2f\n' "$pt" "$(echo "$et / $pt" | bc -l)"
  client -e "drop database ilq_bench_pipe"
fi
client -e "drop database ilq_bench_engine; drop database ilq_bench_load"
