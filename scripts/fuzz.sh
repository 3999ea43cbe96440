#!/usr/bin/env bash
# Runs one fuzz target of the "fuzz" build for a while:
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer flags...]
#
# TARGET is sql_run, damaged_file, sql_dump, sql_parser, sql_scanner, xml_dump or text_import.
# The corpus grows in build/fuzz/corpus/TARGET, seeded on the first run from the statements of
# the SQL test scripts, the SQL tour and the examples of the documents; the SQL targets also get
# a dictionary of the dialect's keywords and functions. Findings land in
# build/fuzz/findings/TARGET, and the target runs in build/fuzz/work/TARGET, where the names of
# files that its inputs make are relative to. Build first: cmake --build --preset fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?target}"
seconds="${2:?seconds}"
shift 2
root="$PWD"
build="$root/build/fuzz"
program="$build/bin/fuzz_$target"
[ -x "$program" ] || { echo "no $program: build the fuzz preset first" >&2; exit 1; }
corpus="$build/corpus/$target"
findings="$build/findings/$target"
work="$build/work/$target"
mkdir -p "$corpus" "$findings" "$work"

# The SQL statements of the test scripts, one file each: the records of a .test file run from
# the line after a "statement" or "query" header to a "----" or blank line.
sql_seeds() {
  local out="$1" n=0
  for script in "$root"/tests/sql/scripts/*.test; do
    awk -v out="$out/$(basename "$script" .test)" '
      /^(statement|query)/ { if (body != "") { print body > (out "-" n ".sql"); close(out "-" n ".sql") }
                             n++; body = ""; inside = 1; next }
      /^----/ || /^[ \t]*$/ { if (inside && body != "") { print body > (out "-" n ".sql"); close(out "-" n ".sql") }
                               body = ""; inside = 0; next }
      inside { body = body (body == "" ? "" : "\n") $0 }
      END { if (inside && body != "") print body > (out "-" n ".sql") }' "$script"
    n=$((n + 1))
  done
}

# The statements of the SQL tour (a statement ends at a blank line) and the examples of the
# documents: each ```sql block of docs/sql.md and the README, and each `expression` of
# docs/functions.md's tables, selected.
doc_seeds() {
  local out="$1"
  awk -v out="$out/tour" '
    /^--/ { next }
    /^[ \t]*$/ { if (body != "") { n++; print body > (out "-" n ".sql"); close(out "-" n ".sql") } body = ""; next }
    { body = body (body == "" ? "" : "\n") $0 }
    END { if (body != "") { n++; print body > (out "-" n ".sql") } }' "$root/examples/tour.sql"
  for doc in "$root"/docs/sql.md "$root"/README.md; do
    awk -v out="$out/$(basename "$doc" .md)-example" '
      /^```sql/ { inside = 1; body = ""; next }
      /^```/ && inside { n++; print body > (out "-" n ".sql"); close(out "-" n ".sql"); inside = 0; next }
      inside { body = body (body == "" ? "" : "\n") $0 }' "$doc"
  done
  grep -o '`[a-z_0-9]*([^`]*)` is [^|]*' "$root/docs/functions.md" | sed 's/^`\(.*\)` is .*/SELECT \1/' |
    awk -v out="$out/functions" '{ n++; print > (out "-" n ".sql"); close(out "-" n ".sql") }'
}

# The keywords of the scanner and the names of the built-in functions, as a dictionary.
dictionary="$build/sql.dict"
{
  grep -o '^LITERAL_[a-z_0-9]*="[^"]*"' src/sql/parser/SqlTokenTypes.txt | sed 's/^LITERAL_\([a-z_0-9]*\)=/\1=/'
  grep -o '^| `[a-z_0-9]*(' docs/functions.md | sed 's/^| `\(.*\)($/fn_\1="\1("/' | sort -u
  printf 'op_%s="%s"\n' lp '(' rp ')' comma ',' semi ';' eq '=' ne '<>' le '<=' ge '>=' cat '||' quote "'" star '*'
} >"$dictionary"
flags=()
case "$target" in
  sql_run | sql_parser | sql_scanner)
    [ -n "$(ls -A "$corpus")" ] || { sql_seeds "$corpus"; doc_seeds "$corpus"; }
    flags+=(-dict="$dictionary" -max_len=16384) ;;
  sql_dump)
    if [ -z "$(ls -A "$corpus")" ]; then
      # Whole scripts, each told no encoding (first byte 0), and the dumps the engine writes.
      tmp=$(mktemp -d)
      sql_seeds "$tmp"
      doc_seeds "$tmp"
      for script in "$root"/tests/sql/scripts/*.test; do
        name=$(basename "$script" .test)
        { printf '\0'; for f in "$tmp/$name"-*.sql; do cat "$f"; printf ';\n'; done; } >"$corpus/$name.sql"
      done
      for f in "$tmp"/tour-*.sql "$tmp"/*-example-*.sql "$tmp"/functions-*.sql; do
        { printf '\0'; cat "$f"; printf ';\n'; } >"$corpus/$(basename "$f")"
      done
      rm -rf "$tmp"
      (cd "$work" && KOR_FUZZ_WRITE_SEEDS="$corpus" "$program")
    fi
    flags+=(-dict="$dictionary" -max_len=16384) ;;
  damaged_file)
    # Changes of the volume header, the database header, the segment map and the files table.
    if [ -z "$(ls -A "$corpus")" ]; then
      for offset in 0 4 8 12 16 1024 1030 1034 4096 4104 4352 4376; do
        printf "\\x$(printf %02x $((offset & 255)))\\x$(printf %02x $((offset >> 8 & 255)))\\x00\\xff" \
          >"$corpus/change-$offset"
      done
    fi
    # Damage is a few bytes at fixed places: keep the inputs short, and let them be of any length
    # from the start (libFuzzer's default grows the length slowly, one byte at a time).
    flags+=(-max_len=256 -len_control=0) ;;
  xml_dump)
    # The dumps of a small database that the target writes, one of each load.
    [ -n "$(ls -A "$corpus")" ] || (cd "$work" && KOR_FUZZ_SEEDS="$corpus" "$program" -runs=0 "$corpus")
    flags+=(-max_len=16384) ;;
  text_import)
    # A few delimited texts, each after the byte that picks the options of the read.
    if [ -z "$(ls -A "$corpus")" ]; then
      printf '\0a\tb\tc\n1\t2\t3\n\t\t\n' >"$corpus/tabs"
      printf '\1name,qty\nbolt,12\n"nut, hex",7\n' >"$corpus/commas"
      printf '\3"x""y";2026-12-29;3.5\r;;\r' >"$corpus/semicolons"
    fi
    flags+=(-max_len=4096) ;;
  *) echo "unknown target $target" >&2; exit 1 ;;
esac

cd "$work"
"$program" "${flags[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus"
