#!/bin/bash
# The server killed (kill -9) at a random moment while `quarim /dump` runs a dump
# to a file and a copy into another database of that server, TRIALS times each
# (30 by default). A run either ends with exit code 1 and its whole work done (the
# script with every row, the copy with every row), or with another code, its cause
# in the log's last line and on stderr, and last night's script as it was. Anything
# else is counted as a fault and the script exits 1.
# Usage: mysqlaccess/dump/tests/bench/killserver.sh <build folder> [trials]
# The server is one of its own on WINZELK_DB_PORT + 2, its data in a temporary folder.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
trials=${2:-30}
root=$(cd "$(dirname "$0")/../../../.." && pwd)
port=$((${WINZELK_DB_PORT:-13306} + 2))
work=$(mktemp -d)
# The server's own account (when run as root) reaches its folder through this one.
chmod 711 "$work"
export WINZELK_DB_DIR=$work/db WINZELK_DB_PORT=$port
"$root/tools/db" start >/dev/null
eval "$("$root/tools/db" env)"
export MYSQL_PWD=$WINZELK_DB_PASSWORD
client=(mariadb --no-defaults -h 127.0.0.1 -P "$port" -u winzelk --batch --skip-column-names)
stop() { "$root/tools/db" stop >/dev/null 2>&1 || true; rm -rf "$work"; }
trap stop EXIT
"${client[@]}" -e "create database killsource"
"${client[@]}" killsource -e "create table small (id int primary key, ts timestamp null, name varchar(20));
  insert into small select seq, '2026-01-01' + interval seq hour, concat('row ', seq) from seq_1_to_500;
  create table big (id int primary key, b longblob) engine=InnoDB;
  insert into big select seq, repeat(unhex(md5(seq)), 65536) from seq_1_to_32;"

settings=$work/quarim.settings
profile() { # NAME OPTIONS
  cat <<EOF
[Software/Veltro/Quarim/DumpOptions/Profiles/$1]
DumpFile=sz:$work/nightly.sql
LogFileName=sz:$work/$1.log
SourceCompression=sz:No
SourceDatabase=sz:killsource
SourceOptions=sz:[]
SourcePassword=sz:$WINZELK_DB_PASSWORD
SourcePort=sz:$port
SourceServer=sz:127.0.0.1
SourceTables=sz:small,big
SourceUserName=sz:winzelk
TargetCompression=sz:No
TargetDatabase=sz:killcopy
TargetOptions=sz:[toCreateTables,toTableCreateOptions,toDropTables,toCreateRecords,toExtendedInsert,toLogToFile,$2]
TargetPassword=sz:$WINZELK_DB_PASSWORD
TargetPort=sz:$port
TargetServer=sz:127.0.0.1
TargetUserName=sz:winzelk
EOF
}
{
  echo "# Quarim settings store 1"
  profile Dump toDumpToFile
  profile Copy toDumpToServer,toCreateDatabase
} >"$settings"
export QUARIM_SETTINGS=$settings QT_QPA_PLATFORM=offscreen

rows_in_script() { grep -c '^(' "$1" || true; }
run() { # PROFILE -> exit code, stderr in $work/err
  local status=0
  "$build/bin/quarim" /dump "dumpname=$1" 2>"$work/err" || status=$?
  echo "$status"
}

# Last night's script: a whole run; and how long a dump and a copy take.
declare -A span_ms
for kind in Copy Dump; do
  start=$(date +%s%N)
  [ "$(run $kind)" = 1 ] || { echo "the first $kind failed: $(cat "$work/err")"; exit 1; }
  span_ms[$kind]=$((($(date +%s%N) - start) / 1000000))
done
cp "$work/nightly.sql" "$work/lastnight.sql"
whole_rows=$(rows_in_script "$work/lastnight.sql")
echo "a whole dump: ${span_ms[Dump]} ms, $whole_rows rows; a whole copy: ${span_ms[Copy]} ms;" \
  "$trials trials each, the server killed at a random moment within that span"

faults=0 done_dump=0 failed_dump=0 done_copy=0 failed_copy=0
for kind in Dump Copy; do
  for i in $(seq 1 "$trials"); do
    "$root/tools/db" start >/dev/null
    "${client[@]}" -e "drop database if exists killcopy"
    cp "$work/lastnight.sql" "$work/nightly.sql"
    "$build/bin/quarim" /dump "dumpname=$kind" 2>"$work/err" &
    dump=$!
    sleep "$(awk -v r=$RANDOM -v s="${span_ms[$kind]}" 'BEGIN { printf "%.3f", r / 32767 * s / 1000 }')"
    kill -9 "$(cat "$WINZELK_DB_DIR/mysqld.pid")" 2>/dev/null || true
    status=0
    wait "$dump" || status=$?
    # A killed server leaves its pid file, and its pid may stay a zombie for a while.
    for _ in $(seq 1 100); do kill -0 "$(cat "$WINZELK_DB_DIR/mysqld.pid")" 2>/dev/null || break; sleep 0.05; done
    rm -f "$WINZELK_DB_DIR/mysqld.pid"
    last=$(tail -n 1 "$work/$kind.log" | tr -d '\r')
    verdict=ok
    if [ "$status" = 1 ]; then
      case $kind in
      Dump) [ "$(rows_in_script "$work/nightly.sql")" = "$whole_rows" ] || verdict="exit 1 with a shorter script" ;;
      Copy)
        "$root/tools/db" start >/dev/null
        [ "$("${client[@]}" -e "select (select count(*) from killcopy.big) + (select count(*) from killcopy.small)")" = 532 ] ||
          verdict="exit 1 with rows missing in the copy" ;;
      esac
      [[ $last == *"Dump completed successfully."* ]] || verdict="exit 1 without success in the log"
      [ "$kind" = Dump ] && done_dump=$((done_dump + 1)) || done_copy=$((done_copy + 1))
    else
      cmp -s "$work/nightly.sql" "$work/lastnight.sql" || verdict="exit $status and last night's script replaced"
      [[ $last == "ER "*"Dump failed. With message: "?* ]] || verdict="exit $status without the cause in the log: $last"
      [ -s "$work/err" ] || verdict="exit $status and nothing on stderr"
      [ "$kind" = Dump ] && failed_dump=$((failed_dump + 1)) || failed_copy=$((failed_copy + 1))
    fi
    printf '%s %2d: exit %s, %s%s\n' "$kind" "$i" "$status" "$verdict" \
      "$([ "$status" = 1 ] || echo " ($(head -c 120 "$work/err" | tr '\n' ' '))")"
    [ "$verdict" = ok ] || faults=$((faults + 1))
  done
done
echo "dump: $done_dump done, $failed_dump failed with their cause; copy: $done_copy done, $failed_copy failed; faults: $faults"
[ "$faults" = 0 ]
