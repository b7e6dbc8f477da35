#!/bin/bash
# Opening a 1,000,000-row table and reading every value through the dataset, beside
# "mariadb --batch --quick" on the same table: time and peak memory of each.
# Usage: mysqlaccess/tests/bench/run.sh <build folder>   (the private server must be running)
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/../../.." && pwd)
eval "$(WINZELK_DB_DIR=${WINZELK_DB_DIR:-$root/var/testdb} WINZELK_DB_PORT=${WINZELK_DB_PORT:-13307} "$root/tools/db" env)"
bench=$build/bin/mysqlaccess_bench
cmake --build "$build" --target mysqlaccess_bench >/dev/null

# Creates the table winzelk_bench.t on first use, then the timings.
"$bench"

echo "--- peak memory (whole process) ---"
for mode in 0 1; do
  /usr/bin/time -f "dataset (arg $mode): %e s, peak %M KiB" \
    "$bench" --benchmark_filter="ReadEveryValue/$mode" >/dev/null
done
MYSQL_PWD=$WINZELK_DB_PASSWORD /usr/bin/time -f "mariadb --batch --quick: %e s, peak %M KiB" \
  mariadb --batch --quick -h "$WINZELK_DB_HOST" -P "$WINZELK_DB_PORT" -u "$WINZELK_DB_USER" \
  -e "select * from t" winzelk_bench >/dev/null
