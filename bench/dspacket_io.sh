#!/bin/bash
# The packet tool's export and import of 1,000,000 rows of the program's
# table (codigo 1..N, nome 5-50 random letters) against the SQLite shell on
# the same rows, in one run:
#   export --sqlite      vs  sqlite3 .import of the CSV into a new database
#   export --csv         vs  sqlite3 -csv SELECT of the whole table
#   import --from-csv    vs  sqlite3 .import of the CSV
#   import --from-sqlite vs  sqlite3 -csv SELECT of the whole table
# Both sides write a new file each run. Prints the median of 3 runs of each
# side, in CPU time (user + system, so that a busy machine skews neither
# side), the ratio dspacket / sqlite3 (at most 1: dspacket is as fast or
# ahead) and the machine's load. Usage: bench/dspacket_io.sh [BUILD_DIR]
# (default build/release) [ROWS].
set -eu
build=${1:-build/release}
rows=${2:-1000000}
tool="$build/tools/dspacket"
command -v sqlite3 > /dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 1; }
[ -x "$tool" ] || { echo "$tool is not built" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk -v n="$rows" 'BEGIN {
    srand(7); print "codigo,nome"
    for (i = 1; i <= n; i++) {
        l = 5 + int(rand() * 46); s = ""
        for (k = 0; k < l; k++) s = s sprintf("%c", (rand() < 0.5 ? 65 : 97) + int(rand() * 26))
        printf "%d,%s\r\n", i, s
    }
}' > "$tmp/rows.csv"
fields='codigo:int32,nome:string(50)'
"$tool" import "$tmp/rows.csv" "$tmp/rows.pkt" --from-csv --fields "$fields"
"$tool" export "$tmp/rows.pkt" "$tmp/rows.db" --sqlite --table t
sqlite_import() {
    rm -f "$tmp/peer.db"
    sqlite3 "$tmp/peer.db" "CREATE TABLE t (codigo INTEGER, nome VARCHAR(50))" ".mode csv" ".import --skip 1 $tmp/rows.csv t"
}
sqlite_export() { sqlite3 -csv -header "$tmp/rows.db" "SELECT * FROM t" > "$tmp/peer.csv"; }
export_sqlite() {
    rm -f "$tmp/out.db"
    "$tool" export "$tmp/rows.pkt" "$tmp/out.db" --sqlite --table t
}

ms() { # the median of 3 runs of a command: CPU milliseconds (user + system)
    local t=() TIMEFORMAT='%3U %3S' u
    for _ in 1 2 3; do
        u=$({ time "$@" > /dev/null 2>&1; } 2>&1)
        t+=($(awk -v u="$u" 'BEGIN { split(u, a, " "); printf "%d", (a[1] + a[2]) * 1000 }'))
    done
    printf '%s\n' "${t[@]}" | sort -n | sed -n 2p
}
row() { # name, dspacket ms, sqlite3 ms
    printf '%-22s %9d ms %9d ms %7.2f\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
printf '%-22s %12s %12s %7s   (%d rows, median of 3 runs, CPU time)\n' "" "dspacket" "sqlite3" "ratio" "$rows"
row "export --sqlite" "$(ms export_sqlite)" "$(ms sqlite_import)"
row "export --csv" "$(ms "$tool" export "$tmp/rows.pkt" "$tmp/out.csv" --csv)" "$(ms sqlite_export)"
row "import --from-csv" "$(ms "$tool" import "$tmp/rows.csv" "$tmp/out.pkt" --from-csv --fields "$fields")" "$(ms sqlite_import)"
row "import --from-sqlite" "$(ms "$tool" import "$tmp/rows.db" "$tmp/out.pkt" --from-sqlite t)" "$(ms sqlite_export)"
echo "load: $(uptime | sed 's/.*load average: //')"
