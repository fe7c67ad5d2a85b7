#!/usr/bin/python3
"""Lays out an edge-list file with a peer of FM3 and writes one "x y" line per node; prints the
seconds the layout call itself took ("layout_seconds S"), reading and writing excluded.

    peer_layout.py METHOD EDGES POSITIONS [--seed S]

METHOD is one of
  gt-sfdp   graph-tool's sfdp_layout, default parameters (one OpenMP thread);
  igraph-fr igraph's Fruchterman-Reingold with its grid of cells (layout_fruchterman_reingold,
            grid=True, default iterations);
  igraph-kk igraph's Kamada-Kawai (layout_kamada_kawai, default parameters).
Parallel edges and self-loops are passed on as they are, as FM3 gets them.
"""
import os
import sys
import time
import warnings

# One thread for every library underneath, before any of them starts.
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"


def read_edges(path):
    with open(path) as f:
        n, m = map(int, f.readline().split())
        edges = [tuple(map(int, line.split())) for line in f]
    if len(edges) != m:
        sys.exit(f"peer_layout.py: {path}: {m} edges announced, {len(edges)} found")
    return n, edges


def graph_tool_sfdp(n, edges, seed):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import graph_tool
        import graph_tool.draw
    graph_tool.openmp_set_num_threads(1)
    graph_tool.seed_rng(seed)
    import numpy
    numpy.random.seed(seed)
    g = graph_tool.Graph(directed=False)
    g.add_vertex(n)
    if edges:
        g.add_edge_list(edges)
    start = time.perf_counter()
    pos = graph_tool.draw.sfdp_layout(g)
    took = time.perf_counter() - start
    return pos.get_2d_array([0, 1]).T.tolist(), took


def igraph_layout(n, edges, seed, method):
    import random
    import igraph
    random.seed(seed)
    igraph.set_random_number_generator(random)
    g = igraph.Graph(n=n, edges=edges)
    start = time.perf_counter()
    if method == "igraph-fr":
        layout = g.layout_fruchterman_reingold(grid=True)
    else:
        layout = g.layout_kamada_kawai()
    took = time.perf_counter() - start
    return layout.coords, took


def main():
    args = sys.argv[1:]
    seed = 1
    if len(args) == 5 and args[3] == "--seed":
        seed = int(args[4])
        args = args[:3]
    if len(args) != 3 or args[0] not in ("gt-sfdp", "igraph-fr", "igraph-kk"):
        sys.exit("usage: peer_layout.py gt-sfdp|igraph-fr|igraph-kk EDGES POSITIONS [--seed S]")
    method, source, target = args
    n, edges = read_edges(source)
    if method == "gt-sfdp":
        coords, took = graph_tool_sfdp(n, edges, seed)
    else:
        coords, took = igraph_layout(n, edges, seed, method)
    with open(target, "w") as out:
        out.writelines(f"{x!r} {y!r}\n" for x, y in coords)
    print(f"layout_seconds {took}")


if __name__ == "__main__":
    main()
