#!/usr/bin/env bash
# Fails when a fixture copied into tests/data differs from its original in ../shared, or when a
# 3-4-piece table of ../shared/syzygy is missing from the copy. Without ../shared there is nothing
# to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."

shared=../shared
if [ ! -d "$shared" ]; then
    echo "no $shared beside the repository: the copies in tests/data are not compared"
    exit 0
fi

differing=0
compare() {  # copy, original
    if ! cmp -s "$1" "$2"; then
        echo "tests/data has drifted: $1 differs from $2 (or one of them is missing)"
        differing=$((differing + 1))
    fi
}

for name in perft.epd mates.epd syzygy.tsv syzygy5.tsv openings.epd openings960.epd; do
    compare "tests/data/$name" "$shared/fixtures/$name"
done
for original in "$shared"/syzygy/*; do
    compare "tests/data/syzygy/$(basename "$original")" "$original"
done
for copy in tests/data/syzygy/*; do
    [ -e "$shared/syzygy/$(basename "$copy")" ] || { echo "tests/data has $copy, which $shared/syzygy lacks"; differing=$((differing + 1)); }
done

if [ "$differing" -gt 0 ]; then
    echo "$differing test data files differ from $shared: copy them again"
    exit 1
fi
echo "tests/data matches $shared"
