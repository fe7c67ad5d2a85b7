#!/bin/sh
# Runs the layout benchmark in one go: FM3 ("FM^3 (OGDF)") and Graphviz's sfdp on the standard
# graphs and on the co-author graphs of make-bib.py at 20,000 and 200,000 entries (node mode
# "Authors", built by `orvel import BibTeX` when the build has the orvel command), and prints
# the table (also kept in WORK/table.md).
#
#   bench/layout/run.sh [BUILD_DIR]      BUILD_DIR defaults to ./build; needs the targets
#                                        layout-bench, fm3-layout and orvel built there.
# LAYOUT_BENCH_WORK sets the folder for generated files (default BUILD_DIR/layout-bench-work).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${LAYOUT_BENCH_WORK:-$build/layout-bench-work}
mkdir -p "$work"
for entries in 20000 200000; do
    bib="$work/bib$entries.bib"
    [ -s "$bib" ] || python3 "$here/../make-bib.py" "$entries" > "$bib"
    if [ -x "$build/bin/orvel" ]; then
        python3 "$here/coauthors.py" "$bib" "$work/coauthors$entries.edges" --orvel "$build/bin/orvel"
    else
        python3 "$here/coauthors.py" "$bib" "$work/coauthors$entries.edges"
    fi
done
"$build/bin/layout-bench" --work "$work" \
    --graph "co-authors 20k"="$work/coauthors20000.edges" \
    --graph "co-authors 200k"="$work/coauthors200000.edges" | tee "$work/table.md"
