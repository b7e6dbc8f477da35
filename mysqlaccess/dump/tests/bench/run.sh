#!/bin/bash
# The dump engine side by side with the client tools: each case runs the engine and
# its yardstick as RUNS pairs, the order turned round from pair to pair (engine first,
# then yardstick first), and prints the medians of the whole-process wall time and
# peak memory (/usr/bin/time), their spread (min-max) and the ratio of the medians.
# Cases:
#   rows1m, rows5m, blobs  dump of 1,000,000 and 5,000,000 mixed rows and of 300 x 1 MiB
#                          BLOBs against mariadb-dump --hex-blob. Both write binary kinds
#                          (BLOB) as hex and TEXT as escaped text. Not the same work: the
#                          yardstick writes FLOAT with the server's six digits,
#                          which do not read back (many of the 1,000,000 FLOATs differ
#                          after its reload), while the engine writes them exact. The
#                          engine flushes its script to the disk before it takes its
#                          name; for blobs the yardstick's file is synced too. The
#                          engine reads the BLOB rows ahead on four connections of its
#                          own; the yardstick reads on one.
#   plain1m                the 1,000,000 rows of rows1m without their FLOAT column
#   tables500              a database of 500 tables of 100 rows, the same way
#   cmdline1               `quarim /dump` of a profile of one table of 100 rows, as a
#                          scheduler runs it (the whole program, its settings and log),
#                          against mariadb-dump of that table
#   beside2000             50 tables while another database holds 2,000 tables,
#                          against the same 50 tables on a server that holds nothing else
#   reload                 our 1,000,000-row script reloaded with the client against
#                          the reload of mariadb-dump --hex-blob's
#   copy                   copy of the 1,000,000 rows to a second server against
#                          mariadb-dump | mariadb
# then CHECKSUM TABLE of the reloads and the copy against the source.
# Usage: mysqlaccess/dump/tests/bench/run.sh <build folder> [runs] [case ...]
# The private server must be running (tools/db start); a second one is started on
# its port + 10 in a temporary folder and stopped at the end.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
cases=${*:-rows1m plain1m rows5m blobs tables500 cmdline1 beside2000 reload copy}
root=$(cd "$(dirname "$0")/../../../.." && pwd)
eval "$("$root/tools/db" env)"
# A folder with bin/ alone (a copy of the programs) is used as it is.
[ ! -f "$build/build.ninja" ] || cmake --build "$build" --target dump_bench quarim >/dev/null
bench=$build/bin/dump_bench
export MYSQL_PWD=$WINZELK_DB_PASSWORD
port2=$((WINZELK_DB_PORT + 10))
client=(mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" --max-allowed-packet=64M)
client2=(mariadb --no-defaults -h "$WINZELK_DB_HOST" -P "$port2" -u "$WINZELK_DB_USER" --max-allowed-packet=64M)
their_dump=(mariadb-dump --no-defaults -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER"
  --quick --extended-insert --skip-lock-tables --hex-blob)
out=$(mktemp -d)
second=$(mktemp -d)
stop_second() { WINZELK_DB_DIR=$second WINZELK_DB_PORT=$port2 "$root/tools/db" stop || true; rm -rf "$out" "$second"; }
trap stop_second EXIT
WINZELK_DB_DIR=$second WINZELK_DB_PORT=$port2 "$root/tools/db" start >/dev/null
db=winzelk_dumpbench

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { echo $(($1 / 1024)); }
exists() { [ "$("${client[@]}" -N -e "select count(*) from information_schema.tables where table_schema='$1' and table_name='$2'")" != 0 ]; }
checksum() { "${@:2}" -N -e "checksum table $1" | cut -f2; }

# pair NAME 'ENGINE COMMAND' 'YARDSTICK COMMAND' [BEFORE COMMAND]: RUNS alternated
# pairs, each command run by sh -c under /usr/bin/time (BEFORE, untimed, first).
pair() {
  local name=$1 ours=$2 theirs=$3 before=${4:-true}
  rm -f "$out/a" "$out/b"
  one() { # COMMAND FILE
    sh -c "$before"
    /usr/bin/time -o "$out/t" -f "%e %M" sh -c "$1" >/dev/null
    tail -n 1 "$out/t" >>"$2"
  }
  for i in $(seq 1 "$runs"); do
    if [ $((i % 2)) = 1 ]; then
      one "$ours" "$out/a"; one "$theirs" "$out/b"
    else
      one "$theirs" "$out/b"; one "$ours" "$out/a"
    fi
  done
  local at am bt bm
  at=$(cut -d' ' -f1 "$out/a" | median) am=$(cut -d' ' -f2 "$out/a" | median)
  bt=$(cut -d' ' -f1 "$out/b" | median) bm=$(cut -d' ' -f2 "$out/b" | median)
  printf '%-11s engine %8.2f s (%s-%s) %5d MiB | yardstick %8.2f s (%s-%s) %5d MiB | ratio %.2f\n' \
    "$name" "$at" "$(cut -d' ' -f1 "$out/a" | sort -g | head -1)" "$(cut -d' ' -f1 "$out/a" | sort -g | tail -1)" \
    "$(mib "$am")" "$bt" "$(cut -d' ' -f1 "$out/b" | sort -g | head -1)" "$(cut -d' ' -f1 "$out/b" | sort -g | tail -1)" \
    "$(mib "$bm")" "$(echo "$at / $bt" | bc -l)"
}

"${client[@]}" -e "create database if not exists $db"
"${client2[@]}" -e "create database if not exists $db"
mixed() {
  exists $db "$1" || "${client[@]}" $db -e "create table $1 (id int primary key, n bigint, d decimal(12,2), s varchar(40),
    t text, b blob, f float, dt datetime) engine=InnoDB default charset=utf8mb4;
  insert into $1 select seq, seq * 7919, seq / 100, concat('name ', seq, ' it''s'),
    if(seq % 3 = 0, null, repeat('Жёлтый ', seq % 20)), unhex(md5(seq)), seq / 7,
    '2026-01-01' + interval seq second from seq_1_to_$2"
}
echo "$runs alternated runs each, medians; engine = dump_bench, yardstick as named"
for c in $cases; do
  case $c in
  rows1m | rows5m)
    mixed "$c" "$([ "$c" = rows1m ] && echo 1000000 || echo 5000000)"
    pair "$c" "exec $bench $db $c $out/ours.sql" "exec ${their_dump[*]} --result-file=$out/theirs.sql $db $c"
    ;;
  plain1m)
    mixed rows1m 1000000
    exists $db plain1m || "${client[@]}" $db -e "create table plain1m like rows1m; alter table plain1m drop column f;
      insert into plain1m select id, n, d, s, t, b, dt from rows1m"
    pair plain1m "exec $bench $db plain1m $out/ours.sql" "exec ${their_dump[*]} --result-file=$out/theirs.sql $db plain1m"
    ;;
  blobs)
    exists $db blobs1m || "${client[@]}" $db -e "create table blobs1m (id int primary key, b longblob) engine=InnoDB;
      insert into blobs1m select seq, repeat(unhex(md5(seq)), 65536) from seq_1_to_300"
    pair blobs "exec $bench $db blobs1m $out/ours.sql" "${their_dump[*]} --result-file=$out/theirs.sql $db blobs1m && sync $out/theirs.sql"
    ;;
  tables500)
    many=winzelk_dumpbench500
    if ! exists $many t500; then
      "${client[@]}" -e "create database if not exists $many"
      for i in $(seq 1 500); do
        echo "create table t$i (id int primary key, name varchar(40), made datetime) engine=InnoDB;
          insert into t$i select seq, concat('row ', seq), '2026-01-01' + interval seq minute from seq_1_to_100;"
      done | "${client[@]}" $many
    fi
    pair tables500 "exec $bench $many '*' $out/ours.sql" "exec ${their_dump[*]} --result-file=$out/theirs.sql $many"
    ;;
  cmdline1)
    exists $db one100 || "${client[@]}" $db -e "create table one100 (id int primary key, name varchar(40), made datetime)
      engine=InnoDB; insert into one100 select seq, concat('row ', seq), '2026-01-01' + interval seq minute from seq_1_to_100"
    cat >"$out/quarim.settings" <<EOF
# Quarim settings store 1
[Software/Veltro/Quarim/DumpOptions/Profiles/One]
DumpFile=sz:$out/ours.sql
LogFileName=sz:$out/ours.log
SourceCompression=sz:No
SourceDatabase=sz:$db
SourceOptions=sz:[]
SourcePassword=sz:$WINZELK_DB_PASSWORD
SourcePort=sz:$WINZELK_DB_PORT
SourceServer=sz:$WINZELK_DB_HOST
SourceTables=sz:one100
SourceUserName=sz:$WINZELK_DB_USER
TargetCompression=sz:No
TargetDatabase=sz:$db
TargetOptions=sz:[toCreateTables,toTableCreateOptions,toDropTables,toCreateRecords,toExtendedInsert,toDumpToFile,toLogToFile]
TargetPort=sz:3306
EOF
    # Runs of some 10 ms: timed here to the microsecond, each program started straight
    # from this shell (a shell and time(1) around each would be most of what is timed).
    ours() { QUARIM_SETTINGS=$out/quarim.settings "$build/bin/quarim" /dump dumpname=One || [ $? = 1 ]; }
    theirs() { "${their_dump[@]}" --result-file="$out/theirs.sql" $db one100; }
    rm -f "$out/a" "$out/b"
    for i in $(seq 1 "$runs"); do
      for who in $([ $((i % 2)) = 1 ] && echo "ours theirs" || echo "theirs ours"); do
        start=$EPOCHREALTIME
        $who
        echo "$EPOCHREALTIME - $start" | bc -l >>"$out/$([ $who = ours ] && echo a || echo b)"
      done
    done
    spread() { sort -g "$1" | sed -n '1p;$p' | tr '\n' ' '; }
    printf 'cmdline1    engine %.4f s (%s) | yardstick %.4f s (%s) | ratio %.2f\n' "$(median <"$out/a")" \
      "$(spread "$out/a")" "$(median <"$out/b")" "$(spread "$out/b")" "$(echo "$(median <"$out/a") / $(median <"$out/b")" | bc -l)"
    ;;
  beside2000)
    # The same 50 tables on both servers; only the first holds 2,000 more elsewhere.
    fifty=winzelk_dumpbench50 others=winzelk_dumpbench2000
    make_fifty() {
      [ "$("$@" -N -e "select count(*) from information_schema.tables where table_schema='$fifty'")" != 50 ] || return 0
      "$@" -e "drop database if exists $fifty; create database $fifty"
      for i in $(seq 1 50); do
        echo "create table t$i (id int primary key, p int, name varchar(40), constraint fk$i foreign key (p) references t$i (id))
          engine=InnoDB; insert into t$i select seq, null, concat('row ', seq) from seq_1_to_100;"
      done | "$@" $fifty
    }
    make_fifty "${client[@]}"
    make_fifty "${client2[@]}"
    if ! exists $others t2000; then
      "${client[@]}" -e "create database if not exists $others"
      for i in $(seq 1 2000); do
        echo "create table t$i (id int primary key, p int, constraint o$i foreign key (p) references t$i (id)) engine=InnoDB;"
      done | "${client[@]}" $others
    fi
    pair beside2000 "exec $bench $fifty '*' $out/ours.sql" "WINZELK_DB_PORT=$port2 exec $bench $fifty '*' $out/alone.sql"
    pair 50-client "exec $bench $fifty '*' $out/ours.sql" "exec ${their_dump[*]} --result-file=$out/theirs.sql $fifty"
    ;;
  reload)
    mixed rows1m 1000000
    "$bench" $db rows1m "$out/ours.sql" >/dev/null
    "${their_dump[@]}" --result-file="$out/theirs.sql" $db rows1m
    pair reload "exec ${client2[*]} $db <$out/ours.sql" "exec ${client2[*]} $db <$out/theirs.sql" \
      "${client2[*]} $db -e 'drop table if exists rows1m'"
    "${client2[@]}" $db -e "drop table if exists rows1m"
    "${client2[@]}" $db <"$out/ours.sql"
    echo "checksums: source $(checksum $db.rows1m "${client[@]}"), our reload $(checksum $db.rows1m "${client2[@]}")"
    ;;
  copy)
    mixed rows1m 1000000
    pair copy "exec $bench $db rows1m --copy $port2 $db" "${their_dump[*]} $db rows1m | ${client2[*]} $db" \
      "${client2[*]} $db -e 'drop table if exists rows1m'"
    "${client2[@]}" $db -e "drop table if exists rows1m"
    "$bench" $db rows1m --copy "$port2" $db >/dev/null
    echo "checksums: source $(checksum $db.rows1m "${client[@]}"), our copy $(checksum $db.rows1m "${client2[@]}")"
    ;;
  *)
    echo "no case $c" >&2
    exit 2
    ;;
  esac
done
