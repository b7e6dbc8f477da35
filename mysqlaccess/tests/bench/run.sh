#!/bin/bash
# Opening a 1,000,000-row table and reading every value through the dataset, beside
# "mariadb --batch --quick" on the same table: whole processes in alternated turns,
# medians with their spread, the ratio pair by pair, and peak memory; also the open
# as the SQL window does it (what its user waits for); first the in-process timings
# of the benchmark library.
# Usage: mysqlaccess/tests/bench/run.sh <build folder> [pairs]   (the private server must be running)
set -euo pipefail
build=${1:?build folder}
pairs=${2:-7}
root=$(cd "$(dirname "$0")/../../.." && pwd)
eval "$(WINZELK_DB_DIR=${WINZELK_DB_DIR:-$root/var/testdb} WINZELK_DB_PORT=${WINZELK_DB_PORT:-13307} "$root/tools/db" env)"
bench=$build/bin/mysqlaccess_bench
cmake --build "$build" --target mysqlaccess_bench >/dev/null

# Creates the table winzelk_bench.t on first use, and the in-process timings.
"$bench" --benchmark_filter='OpenOnly|OfAnOpen|VariantsAlone|CloseAPartly'

times=$(mktemp)
trap 'rm -f "$times"' EXIT
client=(mariadb --batch --quick -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" -e "select * from t" winzelk_bench)
run() { # name command...
  local name=$1
  shift
  /usr/bin/time -f "$name %e %M" -a -o "$times" "$@" >/dev/null
}
echo "--- $pairs alternated turns, load average before: $(cut -d' ' -f1-3 /proc/loadavg) ---"
for _ in $(seq 1 "$pairs"); do
  run local "$bench" --once local
  MYSQL_PWD=$WINZELK_DB_PASSWORD run client "${client[@]}"
  run incremental "$bench" --once incremental
  MYSQL_PWD=$WINZELK_DB_PASSWORD run client2 "${client[@]}"
  run window "$bench" --once window
  MYSQL_PWD=$WINZELK_DB_PASSWORD run client3 "${client[@]}"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, seconds, kib = line.split()
    runs.setdefault(name, []).append((float(seconds), int(kib)))
def show(label, xs, unit, fmt):
    print(f"{label}: median {fmt(statistics.median(xs))}{unit} ({fmt(min(xs))}-{fmt(max(xs))})")
for name, yard in (("local", "client"), ("incremental", "client2"), ("window", "client3")):
    mine, theirs = runs[name], runs[yard]
    show(f"dataset {name:12} wall", [s for s, _ in mine], " s", lambda v: f"{v:.2f}")
    show(f"mariadb --quick   wall", [s for s, _ in theirs], " s", lambda v: f"{v:.2f}")
    show(f"ratio {name:12}      ", [a[0] / b[0] for a, b in zip(mine, theirs)], "x", lambda v: f"{v:.2f}")
    show(f"dataset {name:12} peak", [k / 1024 for _, k in mine], " MiB", lambda v: f"{v:.0f}")
    show(f"mariadb --quick   peak", [k / 1024 for _, k in theirs], " MiB", lambda v: f"{v:.0f}")
PY
