#!/bin/bash
# The dump engine beside the client tools, on a table of 1,000,000 ordinary rows
# and one of 300 rows of 1 MiB BLOBs, each measure the median of RUNS runs (time,
# peak memory):
#   - dump to a file: the engine against mariadb-dump --quick --extended-insert
#     --skip-lock-tables (and "quarim /dump" with a profile, once);
#   - copy to a second server: the engine against mariadb-dump | mariadb;
#   - reload of each script with the mariadb client;
# then CHECKSUM TABLE of every copy against the source.
# Usage: mysqlaccess/dump/bench/run.sh <build folder> [runs]
# The private server must be running (tools/db start); a second one is started on
# its port + 10 in a temporary folder and stopped at the end.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
root=$(cd "$(dirname "$0")/../../.." && pwd)
eval "$("$root/tools/db" env)"
# A folder with bin/ alone (a copy of the programs) is used as it is.
[ ! -f "$build/build.ninja" ] || cmake --build "$build" --target dump_bench quarim >/dev/null
export MYSQL_PWD=$WINZELK_DB_PASSWORD
port2=$((WINZELK_DB_PORT + 10))
client=(mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" --max-allowed-packet=64M)
client2=(mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$port2" -u "$WINZELK_DB_USER" --max-allowed-packet=64M)
their_dump=(mariadb-dump --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER"
  --quick --extended-insert --skip-lock-tables)
out=$(mktemp -d)
second=$(mktemp -d)
stop_second() { WINZELK_DB_DIR=$second WINZELK_DB_PORT=$port2 "$root/tools/db" stop || true; rm -rf "$out" "$second"; }
trap stop_second EXIT
WINZELK_DB_DIR=$second WINZELK_DB_PORT=$port2 "$root/tools/db" start
db=winzelk_dumpbench

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
# Runs a command, appending "<seconds> <peak KiB>" to the file named first.
timed() {
  local file=$1
  shift
  /usr/bin/time -o "$out/time" -f "%e %M" "$@"
  cat "$out/time" >>"$file"
}
column_median() { cut -d' ' -f"$2" "$1" | median; }
mib() { echo $(($1 / 1024)); }

"${client[@]}" -e "create database if not exists $db"
"${client2[@]}" -e "create database if not exists $db"
exists() { [ "$("${client[@]}" -N -e "select count(*) from information_schema.tables where table_schema='$db' and table_name='$1'")" != 0 ]; }
exists rows1m || "${client[@]}" $db -e "create table rows1m (id int primary key, n bigint, d decimal(12,2), s varchar(40),
    t text, b blob, f float, dt datetime) engine=InnoDB default charset=utf8mb4;
  insert into rows1m select seq, seq * 7919, seq / 100, concat('name ', seq, ' it''s'),
    if(seq % 3 = 0, null, repeat('Жёлтый ', seq % 20)), unhex(md5(seq)), seq / 7,
    '2026-01-01' + interval seq second from seq_1_to_1000000"
exists blobs1m || "${client[@]}" $db -e "create table blobs1m (id int primary key, b longblob) engine=InnoDB;
  insert into blobs1m select seq, repeat(unhex(md5(seq)), 65536) from seq_1_to_300"

for table in rows1m blobs1m; do
  echo "=== $table ($runs runs, medians) ==="
  rm -f "$out"/*.times
  for run in $(seq 1 "$runs"); do
    timed "$out/ours_dump.times" "$build/bin/dump_bench" $db $table "$out/ours.sql" >/dev/null
    timed "$out/their_dump.times" "${their_dump[@]}" --result-file="$out/theirs.sql" $db $table
    timed "$out/ours_copy.times" "$build/bin/dump_bench" $db $table --copy "$port2" $db >/dev/null
    "${client2[@]}" $db -e "drop table if exists $table"
    start=$(now)
    /usr/bin/time -o "$out/left" -f "%M" "${their_dump[@]}" $db $table |
      /usr/bin/time -o "$out/right" -f "%M" "${client2[@]}" $db
    echo "$(echo "$(now) - $start" | bc) $(cat "$out/left") $(cat "$out/right")" >>"$out/their_copy.times"
    timed "$out/ours_reload.times" "${client2[@]}" $db <"$out/ours.sql"
    timed "$out/their_reload.times" "${client2[@]}" $db <"$out/theirs.sql"
  done
  # The program a scheduler runs, once, with a profile of its own (exit code 1 is success).
  printf '%s\n' '# Quarim settings store 1' "[Software/Veltro/Quarim/DumpOptions/Profiles/Bench]" \
    "DumpFile=sz:$out/quarim.sql" "SourceDatabase=sz:$db" "SourcePassword=sz:$WINZELK_DB_PASSWORD" \
    "SourcePort=sz:$WINZELK_DB_PORT" "SourceServer=sz:$WINZELK_DB_HOST" "SourceTables=sz:$table" \
    "SourceUserName=sz:$WINZELK_DB_USER" "TargetDatabase=sz:$db" \
    "TargetOptions=sz:[toCreateTables,toCreateRecords,toExtendedInsert,toDumpToFile]" >"$out/quarim.settings"
  code=0
  QUARIM_SETTINGS="$out/quarim.settings" /usr/bin/time -o "$out/time" -f "%e %M" "$build/bin/quarim" /dump dumpname=Bench || code=$?
  # time notes a non-zero exit on a line of its own before the figures.
  read -r qt qm < <(tail -n 1 "$out/time")

  ot=$(column_median "$out/ours_dump.times" 1) om=$(column_median "$out/ours_dump.times" 2)
  tt=$(column_median "$out/their_dump.times" 1) tm=$(column_median "$out/their_dump.times" 2)
  oc=$(column_median "$out/ours_copy.times" 1) ocm=$(column_median "$out/ours_copy.times" 2)
  tc=$(column_median "$out/their_copy.times" 1) tcl=$(column_median "$out/their_copy.times" 2)
  tcr=$(column_median "$out/their_copy.times" 3)
  orl=$(column_median "$out/ours_reload.times" 1) trl=$(column_median "$out/their_reload.times" 1)
  printf 'dump to file   engine %7.2f s %5d MiB | mariadb-dump %7.2f s %5d MiB | ratio %.2f\n' \
    "$ot" "$(mib "$om")" "$tt" "$(mib "$tm")" "$(echo "$ot / $tt" | bc -l)"
  printf 'quarim /dump   %7.2f s %5d MiB, exit code %d (1 is success), %d bytes (mariadb-dump: %d)\n' \
    "$qt" "$(mib "$qm")" "$code" "$(stat -c %s "$out/quarim.sql")" "$(stat -c %s "$out/theirs.sql")"
  printf 'copy to server engine %7.2f s %5d MiB | mariadb-dump | mariadb %7.2f s %d + %d MiB | ratio %.2f\n' \
    "$oc" "$(mib "$ocm")" "$tc" "$(mib "$tcl")" "$(mib "$tcr")" "$(echo "$oc / $tc" | bc -l)"
  printf 'reload (client) our script %7.2f s | mariadb-dump script %7.2f s | ratio %.2f\n' \
    "$orl" "$trl" "$(echo "$orl / $trl" | bc -l)"
  a=$("${client[@]}" -N -e "checksum table $db.$table" | cut -f2)
  b=$("${client2[@]}" -N -e "checksum table $db.$table" | cut -f2)
  "${client2[@]}" $db -e "drop table $table"
  "${client2[@]}" $db <"$out/ours.sql"
  c=$("${client2[@]}" -N -e "checksum table $db.$table" | cut -f2)
  "${build}/bin/dump_bench" $db $table --copy "$port2" $db >/dev/null
  d=$("${client2[@]}" -N -e "checksum table $db.$table" | cut -f2)
  echo "checksums: source $a, their reload $b, our reload $c, our copy $d"
  [ "$a" = "$c" ] && [ "$a" = "$d" ] && echo "checksums equal" || echo "checksums DIFFERENT"
done
