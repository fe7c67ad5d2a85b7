#!/bin/sh
# The communities benchmark: the Leiden core behind "Leiden communities" against
# python-igraph's own community_leiden (modularity, two iterations) on the co-author graph of
# make-bib.py at 200,000 entries, built by `orvel import BibTeX`; runs alternate, and the table
# gives the medians of the times, their ratio and each side's modularity.
#
#   bench/communities/run.sh [BUILD_DIR] [RUNS]   BUILD_DIR defaults to ./build (needs the
#                                                 targets leiden-communities and orvel), RUNS 5
# COMMUNITIES_BENCH_WORK sets the folder for generated files (default BUILD_DIR/communities-work).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
work=${COMMUNITIES_BENCH_WORK:-$build/communities-work}
mkdir -p "$work"
bib="$work/bib200000.bib"
edges="$work/coauthors200000.edges"
[ -s "$bib" ] || python3 "$here/../make-bib.py" 200000 > "$bib"
[ -s "$edges" ] || python3 "$here/../layout/coauthors.py" "$bib" "$edges" --orvel "$build/bin/orvel"
: > "$work/ours" && : > "$work/peer"
i=0
while [ "$i" -lt "$runs" ]; do
    "$build/bin/leiden-communities" "$edges" >> "$work/ours"
    /usr/bin/python3 "$here/peer_leiden.py" "$edges" >> "$work/peer"
    i=$((i + 1))
done
python3 - "$work/ours" "$work/peer" "$edges" <<'PY'
import statistics, sys
def read(path):
    rows = [line.split() for line in open(path)]
    return statistics.median(float(r[0]) for r in rows), rows[-1][1], rows[-1][2]
ours, peer = read(sys.argv[1]), read(sys.argv[2])
n, m = open(sys.argv[3]).readline().split()
print(f"co-authors, 200,000 entries: {int(n):,} nodes, {int(m):,} edges")
print("| what | ours | python-igraph | ours / peer |")
print("| --- | ---: | ---: | ---: |")
print(f"| time (median of {len(open(sys.argv[1]).readlines())}) | {ours[0]:.2f} s | {peer[0]:.2f} s | {ours[0] / peer[0]:.2f} |")
print(f"| communities | {ours[1]} | {peer[1]} | |")
print(f"| modularity | {ours[2]} | {peer[2]} | |")
PY
