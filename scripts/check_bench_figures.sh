#!/usr/bin/env bash
# The boot benchmark's figures in the docs. Each table of docs/robustness.md
# and bench/README.md that the benchmark makes follows a marker line, and
# `boot_bench --markdown` prints the same marker before the same table.
#   scripts/check_bench_figures.sh [BOOT_BENCH]
#     checks that the docs' configuration-read table is the printed one: the
#     reads are the same on every machine
#   scripts/check_bench_figures.sh --write [BOOT_BENCH]
#     puts every printed table in, the host times (which differ from one
#     machine and run to the next) too
set -euo pipefail
cd "$(dirname "$0")/.."
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
bench=${1:-build/host/boot_bench}
docs=(docs/robustness.md bench/README.md)
reads_marker='<!-- boot_bench --markdown: configuration reads -->'
markers=("$reads_marker" '<!-- boot_bench --markdown: host time -->')

# The lines starting with '|' right after the marker line.
table_after() {
  awk -v marker="$1" 'found && /^\|/ { print; next } found { exit } $0 == marker { found = 1 }'
}

printed=$("$bench" --markdown)

if [ "$write" -eq 1 ]; then
  table=$(mktemp)
  trap 'rm -f "$table"' EXIT
  for marker in "${markers[@]}"; do
    echo "$printed" | table_after "$marker" >"$table"
    for doc in "${docs[@]}"; do
      grep -qxF -- "$marker" "$doc" || continue
      # The marker's old table lines give way to the printed ones.
      awk -v marker="$marker" -v table="$table" '
        skipping && /^\|/ { next }
        { skipping = 0; print }
        $0 == marker { while ((getline line < table) > 0) print line; close(table); skipping = 1 }
      ' "$doc" >"$doc.new"
      mv "$doc.new" "$doc"
    done
  done
  echo "check_bench_figures: wrote the benchmark's tables into ${docs[*]}"
  exit 0
fi

expected=$(echo "$printed" | table_after "$reads_marker")
if [ -z "$expected" ]; then
  echo "check_bench_figures: $bench --markdown printed no configuration-read table" >&2
  exit 1
fi
status=0
for doc in "${docs[@]}"; do
  shown=$(table_after "$reads_marker" <"$doc")
  if [ -z "$shown" ]; then
    echo "check_bench_figures: $doc has no table after \"$reads_marker\"" >&2
    status=1
  elif [ "$shown" != "$expected" ]; then
    echo "check_bench_figures: $doc's configuration reads are not what $bench --markdown prints (scripts/check_bench_figures.sh --write puts them in):" >&2
    diff <(echo "$shown") <(echo "$expected") >&2 || true
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  echo "check_bench_figures: the docs' configuration reads are the benchmark's"
fi
exit "$status"
