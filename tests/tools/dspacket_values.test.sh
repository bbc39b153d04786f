#!/bin/bash
# dspacket export and import keep values exact or refuse them: a refused
# value is one message naming row, column and value, exit status 2, and
# nothing written. Also: CSV records and blank lines, input that is not a
# packet file, names a level holds twice, the output file (a symbolic link,
# a failed or interrupted write) and progress on a terminal.
# Arguments: build directory, source directory.
set -u
tool="$(cd "$1" && pwd)/tools/dspacket"
data="$2/tests/tools/data"
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Byte offset of a byte sequence ("f8 3f") in a file, and a write of bytes there.
offset_of() {
    od -An -v -tx1 "$1" | tr -s ' \n' '\n\n' | grep -v '^$' |
        awk -v pat="$2" 'BEGIN { n = split(pat, p, " ") } { b[NR - 1] = $1 }
            END { for (i = 0; i + n <= NR; i++) { ok = 1; for (k = 1; k <= n; k++) if (b[i + k - 1] != p[k]) { ok = 0; break }
                  if (ok) { print i; exit } } }'
}
put_bytes() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# A command that must fail: status, one message, the old output kept, no temporary file.
refused() { # name, expected status, message, output file, command...
    local name=$1 status=$2 want=$3 out=$4
    shift 4
    printf 'old' > "$out"
    "$@" > /dev/null 2> "$tmp/err"
    local rc=$?
    [ $rc = "$status" ] || fail "$name: exit status $rc ($(cat "$tmp/err"))"
    [ "$(wc -l < "$tmp/err")" = 1 ] || fail "$name: not one line on stderr: $(cat "$tmp/err")"
    grep -qF -- "$want" "$tmp/err" || fail "$name: got '$(cat "$tmp/err")'"
    [ "$(cat "$out")" = old ] || fail "$name: the old file changed"
    ls -a "$tmp" | grep -q '\.tmp[0-9]' && fail "$name: a temporary file was left"
    return 0
}

# --- export: what has no exact form outside the packet is refused in every format ---
printf '{"fields": [{"name": "id", "packet_type": "0x00010004", "attrs": []}, {"name": "f", "packet_type": "0x00040008", "attrs": []}], "table_attrs": [], "status": [0, 0], "rows": [[1, 1.5], [2, 2.5]]}' > "$tmp/fl.json"
"$tool" make "$tmp/fl.json" "$tmp/nan.pkt" || fail "make floats"
cp "$tmp/nan.pkt" "$tmp/inf.pkt"
put_bytes "$tmp/nan.pkt" "$(offset_of "$tmp/nan.pkt" '00 00 00 00 00 00 f8 3f')" '\x00\x00\x00\x00\x00\x00\xf8\x7f'
put_bytes "$tmp/inf.pkt" "$(offset_of "$tmp/inf.pkt" '00 00 00 00 00 00 04 40')" '\x00\x00\x00\x00\x00\x00\xf0\x7f'
printf '{"fields": [{"name": "w", "packet_type": "0x004A0001", "attrs": [{"name": "WIDTH", "type": "0x00020002", "value": 20}]}], "table_attrs": [], "status": [0], "rows": [["QZ"]]}' > "$tmp/sur.json"
"$tool" make "$tmp/sur.json" "$tmp/sur.pkt" || fail "make unicode"
put_bytes "$tmp/sur.pkt" "$(offset_of "$tmp/sur.pkt" '51 00 5a 00')" '\x00\xd8'
sed 's/"rows": \[\[1, {"status": \[0, 0\], "rows": \[\[10, "a"\], \[11, "b,c"\]\]}\]/"rows": [[1, {"unchanged": true}]/' \
    "$data/nested.json" > "$tmp/unchanged.json"
grep -q unchanged "$tmp/unchanged.json" || fail "the unchanged fixture"
"$tool" make "$tmp/unchanged.json" "$tmp/unchanged.pkt" || fail "make unchanged"
for format in csv jsonl sqlite; do
    extra=
    [ $format = csv ] && extra=--flatten
    refused "NaN $format" 2 "row 1, column f, value NaN: not a finite number, which cannot be exported" "$tmp/out" \
        "$tool" export "$tmp/nan.pkt" "$tmp/out" --$format
    refused "Inf $format" 2 "row 2, column f, value inf: not a finite number, which cannot be exported" "$tmp/out" \
        "$tool" export "$tmp/inf.pkt" "$tmp/out" --$format
    refused "surrogate $format" 2 "row 1, column w, value " "$tmp/out" "$tool" export "$tmp/sur.pkt" "$tmp/out" --$format
    grep -qF "UTF-16 text with an unpaired surrogate" "$tmp/err" || fail "surrogate $format: $(cat "$tmp/err")"
    refused "unchanged $format" 2 "row 1, column itens: an unchanged value of a delta packet cannot be exported" \
        "$tmp/out" "$tool" export "$tmp/unchanged.pkt" "$tmp/out" --$format $extra
done

# --- import: values checked, never rounded, cut or replaced ---
check_bad() { # name, fields, CSV text, expected message
    printf "%b" "$3" > "$tmp/bad.csv"
    refused "$1" 2 "$4" "$tmp/old.pkt" "$tool" import "$tmp/bad.csv" "$tmp/old.pkt" --from-csv --fields "$2"
}
check_bad "single overflow" 'id:int32,sg:single' 'id,sg\n1,1e300\n' 'row 1, column sg, value "1e300": out of range for single'
check_bad "single underflow" 'id:int32,sg:single' 'id,sg\n1,0.5\n2,1e-50\n' 'row 2, column sg, value "1e-50": out of range for single'
check_bad "float overflow" 'id:int32,f:float' 'id,f\n1,1e400\n' 'row 1, column f, value "1e400": out of range for float'
check_bad "decimals" 'id:int32,v:bcd(16,2)' 'id,v\n1,1.005\n' 'row 1, column v, value "1.005": more than 2 decimals for bcd(16,2)'
ts='d:datetime'
check_bad "half a second" "$ts" 'd\n2020-01-01T00:00:00.5000\n' 'value "2020-01-01T00:00:00.5000": not a timestamp'
check_bad "short fields" "$ts" 'd\n2020-1-1T1:2:3.4\n' 'value "2020-1-1T1:2:3.4": not a timestamp'
check_bad "leading blank" "$ts" 'd\n" 2020-01-01T00:00:00.000"\n' 'value " 2020-01-01T00:00:00.000": not a timestamp'
check_bad "sign" "$ts" 'd\n+2020-01-01T00:00:00.000\n' 'value "+2020-01-01T00:00:00.000": not a timestamp'
check_bad "offset sign" 'd:datetimeoffset' 'd\n2020-01-01T00:00:00.000-00:30\n' 'an offset between -01:00 and 00:00, which a packet cannot hold'
check_bad "offset range" 'd:datetimeoffset' 'd\n2020-01-01T00:00:00.000+14:30\n' 'an offset beyond 14:00'
check_bad "not UTF-8 (unicode)" 'codigo:int32,nome:unicode(20)' 'codigo,nome\n1,Jo\xe3o\n' 'row 1, column nome, value "Jo\xE3o": not UTF-8 text (byte 0xE3 at 3)'
check_bad "not UTF-8 (8-bit)" 'codigo:int32,nome:string(10)' 'codigo,nome\n1,Jo\xe3o\n' 'row 1, column nome, value "Jo\xE3o": not UTF-8 text (byte 0xE3 at 3)'
check_bad "memo hex" 'memo:blob(Text)' 'memo\ntexto\n' 'row 1, column memo, value "texto": not hexadecimal bytes (as show prints them'
check_bad "blank line" 'codigo:int32,nome:string(5)' 'codigo,nome\r\n1,a\r\n\r\n2,b\r\n' 'row 2 is empty'
check_bad "quoted header" 'codigo:int32,nome:string(5)' '"codigo,nome"\r\n1,a\r\n' 'the header line is ""codigo,nome"", --fields names "codigo,nome"'

# Exact values that read back the same: a fraction of a second, SQLite's own
# timestamp text, an offset, trailing zeros of a decimal, trimmed --fields.
printf 'd,o,v\r\n2020-01-01T00:00:00.5,2020-01-01 00:00:00-03:30,1.500\r\n2024-01-01 12:00:00,2020-01-01T00:00:00.000-00:00,2\r\n' > "$tmp/ok.csv"
"$tool" import "$tmp/ok.csv" "$tmp/ok.pkt" --from-csv --fields ' d : datetime , o:datetimeoffset, v:bcd(16,2)' || fail "exact values"
"$tool" show "$tmp/ok.pkt" | tr -d ' \n' |
    grep -qF '"rows":[["2020-01-01T00:00:00.500","2020-01-01T00:00:00.000-03:30","1.50"],["2024-01-01T12:00:00.000","2020-01-01T00:00:00.000+00:00","2.00"]]' ||
    fail "exact values: $("$tool" show "$tmp/ok.pkt" | tr -d ' \n')"

# --- CSV records: a one-column null is an empty line and reads back; blank lines at the end are no rows ---
printf '{"fields": [{"name": "nome", "packet_type": "0x00490001", "attrs": [{"name": "WIDTH", "type": "0x00020002", "value": 10}]}], "table_attrs": [], "status": [0, 0, 0], "rows": [["a"], [null], ["b"]]}' > "$tmp/one.json"
"$tool" make "$tmp/one.json" "$tmp/one.pkt" || fail "make one column"
"$tool" export "$tmp/one.pkt" "$tmp/one.csv" --csv || fail "export one column"
"$tool" import "$tmp/one.csv" "$tmp/one.back.pkt" --from-csv --fields 'nome:string(10)' || fail "import one column"
diff <("$tool" show "$tmp/one.pkt") <("$tool" show "$tmp/one.back.pkt") || fail "one-column round trip"
printf 'codigo,nome\r\n1,a\r\n2,b\r\n\r\n\r\n' > "$tmp/tail.csv"
"$tool" import "$tmp/tail.csv" "$tmp/tail.pkt" --from-csv --fields 'codigo:int32,nome:string(5)' || fail "blank lines at the end"
[ "$("$tool" show "$tmp/tail.pkt" | tr -d ' \n' | grep -o '"visible":\[[0-9,]*\]')" = '"visible":[0,1]' ] || fail "rows of tail.csv"

# --- the default order: the rows a cursor shows (as show lists them), in its order ---
lines=('{"codigo":1,"nome":"a"}' '{"codigo":2,"nome":"b"}' '{"codigo":2,"nome":"B"}' '{"codigo":3,"nome":"new"}')
by_name='[{"name": "DEFAULT_ORDER", "type": "0x00820002", "value": [32770]}]'
log='[{"name": "CHANGE_LOG", "type": "0x00820004", "value": [4, 0, 4, 3, 2, 8]}]'
for case in "[2, 0, 4, 1]|[]" "[32, 0, 0, 0]|[]" "[0, 1, 8, 4]|[]" "[0, 1, 8, 4]|$log" "[0, 0, 0, 0]|$by_name" \
    "[0, 1, 8, 4]|$by_name"; do
    sed "s/\"status\": \[0, 1, 8, 4\]/\"status\": ${case%%|*}/; s/\"table_attrs\": \[.*\],/\"table_attrs\": ${case#*|},/" \
        "$data/change_log.json" > "$tmp/order.json"
    "$tool" make "$tmp/order.json" "$tmp/order.pkt" || fail "make order $case"
    want=
    for i in $("$tool" show "$tmp/order.pkt" | tr -d ' \n' | grep -o '"visible":\[[0-9,]*\]' | tr -dc '0-9,' | tr ',' ' '); do
        want+="${lines[$i]} "
    done
    [ -n "$want" ] && [ "$("$tool" export "$tmp/order.pkt" - --jsonl | tr '\n' ' ')" = "$want" ] ||
        fail "order $case: $("$tool" export "$tmp/order.pkt" - --jsonl | tr '\n' ' ') (show: $want)"
done

# --- names and nested tables ---
"$tool" make "$data/two_nested.json" "$tmp/two.pkt" || fail "make two nested"
printf 'codigo,fones.fone,emails.email\r\n1,111,\r\n1,222,\r\n1,,a\r\n1,,b\r\n1,,c\r\n2,,\r\n' |
    cmp -s - <("$tool" export "$tmp/two.pkt" - --csv --flatten) || fail "flattened siblings: $("$tool" export "$tmp/two.pkt" - --csv --flatten)"
printf 'a,A,a_1\r\n1,2,3\r\n' > "$tmp/dup.csv"
"$tool" import "$tmp/dup.csv" "$tmp/dup.pkt" --from-csv --fields 'a:int32,A:int32,a_1:int32' || fail "import repeated names"
[ "$("$tool" export "$tmp/dup.pkt" - --jsonl)" = '{"a":1,"A_1":2,"a_1_1":3}' ] || fail "JSON lines names: $("$tool" export "$tmp/dup.pkt" - --jsonl)"
[ "$("$tool" export "$tmp/dup.pkt" - --csv | head -1)" = "$(printf 'a,A_1,a_1_1\r')" ] || fail "CSV header names"
"$tool" export "$tmp/dup.pkt" "$tmp/dup.db" --sqlite --table t || fail "SQLite repeated names"

# --- input and output files ---
for cmd in "show $tmp" "export $tmp $tmp/x.csv --csv" "import $tmp $tmp/x.pkt --from-csv --fields a:int32" \
    "import $tmp $tmp/x.pkt --from-sqlite t" "convert $tmp $tmp/x.pkt" "make $tmp $tmp/x.pkt"; do
    $tool $cmd > /dev/null 2> "$tmp/err"
    [ $? = 1 ] || fail "$cmd: exit status"
    grep -qF "$tmp: cannot read (Is a directory)" "$tmp/err" || fail "$cmd: $(cat "$tmp/err")"
done
for cmd in "export $tmp/one.pkt - --sqlite" "convert $tmp/one.pkt -" "make $tmp/one.json -" \
    "import $tmp/one.csv - --from-csv --fields nome:string(10)"; do
    (cd "$tmp" && $tool $cmd > /dev/null 2> "$tmp/err")
    [ $? = 1 ] || fail "$cmd: exit status"
    grep -qF "OUT - (standard output) serves only export --csv and --jsonl" "$tmp/err" || fail "$cmd: $(cat "$tmp/err")"
    [ -e "$tmp/-" ] && fail "$cmd wrote a file named -"
done
# A symbolic link: the file it points to is written, the link stays.
"$tool" make "$data/keyed.json" "$tmp/real.pkt" || fail "make keyed"
ln -s real.pkt "$tmp/link.pkt"
"$tool" convert "$tmp/one.pkt" "$tmp/link.pkt" --binary || fail "convert onto a link"
[ -L "$tmp/link.pkt" ] || fail "the link was replaced"
cmp -s "$tmp/one.pkt" "$tmp/real.pkt" || fail "the link's file was not written"
# A failed write names the file and the reason.
printf 'codigo,nome\r\n' > "$tmp/many.csv"
seq 1 30000 | sed 's/$/,um nome bastante longo para encher o arquivo/' >> "$tmp/many.csv"
"$tool" import "$tmp/many.csv" "$tmp/many.pkt" --from-csv --fields 'codigo:int32,nome:string(50)' || fail "import many"
refused "file too large" 1 "$tmp/out.csv: cannot write (File too large)" "$tmp/out.csv" \
    bash -c "trap '' XFSZ; ulimit -f 64; exec '$tool' export '$tmp/many.pkt' '$tmp/out.csv' --csv"
# An interrupted write leaves the old file and no temporary file.
seq 1 400000 | sed 's/$/,um nome bastante longo para encher o arquivo/' | { echo codigo,nome; cat; } > "$tmp/big.csv"
"$tool" import "$tmp/big.csv" "$tmp/big.pkt" --from-csv --fields 'codigo:int32,nome:string(50)' || fail "import big"
printf 'old' > "$tmp/killed.csv"
"$tool" export "$tmp/big.pkt" "$tmp/killed.csv" --csv &
pid=$!
while [ -d "/proc/$pid" ] && ! ls -a "$tmp" | grep -q 'killed\.csv\.tmp'; do :; done
kill -TERM "$pid" 2> /dev/null
wait "$pid"
pid=
ls -a "$tmp" | grep -q 'killed\.csv\.tmp' && fail "an interrupted export left a temporary file"
[ "$(cat "$tmp/killed.csv")" = old ] || "$tool" export "$tmp/big.pkt" - --csv | cmp -s - "$tmp/killed.csv" ||
    fail "an interrupted export left a part of the file"

# --- make refuses what it would cut ---
printf '{"fields": [{"name": "i8", "packet_type": "0x00010001", "attrs": []}], "table_attrs": [], "status": [0], "rows": [[1000]]}' > "$tmp/mk1.json"
printf '{"fields": [{"name": "s", "packet_type": "0x00490001", "attrs": [{"name": "WIDTH", "type": "0x00020002", "value": 3}]}], "table_attrs": [], "status": [0], "rows": [["abcdefgh"]]}' > "$tmp/mk2.json"
sed 's/\[\[1, "Maria"\], \[2, "João"\]/[[1, "Maria"], [1, "João"]/' "$data/keyed.json" > "$tmp/mk3.json"
refused "make int8" 1 'value "1000": out of range for int8' "$tmp/old.pkt" "$tool" make "$tmp/mk1.json" "$tmp/old.pkt"
refused "make width" 1 'value "abcdefgh": longer than 3 characters' "$tmp/old.pkt" "$tool" make "$tmp/mk2.json" "$tmp/old.pkt"
refused "make key" 1 "the packet built from it does not open: Key violation." "$tmp/old.pkt" "$tool" make "$tmp/mk3.json" "$tmp/old.pkt"

# --- progress on a terminal reaches the end of the work ---
if command -v script > /dev/null; then
    script -qec "'$tool' import '$tmp/big.csv' '$tmp/p.pkt' --from-csv --fields 'codigo:int32,nome:string(50)'" /dev/null |
        tr '\r' '\n' | grep -q 'dspacket: import: 100%' || fail "import progress"
    script -qec "'$tool' export '$tmp/big.pkt' '$tmp/p.csv' --csv" /dev/null | tr '\r' '\n' |
        grep -q 'dspacket: export: 100%' || fail "export progress"
fi
echo OK
