#!/bin/bash
# A table of 100,000 and one of 1,000,000 rows dumped to a script file by the dump
# engine, by "quarim /dump" with a bench profile and by "mariadb-dump --quick
# --extended-insert": time, throughput ratio and peak memory of each; then the
# engine's script reloaded and CHECKSUM TABLE compared.
# Usage: mysqlaccess/dump/bench/run.sh <build folder>   (the private server must be running)
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/../../.." && pwd)
eval "$("$root/tools/db" env)"
cmake --build "$build" --target dump_bench quarim >/dev/null
export MYSQL_PWD=$WINZELK_DB_PASSWORD
client=(mariadb -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
db=winzelk_dumpbench

"${client[@]}" -e "create database if not exists $db"
for rows in 100000 1000000; do
  table=t$rows
  if [ "$("${client[@]}" -N -e "select count(*) from information_schema.tables where table_schema='$db' and table_name='$table'")" = 0 ]; then
    "${client[@]}" $db -e "create table $table (id int primary key, n bigint, d decimal(12,2), s varchar(40),
        t text, b blob, dt datetime) engine=InnoDB default charset=utf8mb4;
      insert into $table select seq, seq * 7919, seq / 100, concat('name ', seq, ' it''s'),
        if(seq % 3 = 0, null, repeat('Жёлтый ', seq % 20)), unhex(md5(seq)),
        '2026-01-01' + interval seq second from seq_1_to_$rows"
  fi
  echo "--- $rows rows ---"
  ours=$( { /usr/bin/time -f "%e %M" "$build/bin/dump_bench" $db $table "$out/ours.sql" >/dev/null; } 2>&1 | tail -1)
  theirs=$( { /usr/bin/time -f "%e %M" mariadb-dump -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" \
      --quick --extended-insert $db $table >"$out/theirs.sql"; } 2>&1 | tail -1)
  # The same table through the program a scheduler runs, with a profile of its own.
  printf '%s\n' '# Quarim settings store 1' "[Software/Veltro/Quarim/DumpOptions/Profiles/Bench]" \
    "DumpFile=sz:$out/quarim.sql" "SourceDatabase=sz:$db" "SourcePassword=sz:$WINZELK_DB_PASSWORD" \
    "SourcePort=sz:$WINZELK_DB_PORT" "SourceServer=sz:$WINZELK_DB_HOST" "SourceTables=sz:$table" \
    "SourceUserName=sz:$WINZELK_DB_USER" "TargetDatabase=sz:$db" \
    "TargetOptions=sz:[toCreateTables,toCreateRecords,toExtendedInsert,toDumpToFile]" >"$out/quarim.settings"
  program=$( { QUARIM_SETTINGS="$out/quarim.settings" /usr/bin/time -f "%e %M %x" "$build/bin/quarim" /dump dumpname=Bench; } 2>&1 | tail -1)
  read -r pt pm px <<<"$program"
  read -r ot om <<<"$ours"
  read -r tt tm <<<"$theirs"
  echo "dump engine:  ${ot} s, peak $((om / 1024)) MiB, $(stat -c %s "$out/ours.sql") bytes"
  echo "quarim /dump: ${pt} s, peak $((pm / 1024)) MiB, exit code $px, $(stat -c %s "$out/quarim.sql") bytes"
  echo "mariadb-dump: ${tt} s, peak $((tm / 1024)) MiB, $(stat -c %s "$out/theirs.sql") bytes"
  echo "throughput ratio (mariadb-dump time / quarim /dump time): $(echo "scale=2; $tt / $pt" | bc)"
  echo "throughput ratio (mariadb-dump time / engine time): $(echo "scale=2; $tt / $ot" | bc)"
  "${client[@]}" -e "drop database if exists ${db}_reload; create database ${db}_reload"
  sed -e "s/^use $db ;/use ${db}_reload ;/" "$out/ours.sql" | "${client[@]}" --max-allowed-packet=64M
  a=$("${client[@]}" -N -e "checksum table $db.$table" | cut -f2)
  b=$("${client[@]}" -N -e "checksum table ${db}_reload.$table" | cut -f2)
  echo "reload checksum: $a / $b $([ "$a" = "$b" ] && echo equal || echo DIFFERENT)"
  "${client[@]}" -e "drop database ${db}_reload"
done
