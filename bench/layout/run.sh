#!/usr/bin/env bash
# Runs the layout benchmark in one go: FM3 ("FM^3 (OGDF)") against graph-tool's sfdp_layout,
# Graphviz's sfdp and igraph's grid Fruchterman-Reingold and Kamada-Kawai, on the standard
# graphs, networkx's small classics, the networks of graph-tool's collection, the co-author
# graphs of TeX Live's tugboat.bib and of the other Beebe bibliographies, and those of
# make-bib.py at 20,000 and 200,000 entries (node mode "Authors", built by `orvel import
# BibTeX`); prints the table and the ratios (also kept in WORK/table.md), then draws the
# co-author graph of tugboat.bib and the grid with FM3 and graph-tool sfdp side by side
# (WORK/tugboat.png, WORK/grid.png).
#
#   bench/layout/run.sh [BUILD_DIR] [ARGS]   BUILD_DIR defaults to ./build; needs the targets
#                                            layout-bench, fm3-layout and orvel built there.
#                                            ARGS go to layout-bench, e.g. --cpu 2,3
#                                            --timeout 900 --rounds 3, or --reuse-peers to run
#                                            FM3 alone against the peers of an earlier run.
# LAYOUT_BENCH_WORK sets the folder for generated files (default BUILD_DIR/layout-bench-work).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
work=${LAYOUT_BENCH_WORK:-$build/layout-bench-work}
mkdir -p "$work/networks"
list="$work/graphs.txt"
/usr/bin/python3 "$here/networks.py" "$work/networks" --orvel "$build/bin/orvel" \
    --cache "$build/corpus" > "$list"
for entries in 20000 200000; do
    bib="$work/bib$entries.bib"
    edges="$work/coauthors$entries.edges"
    [ -s "$bib" ] || python3 "$here/../make-bib.py" "$entries" > "$bib"
    [ -s "$edges" ] || python3 "$here/coauthors.py" "$bib" "$edges" --orvel "$build/bin/orvel"
    echo "co-authors $((entries / 1000))k=$edges" >> "$list"
done
"$build/bin/layout-bench" --work "$work/runs" --graphs "$list" "$@" | tee "$work/table.md"
for graph in tugboat-bib grid-100x100; do
    [ -s "$work/runs/$graph.fm3.pos" ] && [ -s "$work/runs/$graph.gt-sfdp.pos" ] || continue
    /usr/bin/python3 "$here/draw.py" "$work/runs/$graph.edges" "$work/${graph%%-*}.png" \
        "FM3=$work/runs/$graph.fm3.pos" "graph-tool sfdp=$work/runs/$graph.gt-sfdp.pos"
done
