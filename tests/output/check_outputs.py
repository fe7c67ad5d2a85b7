#!/usr/bin/env python3
"""Reads the files that write_outputs wrote with the tools users read them with, and checks that
they hold the test graphs: the same nodes, edges and property values.

Usage: check_outputs.py OUTPUT_DIR AUTHOR_PNG

networkx reads the GraphML, GEXF and JSON of each node mode (and of the merged co-author graph),
igraph reads the GraphML, xmllint checks that the SVG pictures are well-formed and rsvg-convert
renders them. Every file must be valid UTF-8. The expected graphs are written out below, as the
C++ side builds them.
"""
import base64
import json
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

import igraph
import networkx as nx

DIR = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
AUTHOR_PNG = Path(sys.argv[2]) if len(sys.argv) > 2 else None

AQUAMARINE, BLACK, BEIGE = "#7fffd4", "#000000", "#f5f5dc"
TEXTURE = ":/bibtex/author.png"
HELENE = "Hélène Lefèvre"
JORG = "Jörg Müller"
ADA = 'Ada <Lovelace> & "Byron"'  # markup characters in a label
FRANCOIS = "François Ch\u0082nier"  # Latin-1 0xE7 and code page 850 0x82, stored as bytes
EQUIPE = "ÉQUIPE"  # a Latin-1 team name
MULLER = "Müller2021"  # a Latin-1 key


def beta(xml):
    """The team name B<tab>ETA<U+0001>: XML 1.0 cannot hold U+0001, so XML files show U+FFFD."""
    return "B\tETA\ufffd" if xml else "B\tETA\x01"


def author(name, x, y, member=False, team=""):
    return {"from KoRVA": member, "KoRVA team": team, "name": name, "viewLabel": name,
            "viewLabelPosition": 2, "viewColor": AQUAMARINE if member else BLACK,
            "viewTexture": TEXTURE, "viewShape": 4, "x": float(x), "y": float(y)}


def authors_graph(xml):
    """Mode 0: nodes by id, edges by id as (source, target, values)."""
    nodes = {0: author(HELENE, 0, 0, True, EQUIPE), 1: author(JORG, 10, 0),
             2: author(ADA, 5, 8, True, beta(xml)), 3: author(FRANCOIS, 15, 8),
             4: author(" Plato", 20, 0)}
    paper = {"key": "Lef2019a", "type": "article", "year": 2019}
    edges = {0: (0, 1, paper), 1: (0, 2, paper), 2: (1, 2, paper),
             3: (0, 1, {"key": MULLER, "type": "inproceedings", "year": 2021}),
             4: (3, 3, {"key": "Self2020", "type": "misc", "year": 0}),
             5: (1, 0, {"key": "Rev2022", "type": "article", "year": 2022})}
    return nodes, edges


def merged_authors_graph(xml):
    """Mode 0 with parallel edges merged: one undirected edge per pair, in first-edge order."""
    nodes, _ = authors_graph(xml)

    def link(weight, keys, types, years):
        return {"weight": weight, "key": keys, "type": types, "year": years}
    edges = {0: (0, 1, link(3, ["Lef2019a", MULLER, "Rev2022"],
                            ["article", "inproceedings", "article"], [2019, 2021, 2022])),
             1: (0, 2, link(1, ["Lef2019a"], ["article"], [2019])),
             2: (1, 2, link(1, ["Lef2019a"], ["article"], [2019])),
             3: (3, 3, link(1, ["Self2020"], ["misc"], [0]))}
    return nodes, edges


def both_graph(xml):
    """Mode 1: publications (ids 0, 1), then authors (ids 2, 3)."""
    def node(key="", type_="", year=0, member=False, positions=(), teams=(), team="",
             authors=(), name="", label="", position=0, color=BLACK, texture="", journal="",
             volume=0, x=0, y=0):
        return {"key": key, "type": type_, "year": year, "from KoRVA": member,
                "KoRVA authors": list(positions), "KoRVA teams": list(teams), "KoRVA team": team,
                "authors": list(authors), "name": name, "viewLabel": label,
                "viewLabelPosition": position, "viewColor": color, "viewTexture": texture,
                "viewShape": 4, "journal": journal, "volume": volume, "x": float(x),
                "y": float(y)}
    nodes = {0: node("Lef2019a", "article", 2019, positions=[0], teams=[EQUIPE],
                     authors=[HELENE, JORG], label="Lef2019a", color=BEIGE,
                     journal='J. Graph <Algorithms> & "Apps"', volume=12, x=0, y=10),
             1: node(MULLER, "inproceedings", 2021, authors=[JORG, "al. et"], label=MULLER,
                     color=BEIGE, x=10, y=10),
             2: node(member=True, team=EQUIPE, name=HELENE, label=HELENE, position=2,
                     color=AQUAMARINE, texture=TEXTURE),
             3: node(name=JORG, label=JORG, position=2, texture=TEXTURE, x=10)}
    edges = {0: (2, 0, {"year": 2019}), 1: (3, 0, {"year": 2019}), 2: (3, 1, {"year": 2021})}
    return nodes, edges


def publications_graph(xml):
    """Mode 2: publications only. List items are JSON text even in XML, so they keep U+0001."""
    def node(key, year, positions=(), teams=(), authors=()):
        return {"key": key, "type": "article", "year": year, "KoRVA authors": list(positions),
                "KoRVA teams": list(teams), "authors": list(authors), "viewLabel": key,
                "viewLabelPosition": 0, "viewColor": BEIGE, "viewTexture": "", "viewShape": 4}
    nodes = {0: node("Lef2019a", 2019, [0, 1], [EQUIPE, beta(False)], [HELENE, JORG]),
             1: node(MULLER, 2021), 2: node("Ada1843", 1843, authors=[ADA])}
    return nodes, {}


CASES = {"authors": authors_graph, "authors-merged": merged_authors_graph, "both": both_graph,
         "publications": publications_graph}


def number_of(element_id):
    """The host id in a GraphML or GEXF element id such as "n3" or "e12"."""
    return int(element_id[1:])


class Checks(unittest.TestCase):
    def assertGraph(self, stem, directed, nodes, edges, expected_by_name, xml):
        """Compares a graph read back (nodes and edges as id -> values, edges as id ->
        (source, target, values)) with the expected one of `stem`."""
        expected_nodes, expected_edges = expected_by_name[stem](xml)
        self.assertEqual(directed, stem != "authors-merged")
        self.assertEqual(nodes, expected_nodes)
        if not directed:  # an undirected reader may give the ends either way round
            edges = {k: (min(s, t), max(s, t), v) for k, (s, t, v) in edges.items()}
            expected_edges = {k: (min(s, t), max(s, t), v)
                              for k, (s, t, v) in expected_edges.items()}
        self.assertEqual(edges, expected_edges)

    @staticmethod
    def decodeLists(values, expected):
        """GraphML and GEXF hold a list as JSON array text."""
        return {k: json.loads(v) if isinstance(expected.get(k), list) else v
                for k, v in values.items()}

    def test_every_file_is_utf8(self):
        files = sorted(DIR.glob("*.*"))
        self.assertTrue(files)
        for path in files:
            if path.suffix != ".png":
                with self.subTest(path.name):
                    path.read_bytes().decode("utf-8")  # raises on invalid UTF-8

    def test_graphml_with_networkx(self):
        for stem in CASES:
            with self.subTest(stem):
                g = nx.read_graphml(DIR / f"{stem}.graphml")
                expected_nodes, expected_edges = CASES[stem](True)
                nodes = {}
                for n, d in g.nodes(data=True):
                    want = expected_nodes[number_of(n)]
                    # networkx's GraphML reader skips data elements without text
                    d = {**{k: "" for k, v in want.items() if v == ""}, **d}
                    nodes[number_of(n)] = self.decodeLists(d, want)
                if g.is_multigraph():
                    raw = {number_of(k): (u, v, d) for u, v, k, d in g.edges(keys=True, data=True)}
                else:
                    raw = {number_of(d.pop("id")): (u, v, d) for u, v, d in g.edges(data=True)}
                edges = {}
                for k, (u, v, d) in raw.items():
                    expected = expected_edges[k][2]
                    edges[k] = (number_of(u), number_of(v), self.decodeLists(d, expected))
                self.assertGraph(stem, g.is_directed(), nodes, edges, CASES, True)

    def test_graphml_with_igraph(self):
        for stem in CASES:
            with self.subTest(stem):
                g = igraph.Graph.Read_GraphML(str(DIR / f"{stem}.graphml"))
                expected_nodes, expected_edges = CASES[stem](True)
                self.assertEqual(g.vcount(), len(expected_nodes))
                self.assertEqual(g.ecount(), len(expected_edges))
                for v in g.vs:
                    want = expected_nodes[number_of(v["id"])]
                    got = self.decodeLists({k: v[k] for k in want}, want)
                    # igraph reads booleans and integers as numbers
                    self.assertEqual(got, {k: (float(w) if isinstance(w, (bool, int)) else w)
                                           for k, w in want.items()})
                for e in g.es:
                    want = expected_edges[number_of(e["id"])]
                    self.assertEqual((number_of(g.vs[e.source]["id"]),
                                      number_of(g.vs[e.target]["id"])), want[:2])
                    self.assertEqual(self.decodeLists({k: e[k] for k in want[2]}, want[2]),
                                     {k: (float(w) if isinstance(w, int) else w)
                                      for k, w in want[2].items()})

    def test_gexf_with_networkx(self):
        for stem in CASES:
            with self.subTest(stem):
                g = nx.read_gexf(DIR / f"{stem}.gexf")
                expected_nodes, expected_edges = CASES[stem](True)
                nodes = {}
                for n, d in g.nodes(data=True):
                    i = number_of(n)
                    want = expected_nodes[i]
                    self.assertEqual(d.pop("label"), want["viewLabel"])
                    viz = d.pop("viz")
                    color = want["viewColor"]
                    self.assertEqual(viz["color"], {"r": int(color[1:3], 16),
                                                    "g": int(color[3:5], 16),
                                                    "b": int(color[5:7], 16), "a": 1.0})
                    self.assertGreater(viz["size"], 0)
                    if "x" in want:  # the layout is the viz position, not an attribute
                        self.assertEqual(viz["position"], {"x": want["x"], "y": want["y"],
                                                           "z": 0.0})
                        d["x"], d["y"] = viz["position"]["x"], viz["position"]["y"]
                    else:
                        self.assertNotIn("position", viz)
                    nodes[i] = self.decodeLists(d, want)
                edges = {}
                for u, v, d in g.edges(data=True):
                    k = number_of(d.pop("id"))
                    want = expected_edges[k][2]
                    if "key_2" in d:  # networkx's GEXF reader takes "key" as the edge key
                        d["key"] = d.pop("key_2")
                    listed = want["year"] if isinstance(want["year"], list) else [want["year"]]
                    years = sorted({y for y in listed if y})  # year 0 means no time
                    if len(years) == 1:
                        y = float(years[0])
                        self.assertEqual((d.pop("start"), d.pop("end")), (y, y))
                    elif years:
                        self.assertEqual(d.pop("spells"), [(float(y), float(y)) for y in years])
                    self.assertNotIn("start", d)
                    self.assertNotIn("spells", d)
                    weight = d.pop("weight", None)
                    if "weight" in want:
                        d["weight"] = int(weight)
                    edges[k] = (number_of(u), number_of(v), self.decodeLists(d, want))
                self.assertGraph(stem, g.is_directed(), nodes, edges, CASES, True)
                self.assertEqual(g.graph["mode"], "dynamic" if edges else "static")

    def test_json_with_networkx(self):
        for stem in CASES:
            with self.subTest(stem):
                data = json.loads((DIR / f"{stem}.json").read_text(encoding="utf-8"))
                self.assertEqual(list(data)[:3], ["directed", "multigraph", "graph"])
                g = nx.node_link_graph(data)
                nodes = dict(g.nodes(data=True))
                if g.is_multigraph():
                    # "key" is networkx's edge key there, so the property is written as "key_2"
                    edges = {k: (u, v, {("key" if n == "key_2" else n): x for n, x in d.items()})
                             for u, v, k, d in g.edges(keys=True, data=True)}
                else:
                    order = {(link["source"], link["target"]): i
                             for i, link in enumerate(data["links"])}
                    edges = {order.get((u, v), order.get((v, u))): (u, v, d)
                             for u, v, d in g.edges(data=True)}
                self.assertGraph(stem, g.is_directed(), nodes, edges, CASES, False)

    def test_svg_is_well_formed_and_renders(self):
        for stem in list(CASES) + ["large"]:
            with self.subTest(stem):
                svg, png = DIR / f"{stem}.svg", DIR / f"{stem}.png"
                subprocess.run(["xmllint", "--noout", str(svg)], check=True)
                subprocess.run(["rsvg-convert", "-o", str(png), str(svg)], check=True)
                self.assertTrue(png.read_bytes().startswith(b"\x89PNG\r\n\x1a\n"))

    def test_svg_content(self):
        ns = {"svg": "http://www.w3.org/2000/svg"}
        link = "{http://www.w3.org/1999/xlink}href"
        for stem in CASES:
            with self.subTest(stem):
                root = ET.parse(DIR / f"{stem}.svg").getroot()
                expected_nodes, _ = CASES[stem](True)
                titles = [t.text or "" for t in root.iterfind(".//svg:g[@id='nodes']/svg:g/svg:title", ns)]
                self.assertEqual(sorted(titles),
                                 sorted(n["viewLabel"].strip() for n in expected_nodes.values()))
                labels = [t.text for t in root.iterfind(".//svg:g[@id='labels']/svg:text", ns)]
                self.assertTrue(set(labels) <= set(titles))
                textured = [n for n in expected_nodes.values() if n["viewTexture"]]
                patterns = root.findall(".//svg:defs/svg:pattern", ns)
                self.assertEqual(len(patterns), 1 if textured else 0)
                if textured:  # the author image, read from the plug-in's resource, once
                    uri = patterns[0].find("svg:image", ns).get(link)
                    prefix = "data:image/png;base64,"
                    self.assertTrue(uri.startswith(prefix))
                    image = base64.b64decode(uri[len(prefix):])
                    if AUTHOR_PNG:
                        self.assertEqual(image, AUTHOR_PNG.read_bytes())
                    fills = [e.get("fill") for e in root.iter() if e.get("fill") == "url(#texture0)"]
                    self.assertEqual(len(fills), len(textured))

    def test_svg_of_a_large_graph_labels_few_nodes_with_thin_edges(self):
        ns = {"svg": "http://www.w3.org/2000/svg"}
        root = ET.parse(DIR / "large.svg").getroot()
        nodes = root.findall(".//svg:g[@id='nodes']/svg:g", ns)
        labels = root.findall(".//svg:g[@id='labels']/svg:text", ns)
        self.assertEqual(len(nodes), 960)
        self.assertTrue(10 <= len(labels) <= 100)
        edges = root.find(".//svg:g[@id='edges']", ns)
        self.assertLess(float(edges.get("stroke-width")), 1)
        self.assertLess(float(edges.get("stroke-opacity")), 0.5)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
