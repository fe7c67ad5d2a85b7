#!/usr/bin/env python3
"""Runs `orvel import BibTeX coauthors.bib --communities` in each node mode and reads the files
it writes with the tools users read them with: the property "community" of every node, read by
networkx (GraphML, GEXF, JSON) and igraph (GraphML), and the summary's table.

Usage: check_communities.py ORVEL COAUTHORS_BIB OUTPUT_DIR
"""
import json
import subprocess
import sys
import unittest
from pathlib import Path

import igraph
import networkx as nx

ORVEL, BIB, DIR = sys.argv[1], sys.argv[2], Path(sys.argv[3])
BOTH = "Nodes to import=Authors & Publications"

# The fixture's communities: the larger groups first, equal sizes in the order of their first
# author; Hazel with Gum, with whom Hazel wrote three times, rather than with Alder (once).
EXPECTED = {"Ada Alder": 0, "Ben Birch": 0, "Cleo Cedar": 0, "Dan Dogwood": 0,
            "Eva Elm": 1, "Finn Fir": 1, "Gus Gum": 1, "Hana Hazel": 1, "Lars Larch": 2}


def orvel(*args):
    """Runs orvel on the fixture; its standard output."""
    run = subprocess.run([ORVEL, "import", "BibTeX", BIB, "--no-layout", *args],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise AssertionError(f"orvel {args} failed ({run.returncode}): {run.stderr}")
    return run.stdout


def written(name, *args):
    """Runs orvel writing DIR/name; the summary and the path."""
    path = DIR / name
    return orvel(*args, "--communities", "-o", str(path)), path


def filled(graph):
    """`graph` with the declared defaults given to each node that has no value of its own, as a
    networkx user fills them in: networkx keeps them in graph.graph["node_default"]."""
    for _, values in graph.nodes(data=True):
        for name, value in graph.graph.get("node_default", {}).items():
            values.setdefault(name, value)
    return graph


def by_name(graph):
    """The community of each author node of a networkx graph, by name."""
    return {d["name"]: d["community"] for _, d in graph.nodes(data=True) if d.get("name")}


class Communities(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DIR.mkdir(parents=True, exist_ok=True)

    def test_every_reader_gets_each_authors_community(self):
        summary, graphml = written("authors.graphml")
        self.assertIn("Largest communities (3 in all, 2 with more than one author):\n"
                      "  community  size  most connected authors\n"
                      "  0          4     Ada Alder, Ben Birch, Cleo Cedar\n"
                      "  1          4     Gus Gum, Eva Elm, Finn Fir\n"
                      "  2          1     Lars Larch\n", summary)
        written("authors.gexf")
        written("authors.json")
        readers = {"graphml": nx.read_graphml(graphml),
                   "gexf": nx.read_gexf(DIR / "authors.gexf"),
                   "json": nx.node_link_graph(json.loads((DIR / "authors.json").read_text()))}
        readers = {name: filled(graph) for name, graph in readers.items()}
        for name, graph in readers.items():
            with self.subTest(name):
                self.assertEqual(by_name(graph), EXPECTED)
        g = igraph.Graph.Read_GraphML(str(graphml))
        self.assertEqual(dict(zip(g.vs["name"], map(int, g.vs["community"]))), EXPECTED)

    def test_the_same_file_gives_the_same_communities_on_every_run(self):
        _, first = written("first.graphml")
        _, second = written("second.graphml")
        self.assertEqual(first.read_bytes(), second.read_bytes())

    def test_they_are_as_good_as_igraphs_own_by_its_measure(self):
        _, merged = written("merged.graphml", "--merge-edges")
        g = igraph.Graph.Read_GraphML(str(merged))
        ours = g.modularity([int(c) for c in g.vs["community"]], weights="weight")
        louvain = g.community_multilevel(weights="weight").modularity
        self.assertGreaterEqual(ours, louvain - 1e-9)

    def test_the_resolution_changes_their_sizes(self):
        _, path = written("coarse.graphml", "--resolution", "0.05")
        self.assertEqual(set(by_name(filled(nx.read_graphml(path))).values()), {0, 1})

    def test_with_publications_authors_keep_their_communities(self):
        summary, path = written("both.graphml", "--set", BOTH)
        self.assertIn("  community  size  publications  most connected authors\n"
                      "  0          4     6             Ada Alder, Dan Dogwood, Ben Birch\n",
                      summary)
        graph = filled(nx.read_graphml(path))
        self.assertEqual(by_name(graph), EXPECTED)
        # Each publication joins the community of most of its authors.
        for node, data in graph.nodes(data=True):
            if data.get("key"):
                authors = [graph.nodes[a]["community"] for a in graph.predecessors(node)]
                with self.subTest(data["key"]):
                    self.assertEqual(data["community"], max(sorted(set(authors)),
                                                            key=authors.count))

    def test_publications_without_edges_are_one_each(self):
        summary, path = written("publications.graphml", "--set", "Nodes to import=Publications")
        self.assertIn("\nCommunities: 13, one node each: no edges join them\n", summary)
        values = [d["community"] for _, d in filled(nx.read_graphml(path)).nodes(data=True)]
        self.assertEqual(sorted(values), list(range(13)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
