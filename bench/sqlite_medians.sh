#!/bin/bash
# Runs the two comparisons with SQLite (bench_cds_vs_sqlite and
# bench_engine_vs_sqlite) several times and prints, for every line, the
# median of our time, of SQLite's time from the same runs and of the
# ratio (ours / SQLite's; below 1 means ahead), with the machine's load
# before and after. Usage: bench/sqlite_medians.sh [BUILD_DIR] (default
# build/release) [RUNS] (default 3).
set -eu
build=${1:-build/release}
runs=${2:-3}
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for b in cds_vs_sqlite engine_vs_sqlite; do
    exe="$build/bench/bench_$b"
    [ -x "$exe" ] || { echo "$exe is not built" >&2; exit 1; }
    for ((r = 1; r <= runs; r++)); do
        # the table each run prints last: a name, our ms, SQLite's ms, the ratio [, ns a row x2]
        "$exe" 2> /dev/null | awk -v bench="$b" '
            /^\(CPU time\)/ { table = 1; next }
            table && NF >= 4 {
                n = NF; if ($(n) !~ /^[0-9.]+$/) next
                if ($(n - 4) ~ /^[0-9.]+$/) n -= 2 # the two per-row columns
                name = $1; for (i = 2; i <= n - 3; i++) name = name " " $i
                printf "%s\t%s\t%s\t%s\t%s\n", bench, name, $(n - 2), $(n - 1), $(n)
            }' >> "$tmp"
    done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
printf "\n%-18s %-24s %10s %10s %7s   (medians of %d runs, CPU ms)\n" bench line ours sqlite ratio "$runs"
awk -F'\t' '
    function median(list,    a, k, t, i, j) {
        k = split(list, a, " ")
        for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    { key = $1 "\t" $2; if (!(key in ours)) order[++n] = key
      ours[key] = ours[key] " " $3; lite[key] = lite[key] " " $4; ratio[key] = ratio[key] " " $5 }
    END { for (i = 1; i <= n; i++) { split(order[i], kb, "\t")
            printf "%-18s %-24s %10.1f %10.1f %7.2f\n", kb[1], kb[2], median(ours[order[i]]), median(lite[order[i]]), median(ratio[order[i]]) } }
' "$tmp"
