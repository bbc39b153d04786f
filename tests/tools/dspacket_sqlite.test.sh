#!/bin/bash
# dspacket and SQLite: a key column keeps its nulls; an export onto an
# existing database replaces its own tables only; nested tables come back
# as nested tables; the change log keeps its order; foreign tables keep
# their 64-bit integers and exact numbers; what a packet cannot hold is
# refused (exit status 2, nothing written); clashing names are refused.
# Arguments: build directory, source directory.
set -u
tool="$1/tools/dspacket"
data="$2/tests/tools/data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v sqlite3 > /dev/null || fail "the sqlite3 shell is not installed"
q() { sqlite3 "$@" 2>&1; }
for name in keyed nested null_key change_log two_nested; do
    "$tool" make "$data/$name.json" "$tmp/$name.pkt" || fail "make $name"
done

# A null in a key column stays null: the key column is not SQLite's row id.
"$tool" export "$tmp/null_key.pkt" "$tmp/nk.db" --sqlite --table t || fail "export null key"
[ "$(q "$tmp/nk.db" 'SELECT quote(codigo), nome FROM t ORDER BY rowid')" = "$(printf 'NULL|semcodigo\n5|a')" ] ||
    fail "null key: $(q "$tmp/nk.db" 'SELECT quote(codigo), nome FROM t')"
"$tool" import "$tmp/nk.db" "$tmp/nk.pkt" --from-sqlite t || fail "import null key"
diff <("$tool" show "$tmp/null_key.pkt") <("$tool" show "$tmp/nk.pkt") || fail "null key round trip"

# Nested tables (one or two per row) come back as nested tables.
for name in nested two_nested; do
    "$tool" export "$tmp/$name.pkt" "$tmp/$name.db" --sqlite --table m || fail "export $name"
    "$tool" import "$tmp/$name.db" "$tmp/$name.back.pkt" --from-sqlite m || fail "import $name"
    diff <("$tool" show "$tmp/$name.pkt") <("$tool" show "$tmp/$name.back.pkt") || fail "$name round trip"
done

# Onto an existing database: the export's tables are replaced, the others kept.
"$tool" export "$tmp/keyed.pkt" "$tmp/two.db" --sqlite --table clientes || fail "first export"
"$tool" export "$tmp/nested.pkt" "$tmp/two.db" --sqlite --table itens || fail "second export"
"$tool" export "$tmp/nested.pkt" "$tmp/two.db" --sqlite --table itens || fail "second export again"
[ "$(q "$tmp/two.db" 'SELECT count(*) FROM clientes; SELECT count(*) FROM itens; SELECT count(*) FROM itens_itens')" = \
  "$(printf '3\n2\n2')" ] || fail "tables of one database: $(q "$tmp/two.db" .tables)"
"$tool" export "$tmp/keyed.pkt" "$tmp/two.db" --sqlite --table itens || fail "a flat table over a nested one"
[ "$(q "$tmp/two.db" .tables | tr -s ' \n' ' ')" = "clientes itens " ] || fail "old child table kept: $(q "$tmp/two.db" .tables)"

# The change log: one row per log entry (position, replaced version, kind), the other versions once.
"$tool" export "$tmp/change_log.pkt" "$tmp/log.db" --sqlite --table t --with-log || fail "export with log"
[ "$(q "$tmp/log.db" 'SELECT version, status, row, quote(log_position), quote(previous), quote(change) FROM t_log ORDER BY version')" = \
  "$(printf '1|0|[1,"a"]|NULL|NULL|NULL\n2|1|[2,"b"]|NULL|NULL|NULL\n3|8|[2,"B"]|2|2|8\n4|4|[3,"new"]|1|NULL|4')" ] ||
    fail "change log: $(q "$tmp/log.db" 'SELECT * FROM t_log')"

# Dates and times are declared as text.
sed 's/ -0.0,/ 0.0,/' "$data/all_types.json" > "$tmp/all0.json"
"$tool" make "$tmp/all0.json" "$tmp/all0.pkt" && "$tool" export "$tmp/all0.pkt" "$tmp/all0.db" --sqlite --table t ||
    fail "export all types"
for decl in '"d" DATE TEXT' '"t" TIME TEXT' '"ts" TIMESTAMP TEXT' '"dt" DATETIME TEXT' '"dto" DATETIMEOFFSET TEXT'; do
    q "$tmp/all0.db" .schema | grep -qF "$decl" || fail "declared type $decl: $(q "$tmp/all0.db" .schema)"
done

# Foreign tables: INTEGER is 64-bit, --type overrides a declared type,
# NUMERIC without precision holding whole numbers is int64, an integer a
# float column cannot hold exactly is refused, WITHOUT ROWID tables read.
q "$tmp/f.db" "CREATE TABLE big (id INTEGER PRIMARY KEY, v INT, n NUMERIC); INSERT INTO big VALUES (3000000000, 1, 9007199254740993);
               CREATE TABLE money (id INTEGER, m MONEY); INSERT INTO money VALUES (1, 9007199254740993);
               CREATE TABLE wr (k TEXT PRIMARY KEY, v INT) WITHOUT ROWID; INSERT INTO wr VALUES ('b', 2), ('a', 1);
               CREATE TABLE stamps (s DATETIME); INSERT INTO stamps VALUES ('2024-01-01 12:00:00');" > /dev/null
"$tool" import "$tmp/f.db" "$tmp/big.pkt" --from-sqlite big --type v=int16 || fail "import 64-bit keys"
"$tool" show "$tmp/big.pkt" | tr -d ' \n' | grep -qF '"rows":[[3000000000,1,9007199254740993]]' || fail "64-bit values"
"$tool" show "$tmp/big.pkt" | tr -d ' \n' | grep -qF '"name":"v","type":"fldINT16"' || fail "--type"
"$tool" import "$tmp/f.db" "$tmp/wr.pkt" --from-sqlite wr || fail "WITHOUT ROWID table"
"$tool" show "$tmp/wr.pkt" | tr -d ' \n' | grep -qF '"rows":[["a",1],["b",2]]' || fail "WITHOUT ROWID rows"
"$tool" import "$tmp/f.db" "$tmp/st.pkt" --from-sqlite stamps || fail "SQLite's own timestamp text"
"$tool" show "$tmp/st.pkt" | tr -d ' \n' | grep -qF '"rows":[["2024-01-01T12:00:00.000"]]' || fail "timestamp value"

# Refused with exit status 2 and nothing written: a key value in two rows,
# an integer a float column would round, a required column holding null.
check_refused() { # name, expected status, message, command...
    local name=$1 status=$2 want=$3
    shift 3
    printf 'old' > "$tmp/old"
    "$@" 2> "$tmp/err"
    local rc=$?
    [ $rc = "$status" ] || fail "$name: exit status $rc ($(cat "$tmp/err"))"
    grep -qF -- "$want" "$tmp/err" || fail "$name: got '$(cat "$tmp/err")'"
    [ "$(cat "$tmp/old")" = old ] || fail "$name: the old file changed"
    ls -a "$tmp" | grep -q '\.tmp[0-9]' && fail "$name: a temporary file was left"
    return 0
}
q "$tmp/f.db" "CREATE TABLE nullkeys (k TEXT PRIMARY KEY, v INT); INSERT INTO nullkeys VALUES (NULL, 1), (NULL, 2), ('a', 3);" > /dev/null
check_refused "duplicate key" 2 "key column k: the value NULL stands in 2 rows" \
    "$tool" import "$tmp/f.db" "$tmp/old" --from-sqlite nullkeys
check_refused "inexact float" 2 'row 1, column m, value "9007199254740993": does not convert to a float number exactly' \
    "$tool" import "$tmp/f.db" "$tmp/old" --from-sqlite money
printf '{"fields": [{"name": "codigo", "packet_type": "0x00010004", "flags": 4, "attrs": []}], "table_attrs": [], "status": [0, 0], "rows": [[1], [null]]}' > "$tmp/rq.json"
"$tool" make "$tmp/rq.json" "$tmp/rq.pkt" || fail "make required"
check_refused "required null" 2 "row 2, column codigo: no value for a required column" \
    "$tool" export "$tmp/rq.pkt" "$tmp/old" --sqlite
# Names that SQLite would use twice, a damaged database.
printf '{"fields": [{"name": "codigo", "packet_type": "0x00010004", "attrs": []}, {"name": "log", "packet_type": "0x050E0001", "attrs": [], "fields": [{"name": "x", "packet_type": "0x00010004", "attrs": []}]}], "table_attrs": [], "status": [0], "rows": [[1, {"status": [0], "rows": [[5]]}]]}' > "$tmp/nlog.json"
"$tool" make "$tmp/nlog.json" "$tmp/nlog.pkt" || fail "make nested log"
check_refused "table names" 1 'the SQLite name "t_log" would serve both the nested column log and the change log' \
    "$tool" export "$tmp/nlog.pkt" "$tmp/old" --sqlite --table t --with-log
check_refused "damaged database" 1 "old: cannot read (SQLite: file is not a database)" \
    "$tool" import "$tmp/old" "$tmp/x.pkt" --from-sqlite t
[ -e "$tmp/x.pkt" ] && fail "damaged database: a packet was written"

# A key attribute that lists no columns is left out with a note, not a crash.
printf '{"fields": [{"name": "a", "packet_type": "0x00010004", "attrs": []}], "table_attrs": [{"name": "PRIMARY_KEY", "type": "0x00490002", "value": "abc"}], "status": [0], "rows": [[1]]}' > "$tmp/pa.json"
"$tool" make "$tmp/pa.json" "$tmp/pa.pkt" || fail "make odd key"
"$tool" export "$tmp/pa.pkt" "$tmp/pa.db" --sqlite 2> "$tmp/err" || fail "odd key attribute: $(cat "$tmp/err")"
grep -q "note: the table attribute PRIMARY_KEY does not list columns" "$tmp/err" || fail "odd key note: $(cat "$tmp/err")"
echo OK
