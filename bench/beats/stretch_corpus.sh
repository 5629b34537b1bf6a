#!/usr/bin/env bash
# A second look at the corpus at other tempi: every song time-stretched by FACTOR (sox "tempo",
# pitch kept), its known tempo multiplied by FACTOR. Beat k then lies at k × 60 / new tempo.
# Usage: bench/beats/stretch_corpus.sh CORPUS_DIR OUT_DIR FACTOR
set -euo pipefail
src="$1" out="$2" factor="$3"
mkdir -p "$out"
: > "$out/corpus.tsv"
while IFS=$'\t' read -r name tempo source; do
  sox "$src/$name.wav" "$out/$name.wav" tempo -m "$factor"
  printf '%s\t%s\t%s\n' "$name" "$(python3 -c "print(round($tempo * $factor, 4))")" "$source" >> "$out/corpus.tsv"
done < "$src/corpus.tsv"
echo "$(wc -l < "$out/corpus.tsv") songs in $out"
