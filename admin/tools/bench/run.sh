#!/bin/bash
# The data sheet's first page of a 10,000,000-row table against the command-line
# client, and the peak memory over that table and a 1,000-row one.
# Usage: admin/tools/bench/run.sh <build folder>   (the private server must be running)
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/../../.." && pwd)
eval "$(WINZELK_DB_DIR=${WINZELK_DB_DIR:-$root/var/testdb} WINZELK_DB_PORT=${WINZELK_DB_PORT:-13307} "$root/tools/db" env)"
cmake --build "$build" --target quarim_datasheet_bench >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bench=$build/bin/quarim_datasheet_bench
for table in big small; do
  /usr/bin/time -f "peak memory over $table: %M KiB" "$bench" "$table"
done
