#!/bin/bash
# dspacket export/import: packet -> SQLite -> packet and packet -> CSV ->
# packet give the same `show` output; keys, indexes and nested tables reach
# SQLite; what a target cannot hold is refused; a bad value in the input is
# one message naming row, column and value, exit status 2, nothing written.
# Arguments: build directory, source directory.
set -u
tool="$1/tools/dspacket"
data="$2/tests/tools/data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v sqlite3 > /dev/null || fail "the sqlite3 shell is not installed"

all_fields='i8:int8,i16:int16,i32:int32:required,i64:int64,u8:uint8,u16:uint16,u32:uint32,u64:uint64,b:bool,b1:bool8,b4:bool32,f:float,fe:floatieee,sg:single,bcd:bcd(16,2),fbcd:fmtbcd(8,3),d:date,t:time,ts:timestamp,dt:datetime,dto:datetimeoffset,s:string(10),long:string(300),w:unicode(20),vb:varbytes(8),by:bytes(4),blob:blob(Binary),memo:blob(Text)'

# --- round trips ---
# SQLite reads a REAL -0.0 back as 0.0 (refused below), so its copy has 0.0.
sed 's/ -0.0,/ 0.0,/' "$data/all_types.json" > "$tmp/all_types.json"
cp "$data/keyed.json" "$tmp/keyed.json"
for name in all_types keyed; do
    "$tool" make "$tmp/$name.json" "$tmp/$name.pkt" || fail "$name: make"
    "$tool" show "$tmp/$name.pkt" > "$tmp/$name.show" || fail "$name: show"
    "$tool" export "$tmp/$name.pkt" "$tmp/$name.db" --sqlite --table t || fail "$name: export SQLite"
    "$tool" import "$tmp/$name.db" "$tmp/$name.back.pkt" --from-sqlite t || fail "$name: import SQLite"
    "$tool" show "$tmp/$name.back.pkt" | diff -u "$tmp/$name.show" - || fail "$name: SQLite round trip differs"
done
"$tool" make "$data/all_types.json" "$tmp/all.pkt" || fail "make all types"
"$tool" show "$tmp/all.pkt" > "$tmp/all.show" || fail "show all types"
grep -q -- '-0.0,' "$tmp/all.show" || fail "the fixture has no -0.0"
"$tool" export "$tmp/all.pkt" "$tmp/all.csv" --csv || fail "export CSV"
"$tool" import "$tmp/all.csv" "$tmp/all.csv.pkt" --from-csv --fields "$all_fields" || fail "import CSV"
"$tool" show "$tmp/all.csv.pkt" | diff -u "$tmp/all.show" - || fail "CSV round trip differs"
"$tool" export "$tmp/all.pkt" - --csv | cmp -s - "$tmp/all.csv" || fail "CSV to standard output differs"
# An XML packet exports as its binary form does.
"$tool" convert "$tmp/keyed.pkt" "$tmp/keyed.xml" --xml || fail "keyed to XML"
"$tool" export "$tmp/keyed.xml" "$tmp/keyed.csv" --csv || fail "export CSV from XML"

# The program's own empty table: CSV header and field list give its packet byte for byte.
printf 'codigo,nome\r\n' > "$tmp/empty.csv"
"$tool" import "$tmp/empty.csv" "$tmp/empty.pkt" --from-csv --fields 'codigo:int32,nome:string(50)' || fail "import header only"
cmp -s "$2/tests/engine/data/main_form.pkt" "$tmp/empty.pkt" || fail "header-only CSV is not the main form's packet"

# --- what the files hold ---
printf 'codigo,nome\r\n1,Maria\r\n2,João\r\n3,\r\n' | cmp -s - "$tmp/keyed.csv" || fail "keyed CSV: $(cat -A "$tmp/keyed.csv")"
grep -qF ',"José, ""Zé""","a longer text, with a line' "$tmp/all.csv" || fail "CSV quoting"
grep -q '^break",' "$tmp/all.csv" || fail "CSV line break inside quotes"
grep -q '^,,2,,,,,,,,,,,,,,,,,,,,,,,,,'"$(printf '\r')"'$' "$tmp/all.csv" || fail "CSV nulls are empty fields"
grep -qF ',""," spaced ","",' "$tmp/all.csv" || fail "CSV empty text is quoted"
[ "$(sqlite3 "$tmp/all_types.db" "SELECT typeof(i64), typeof(f), typeof(bcd), typeof(d), typeof(blob), hex(by) FROM t WHERE i32 = 1")" = \
  "integer|real|text|text|blob|DEADBEEF" ] || fail "SQLite storage classes"
[ "$(sqlite3 "$tmp/all_types.db" "SELECT bcd, s FROM t WHERE i32 = 3")" = "0.00|" ] || fail "SQLite exact decimals"
sqlite3 "$tmp/all_types.db" .schema | grep -q '"i32" INT32 NOT NULL' || fail "NOT NULL from a required field"
sqlite3 "$tmp/keyed.db" .schema | grep -q 'PRIMARY KEY ("codigo")' || fail "primary key"
sqlite3 "$tmp/keyed.db" .schema | grep -q 'CREATE INDEX "t_default_order" ON "t" ("codigo")' || fail "default order index"
sqlite3 "$tmp/keyed.db" "INSERT INTO t VALUES (1, 'x')" 2> /dev/null && fail "primary key not enforced"
"$tool" export "$tmp/keyed.pkt" - --jsonl > "$tmp/keyed.jsonl" || fail "export JSON lines"
printf '{"codigo":1,"nome":"Maria"}\n{"codigo":2,"nome":"João"}\n{"codigo":3,"nome":null}\n' |
    cmp -s - "$tmp/keyed.jsonl" || fail "JSON lines: $(cat "$tmp/keyed.jsonl")"

# Nested tables: child tables with a foreign key to the parent row; CSV only flattened.
"$tool" make "$data/nested.json" "$tmp/nested.pkt" || fail "make nested"
"$tool" export "$tmp/nested.pkt" "$tmp/nested.db" --sqlite --table m || fail "export nested"
[ "$(sqlite3 "$tmp/nested.db" 'PRAGMA foreign_keys=ON; PRAGMA foreign_key_check;' | wc -l)" = 0 ] || fail "nested foreign keys"
[ "$(sqlite3 "$tmp/nested.db" 'SELECT m.codigo, i.item, i.texto FROM m JOIN m_itens i ON i._parent = m._row ORDER BY i.item')" = \
  "$(printf '1|10|a\n1|11|b,c')" ] || fail "nested rows"
"$tool" export "$tmp/nested.pkt" "$tmp/nested.csv" --csv 2> "$tmp/err" && fail "nested CSV without --flatten"
grep -q "itens is a nested table" "$tmp/err" || fail "nested CSV message: $(cat "$tmp/err")"
[ -e "$tmp/nested.csv" ] && fail "refused CSV left a file"
"$tool" export "$tmp/nested.pkt" "$tmp/nested.csv" --csv --flatten || fail "flattened CSV"
printf 'codigo,itens.item,itens.texto\r\n1,10,a\r\n1,11,"b,c"\r\n2,,\r\n' | cmp -s - "$tmp/nested.csv" ||
    fail "flattened CSV: $(cat -A "$tmp/nested.csv")"
"$tool" export "$tmp/nested.pkt" - --jsonl | head -1 | grep -qF '{"codigo":1,"itens":[{"item":10,"texto":"a"},{"item":11,"texto":"b,c"}]}' ||
    fail "nested JSON lines"

# What SQLite cannot hold is refused, not approximated.
sed 's/9223372036854775807, true/18446744073709551615, true/' "$data/all_types.json" > "$tmp/big.json"
"$tool" make "$tmp/big.json" "$tmp/big.pkt" || fail "make big"
"$tool" export "$tmp/big.pkt" "$tmp/big.db" --sqlite 2> "$tmp/err"
[ $? = 2 ] || fail "uint64 above SQLite's range: exit status"
grep -q "row 1, column u64: the value 18446744073709551615 does not fit SQLite's 64-bit integers" "$tmp/err" || fail "uint64 message: $(cat "$tmp/err")"
[ -e "$tmp/big.db" ] && fail "refused export left a database"
"$tool" export "$tmp/all.pkt" "$tmp/negzero.db" --sqlite 2> "$tmp/err"
[ $? = 2 ] || fail "-0.0: exit status"
grep -q "row 1, column f: SQLite cannot hold the value -0.0" "$tmp/err" || fail "-0.0 message: $(cat "$tmp/err")"
[ -e "$tmp/negzero.db" ] && fail "refused export left a database"

# --- bad input: row, column and value named, exit status 2, nothing written ---
check_bad() { # name, fields, CSV text, expected message
    local name=$1 fields=$2 text=$3 want=$4
    printf "%b" "$text" > "$tmp/bad.csv"
    cp "$tmp/keyed.pkt" "$tmp/old.pkt"
    "$tool" import "$tmp/bad.csv" "$tmp/old.pkt" --from-csv --fields "$fields" > "$tmp/out" 2> "$tmp/err"
    local rc=$?
    [ $rc = 2 ] || fail "$name: exit status $rc ($(cat "$tmp/err"))"
    [ "$(wc -l < "$tmp/err")" = 1 ] || fail "$name: not one line on stderr: $(cat "$tmp/err")"
    grep -qF -- "$want" "$tmp/err" || fail "$name: got '$(cat "$tmp/err")'"
    cmp -s "$tmp/keyed.pkt" "$tmp/old.pkt" || fail "$name: the old packet changed"
    ls "$tmp" | grep -q 'tmp[0-9]' && fail "$name: a temporary file was left"
}
cf='codigo:int32,nome:string(5)'
check_bad "not a number" "$cf" 'codigo,nome\n1,Ana\nx1,Rui\n' 'row 2, column codigo, value "x1": not an integer'
check_bad "too long" "$cf" 'codigo,nome\n1,Mariana\n' 'row 1, column nome, value "Mariana": longer than 5 characters'
check_bad "out of range" "$cf" 'codigo,nome\n2147483648,A\n' 'row 1, column codigo, value "2147483648": out of range for int32'
check_bad "bad date" 'codigo:int32,d:date' 'codigo,d\n1,2022-02-30\n' 'row 1, column d, value "2022-02-30": not a date'
check_bad "code page" "$cf" 'codigo,nome\n1,😀\n' 'row 1, column nome, value "😀": has characters the table'"'"'s code page cannot hold'
check_bad "required" 'codigo:int32:required,nome:string(5)' 'codigo,nome\n,A\n' 'row 1, column codigo: no value for a required column'
check_bad "bad decimal" 'codigo:int32,v:bcd(4,2)' 'codigo,v\n1,123.5\n' 'row 1, column v, value "123.5": not a decimal number that fits bcd(4,2)'
check_bad "header" "$cf" 'id,nome\n1,A\n' 'the header line is "id,nome", --fields names "codigo,nome"'
check_bad "count" "$cf" 'codigo,nome\n1,A,extra\n' 'row 1 has 3 values, --fields names 2'
check_bad "quotes" "$cf" 'codigo,nome\n1,"A\n' 'not CSV after row'

sqlite3 "$tmp/foreign.db" "CREATE TABLE pessoas (id INTEGER PRIMARY KEY, nome TEXT, nascido DATE); INSERT INTO pessoas VALUES (1, 'Ana', '1990-05-01'), (2, 'Rui', 'ontem');"
cp "$tmp/keyed.pkt" "$tmp/old.pkt"
"$tool" import "$tmp/foreign.db" "$tmp/old.pkt" --from-sqlite pessoas 2> "$tmp/err"
[ $? = 2 ] || fail "SQLite bad date: exit status"
grep -qF 'row 2, column nascido, value "ontem": not a date' "$tmp/err" || fail "SQLite bad date message: $(cat "$tmp/err")"
cmp -s "$tmp/keyed.pkt" "$tmp/old.pkt" || fail "SQLite bad date: the old packet changed"
sqlite3 "$tmp/foreign.db" "DELETE FROM pessoas WHERE id = 2"
"$tool" import "$tmp/foreign.db" "$tmp/p.pkt" --from-sqlite pessoas || fail "import a foreign table"
"$tool" show "$tmp/p.pkt" | grep -qF '"WIDTH", "type": "0x00020002", "value": 3' 2>/dev/null ||
    "$tool" show "$tmp/p.pkt" | tr -d ' \n' | grep -qF '"name":"WIDTH","type":"0x00020002","value":3}' || fail "width from the longest value"
"$tool" import "$tmp/foreign.db" "$tmp/p50.pkt" --from-sqlite pessoas --width nome=50 || fail "import with --width"
"$tool" show "$tmp/p50.pkt" | tr -d ' \n' | grep -qF '"name":"WIDTH","type":"0x00020002","value":50}' || fail "--width"
"$tool" import "$tmp/foreign.db" "$tmp/x.pkt" --from-sqlite nada 2> "$tmp/err"
[ $? = 1 ] && grep -q "has no table nada" "$tmp/err" || fail "missing table"
# Progress goes to standard error only when it is a terminal.
seq 1 100001 | sed 's/$/,x/' | { echo 'codigo,nome'; cat; } > "$tmp/many.csv"
"$tool" import "$tmp/many.csv" "$tmp/many.pkt" --from-csv --fields "$cf" 2> "$tmp/err" || fail "import many rows"
[ -s "$tmp/err" ] && fail "progress written to a non-terminal: $(head -c 200 "$tmp/err")"
echo OK
