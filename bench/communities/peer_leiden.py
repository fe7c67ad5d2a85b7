#!/usr/bin/env python3
"""The peer of the communities benchmark: python-igraph's own Leiden with the modularity
objective on the same edge list, parallel edges summed into weights and self-loops dropped, as
the core does. Prints the seconds of community_leiden alone (the graph built beforehand), the
number of communities and the modularity on one line.

    peer_leiden.py EDGES [RESOLUTION]
"""
import sys
import time

import igraph

with open(sys.argv[1]) as f:
    n, _ = map(int, f.readline().split())
    edges = [tuple(map(int, line.split())) for line in f]
resolution = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
g = igraph.Graph(n=n, edges=edges, directed=False)
g.es["weight"] = 1.0
g.simplify(multiple=True, loops=True, combine_edges="sum")
igraph.set_random_number_generator(__import__("random").Random(1))
start = time.perf_counter()
# Two iterations, python-igraph's default.
parts = g.community_leiden(objective_function="modularity", weights="weight",
                           resolution_parameter=resolution, n_iterations=2)
seconds = time.perf_counter() - start
print(f"{seconds:.3f} {len(parts)} {g.modularity(parts.membership, weights='weight', resolution=resolution):.4f}")
