#!/bin/bash
# Every file the tools write appears complete or not at all: a write that
# fails part way (a file-size limit, SIGXFSZ ignored, as on a full disk)
# exits 1 with "cannot write" (formtool: "Stream write error"), leaves the
# file it would have replaced as it was and no temporary file beside it.
# Arguments: build directory, source directory.
set -u
tool="$1/tools/dspacket"
formtool="$1/tools/formtool"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A packet of some 600 KB, and the JSON and CSV it comes from.
{
    echo 'codigo,nome'
    for ((i = 1; i <= 12000; i++)); do echo "$i,nome numero $i com texto bastante longo"; done
} > "$tmp/big.csv"
"$tool" import "$tmp/big.csv" "$tmp/big.pkt" --from-csv --fields 'codigo:int32,nome:string(50)' || fail "import"
"$tool" show "$tmp/big.pkt" > "$tmp/big.json" || fail "show"
[ "$(stat -c %s "$tmp/big.pkt")" -gt 300000 ] || fail "the packet is too small for the test"

# Runs a command under a 64 KB file-size limit; the target must keep its
# old bytes (a small packet) and no temporary file may be left.
check() { # name, target, command...
    local name=$1 target=$2
    shift 2
    printf 'old content that must survive\n' > "$target"
    cp "$target" "$tmp/before"
    (
        trap '' XFSZ
        ulimit -f 64
        exec "$@"
    ) > /dev/null 2> "$tmp/err"
    local rc=$?
    [ $rc = 1 ] || fail "$name: exit status $rc ($(cat "$tmp/err"))"
    # (Under a limit of 0 not even the message fits in the stderr file.)
    [ -s "$tmp/err" ] && ! grep -Eq "cannot write|Stream write error" "$tmp/err" && fail "$name: message '$(cat "$tmp/err")'"
    [ "$target" = "$tmp/out.bin" ] || grep -q "cannot write" "$tmp/err" || fail "$name: no message"
    cmp -s "$tmp/before" "$target" || fail "$name: the old file was changed"
    ls -a "$tmp" | grep -q '\.tmp[0-9]' && fail "$name: a temporary file was left: $(ls -a "$tmp")"
    return 0
}
check "convert" "$tmp/out.pkt" "$tool" convert "$tmp/big.pkt" "$tmp/out.pkt" --xml
check "make" "$tmp/out.pkt" "$tool" make "$tmp/big.json" "$tmp/out.pkt"
check "import CSV" "$tmp/out.pkt" "$tool" import "$tmp/big.csv" "$tmp/out.pkt" --from-csv --fields 'codigo:int32,nome:string(50)'
check "export CSV" "$tmp/out.csv" "$tool" export "$tmp/big.pkt" "$tmp/out.csv" --csv
check "export JSON lines" "$tmp/out.jsonl" "$tool" export "$tmp/big.pkt" "$tmp/out.jsonl" --jsonl
check "export SQLite" "$tmp/out.db" "$tool" export "$tmp/big.pkt" "$tmp/out.db" --sqlite

# Onto an existing database the export is one SQLite transaction: a failed
# write leaves the database as it was and no journal.
sqlite3 "$tmp/keep.db" "CREATE TABLE keep (x); INSERT INTO keep VALUES (1);" || fail "make a database"
cp "$tmp/keep.db" "$tmp/keep.before"
(
    trap '' XFSZ
    ulimit -f 64
    exec "$tool" export "$tmp/big.pkt" "$tmp/keep.db" --sqlite --table big
) 2> "$tmp/err"
[ $? = 1 ] || fail "export onto a database: exit status ($(cat "$tmp/err"))"
grep -q "keep.db: cannot write (SQLite: " "$tmp/err" || fail "export onto a database: $(cat "$tmp/err")"
cmp -s "$tmp/keep.before" "$tmp/keep.db" || fail "export onto a database changed it"
[ -e "$tmp/keep.db-journal" ] && fail "export onto a database left its journal"

# formtool writes the same way.
"$formtool" resource TFORM1 > "$tmp/form.bin" || fail "formtool resource"
"$formtool" dump "$tmp/form.bin" > "$tmp/form.json" || fail "formtool dump"
check "formtool write" "$tmp/out.bin" bash -c "ulimit -f 0; exec '$formtool' write '$tmp/form.json' '$tmp/out.bin'"

# Without the limit the same writes succeed and replace the old file, which
# keeps its permission bits.
printf 'old\n' > "$tmp/out.pkt"
chmod 640 "$tmp/out.pkt"
"$tool" convert "$tmp/big.pkt" "$tmp/out.pkt" --xml || fail "convert without a limit"
# (The show of an XML file has no binary header: compare from the fields on.)
"$tool" show "$tmp/out.pkt" | sed -n '/"fields"/,$p' | cmp -s - <(sed -n '/"fields"/,$p' "$tmp/big.json") ||
    fail "converted packet differs"
"$tool" show "$tmp/out.pkt" | grep -q '^ "header": null,$' || fail "the show of an XML packet has a header"
[ "$(stat -c %a "$tmp/out.pkt")" = 640 ] || fail "permission bits not kept"
echo OK
