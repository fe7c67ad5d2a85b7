#!/usr/bin/env python3
"""Reads the files that write_outputs wrote with the tools users read them with, and checks that
they hold the test graphs: the same nodes, edges and property values.

Usage: check_outputs.py OUTPUT_DIR

networkx reads the GraphML, GEXF and JSON of each node mode (and of the merged co-author graph),
igraph reads the GraphML, xmllint checks that the SVG pictures are well-formed and rsvg-convert
renders them; the maps are checked for what they promise (who is shown and labelled, labels that
neither overlap nor leave the page by the font's own widths, sizes, rings, colours, legend), and
the PNG pictures are read back chunk by chunk. Every file must be valid UTF-8. An element carries
only the values of its own, the defaults are declared once: the readers below fill them in as a
user of networkx does (igraph fills them in itself). The expected test graphs are written out
below, as the C++ side builds them; the bundled example, imported by the plug-in, must read the
same in every format.
"""
import struct
import zlib
import json
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

import igraph
import networkx as nx
from fontTools.ttLib import TTFont

DIR = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")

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


class Graph:
    """A graph read back: nodes as id -> values, edges as id -> (source, target, values), and
    for GEXF the viz and time data of each element."""

    def __init__(self, directed):
        self.directed = directed
        self.nodes, self.edges = {}, {}
        self.viz, self.times = {}, {}

    def undirected_edges(self):
        return {k: (min(s, t), max(s, t), v) for k, (s, t, v) in self.edges.items()}


def decoded(values, lists):
    """GraphML and GEXF hold a list as JSON array text; `lists` names the list values."""
    return {k: json.loads(v) if k in lists else v for k, v in values.items()}


def filled(values, names, defaults):
    """The values of an element with the defaults of the names it has no value for, as a user of
    networkx fills them in: networkx keeps the defaults of a file in the graph's "node_default"
    and "edge_default" and gives the elements only the values written on them. A string whose
    default is empty has no declared default (networkx would read an empty one as "None")."""
    return {k: values[k] if k in values else defaults.get(k, "") for k in names}


def read_graphml(path, node_lists=(), edge_lists=()):
    g = nx.read_graphml(path)
    keys = ET.parse(path).getroot().findall("{http://graphml.graphdrawing.org/xmlns}key")
    names = {d: [k.get("attr.name") for k in keys if k.get("for") == d] for d in ("node", "edge")}
    out = Graph(g.is_directed())
    for n, d in g.nodes(data=True):
        out.nodes[number_of(n)] = decoded(filled(d, names["node"], g.graph["node_default"]),
                                          node_lists)
    if g.is_multigraph():
        edges = [(k, u, v, d) for u, v, k, d in g.edges(keys=True, data=True)]
    else:
        edges = [(d["id"], u, v, d) for u, v, d in g.edges(data=True)]
    for k, u, v, d in edges:
        values = filled(d, names["edge"], g.graph["edge_default"])
        out.edges[number_of(k)] = (number_of(u), number_of(v), decoded(values, edge_lists))
    return out


def read_gexf(path, node_lists=(), edge_lists=()):
    """networkx takes an attribute "key" as the edge key, so the writer names it "key_2"; the
    layout is the viz position, and a merged edge's weight the edge's weight."""
    g = nx.read_gexf(path)
    attributes = {c.get("class"): [a.get("title") for a in c] for c in
                  ET.parse(path).getroot().iter("{http://www.gexf.net/1.2draft}attributes")}
    out = Graph(g.is_directed())
    out.mode = g.graph["mode"]
    for n, d in g.nodes(data=True):
        i = number_of(n)
        d = dict(d)
        out.viz[i] = d.pop("viz")
        out.viz[i]["label"] = d.pop("label")
        d = {**filled(d, attributes["node"], g.graph.get("node_default", {})),
             **{k: v for k, v in d.items() if k not in attributes["node"]}}
        if "position" in out.viz[i]:
            d["x"], d["y"] = out.viz[i]["position"]["x"], out.viz[i]["position"]["y"]
        out.nodes[i] = decoded(d, node_lists)
    for u, v, d in g.edges(data=True):
        d = dict(d)
        k = number_of(d.pop("id"))
        out.times[k] = {t: d.pop(t) for t in ("start", "end", "spells") if t in d}
        d = {**filled(d, attributes["edge"], g.graph.get("edge_default", {})),
             **{k: v for k, v in d.items() if k not in attributes["edge"]}}
        if "key_2" in d:
            d["key"] = d.pop("key_2")
        weight = d.pop("weight", None)
        if not g.is_directed():
            d["weight"] = int(weight)
        out.edges[k] = (number_of(u), number_of(v), decoded(d, edge_lists))
    return out


def read_json(path):
    """In a multigraph networkx takes "key" as the edge key, so the property is "key_2"."""
    data = json.loads(Path(path).read_text(encoding="utf-8"))
    assert list(data)[:3] == ["directed", "multigraph", "graph"], list(data)
    g = nx.node_link_graph(data)
    node_default, edge_default = g.graph["node_default"], g.graph["edge_default"]
    out = Graph(g.is_directed())
    out.nodes = {n: {**node_default, **d} for n, d in g.nodes(data=True)}
    if g.is_multigraph():
        for u, v, k, d in g.edges(keys=True, data=True):
            d = {**edge_default, **d}
            out.edges[k] = (u, v, {("key" if n == "key_2" else n): x for n, x in d.items()})
    else:
        order = {(link["source"], link["target"]): i for i, link in enumerate(data["links"])}
        for u, v, d in g.edges(data=True):
            out.edges[order.get((u, v), order.get((v, u)))] = (u, v, {**edge_default, **d})
    return out


def list_names(values_by_id):
    return {k for values in values_by_id.values() for k, v in values.items() if isinstance(v, list)}


def own_names(path):
    """The names of the values written on each element of a file, as (nodes, edges): id -> set
    of names, under the names of the graph (GEXF and JSON rename an edge's "key")."""
    nodes, edges = {}, {}
    if path.suffix == ".json":
        data = json.loads(path.read_text(encoding="utf-8"))
        for node in data["nodes"]:
            nodes[node["id"]] = set(node) - {"id"}
        for i, link in enumerate(data["links"]):
            if data["multigraph"]:  # "key" is the edge id, "key_2" the property
                edges[link["key"]] = {"key" if n == "key_2" else n
                                      for n in set(link) - {"source", "target", "key"}}
            else:
                edges[i] = set(link) - {"source", "target"}
        return nodes, edges
    root = ET.parse(path).getroot()
    ns = root.tag[:root.tag.index("}") + 1]
    if path.suffix == ".graphml":
        names = {k.get("id"): k.get("attr.name") for k in root.iter(ns + "key")}
        value, key = "data", "key"
    else:
        names = {(c.get("class"), a.get("id")): a.get("title")
                 for c in root.iter(ns + "attributes") for a in c}
        value, key = "attvalue", "for"
    for tag, found in (("node", nodes), ("edge", edges)):
        for element in root.iter(ns + tag):
            found[number_of(element.get("id"))] = {
                "key" if n == "key_2" else n for n in
                (names[d.get(key)] if value == "data" else names[tag, d.get(key)]
                 for d in element.iter(ns + value))}
    return nodes, edges


class Checks(unittest.TestCase):
    def test_elements_carry_only_values_of_their_own(self):
        """A value equal to the property's default is declared once, not written on each element:
        a publication lists only its fields, an edge without a year has none. The columns of
        merged edges have no default: each edge lists its edges' values."""
        defaults = {"viewShape": 4, "viewColor": BLACK}
        for stem in CASES:
            expected_nodes, expected_edges = CASES[stem](True)

            def own(values, merged=False):
                return {k for k, v in values.items()
                        if merged or v != defaults.get(k, type(v)())}
            for suffix in (".graphml", ".gexf", ".json"):
                with self.subTest(f"{stem}{suffix}"):
                    nodes, edges = own_names(DIR / f"{stem}{suffix}")
                    # GEXF writes the layout as viz position, a merged edge's weight as its own
                    skipped = {"x", "y", "weight"} if suffix == ".gexf" else set()
                    self.assertEqual(nodes, {i: own(v) - skipped
                                             for i, v in expected_nodes.items()})
                    self.assertEqual(edges, {i: own(v, stem == "authors-merged") - skipped
                                             for i, (_, _, v) in expected_edges.items()})


    def assertGraph(self, stem, graph, xml):
        """Compares a graph read back with the expected one of `stem`."""
        expected_nodes, expected_edges = CASES[stem](xml)
        self.assertEqual(graph.directed, stem != "authors-merged")
        self.assertEqual(graph.nodes, expected_nodes)
        if graph.directed:
            self.assertEqual(graph.edges, expected_edges)
        else:  # an undirected reader may give the ends either way round
            expected = Graph(False)
            expected.edges = expected_edges
            self.assertEqual(graph.undirected_edges(), expected.undirected_edges())

    @staticmethod
    def lists(stem):
        """The names of the node values and of the edge values of `stem` that are lists."""
        nodes, edges = CASES[stem](True)
        return list_names(nodes), list_names({k: v for k, (_, _, v) in edges.items()})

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
                self.assertGraph(stem, read_graphml(DIR / f"{stem}.graphml", *self.lists(stem)),
                                 True)

    def test_graphml_with_igraph(self):
        for stem in CASES:
            with self.subTest(stem):
                g = igraph.Graph.Read_GraphML(str(DIR / f"{stem}.graphml"))
                expected_nodes, expected_edges = CASES[stem](True)
                node_lists, edge_lists = self.lists(stem)
                self.assertEqual(g.vcount(), len(expected_nodes))
                self.assertEqual(g.ecount(), len(expected_edges))

                def numeric(values):  # igraph reads booleans and integers as numbers
                    return {k: float(v) if isinstance(v, (bool, int)) else v
                            for k, v in values.items()}
                for v in g.vs:
                    want = expected_nodes[number_of(v["id"])]
                    self.assertEqual(decoded({k: v[k] for k in want}, node_lists), numeric(want))
                for e in g.es:
                    source, target, want = expected_edges[number_of(e["id"])]
                    ends = (number_of(g.vs[e.source]["id"]), number_of(g.vs[e.target]["id"]))
                    self.assertEqual(ends if g.is_directed() else tuple(sorted(ends)),
                                     (source, target) if g.is_directed()
                                     else tuple(sorted((source, target))))
                    self.assertEqual(decoded({k: e[k] for k in want}, edge_lists), numeric(want))

    def test_gexf_with_networkx(self):
        for stem in CASES:
            with self.subTest(stem):
                graph = read_gexf(DIR / f"{stem}.gexf", *self.lists(stem))
                self.assertGraph(stem, graph, True)
                self.assertEqual(graph.mode, "dynamic" if graph.edges else "static")
                for i, want in CASES[stem](True)[0].items():
                    viz, color = graph.viz[i], want["viewColor"]
                    self.assertEqual(viz["label"], want["viewLabel"])
                    self.assertEqual(viz["color"], {"r": int(color[1:3], 16),
                                                    "g": int(color[3:5], 16),
                                                    "b": int(color[5:7], 16), "a": 1.0})
                    self.assertGreater(viz["size"], 0)
                    self.assertEqual("position" in viz, "x" in want)
                    if "x" in want:
                        self.assertEqual(viz["position"]["z"], 0.0)
                for k, (_, _, want) in CASES[stem](True)[1].items():
                    # an edge's non-zero years are its time: start and end, or one spell each
                    listed = want["year"] if isinstance(want["year"], list) else [want["year"]]
                    years = [float(y) for y in sorted(set(listed)) if y]
                    expected = ({"start": years[0], "end": years[0]} if len(years) == 1
                                else {"spells": [(y, y) for y in years]} if years else {})
                    self.assertEqual(graph.times[k], expected)

    def test_json_with_networkx(self):
        for stem in CASES:
            with self.subTest(stem):
                self.assertGraph(stem, read_json(DIR / f"{stem}.json"), False)

    def test_example_reads_the_same_in_every_format(self):
        """The bundled example, imported in each node mode by the plug-in."""
        sizes = {"authors": (23, 75), "both": (47, 71), "publications": (24, 0)}
        for mode, (nodes, edges) in sizes.items():
            with self.subTest(mode):
                stem = DIR / f"example-{mode}"
                reference = read_json(f"{stem}.json")
                self.assertEqual((len(reference.nodes), len(reference.edges)), (nodes, edges))
                lists = (list_names(reference.nodes),
                         list_names({k: v for k, (_, _, v) in reference.edges.items()}))
                for graph in (read_graphml(f"{stem}.graphml", *lists),
                              read_gexf(f"{stem}.gexf", *lists)):
                    self.assertEqual(graph.nodes, reference.nodes)
                    self.assertEqual(graph.edges, reference.edges)
                labels = {v["viewLabel"] for v in reference.nodes.values()}
                if mode != "publications":  # the ISO-8859-1 and the code page 850 name
                    self.assertLessEqual({"Raúl Ibáñez", "René Lévêque"}, labels)
                igraph.Graph.Read_GraphML(f"{stem}.graphml")

    def test_svg_is_well_formed_and_renders(self):
        for stem in list(CASES) + ["large", "map", "map-year", "map-keep", "crowded"] + [
                f"example-{m}" for m in ("authors", "both", "publications")]:
            with self.subTest(stem):
                svg, png = DIR / f"{stem}.svg", DIR / f"{stem}.rsvg.png"
                subprocess.run(["xmllint", "--noout", str(svg)], check=True)
                subprocess.run(["rsvg-convert", "-o", str(png), str(svg)], check=True)
                self.assertTrue(png.read_bytes().startswith(b"\x89PNG\r\n\x1a\n"))

    def test_svg_shows_the_nodes_with_a_neighbour(self):
        for stem in CASES:
            with self.subTest(stem):
                picture = MapPicture(f"{stem}.svg")
                expected_nodes, edges = CASES[stem](True)
                linked = {end for s, t, _ in edges.values() if s != t for end in (s, t)}
                if not edges:  # nothing to hide in a graph without edges
                    linked = set(expected_nodes)
                self.assertEqual(sorted(picture.titles()), sorted(
                    expected_nodes[i]["viewLabel"].strip() for i in linked))
                self.assertLessEqual({t.text for t in picture.labels()}, set(picture.titles()))
                hidden = len(expected_nodes) - len(linked)
                if hidden:
                    self.assertIn(f"{hidden} author{'s' if hidden > 1 else ''} without co-author",
                                  picture.legend_text())

    def assertPromisedLabels(self, reference, picture, linked):
        """The ten most important (publications, then degree) and the ten most connected are
        labelled; none of the labels overlaps another or leaves the map for the legend or
        beyond the page."""
        label = {n: reference.nodes[n]["viewLabel"] for n in reference}
        def importance(n):
            return (reference.nodes[n].get("publications", 0), reference.degree(n))
        top = sorted(linked, key=importance, reverse=True)[:10]
        connected = sorted(linked, key=reference.degree, reverse=True)[:10]
        labelled = {t.text for t in picture.labels()}
        self.assertLessEqual({label[n] for n in top + connected}, labelled)
        boxes = picture.label_boxes()
        self.assertGreater(len(boxes), 30)
        left, top_, right, bottom = 0, 0, picture.legend_left(), picture.height
        for i, (text, (x0, y0, x1, y1)) in enumerate(boxes):
            self.assertTrue(left <= x0 and top_ <= y0 and x1 <= right and y1 <= bottom, text)
            for other, (u0, v0, u1, v1) in boxes[:i]:
                self.assertFalse(x0 < u1 - 0.5 and u0 < x1 - 0.5 and y0 < v1 - 0.5 and v0 < y1 - 0.5,
                                 f"{text} overlaps {other}")
        return connected

    def test_crowded_core_keeps_its_labels(self):
        """Ten authors of three joint papers in the middle of a cluster whose leads have more
        publications: the most connected, not the most important, are still all labelled."""
        reference = nx.read_graphml(DIR / "crowded.graphml")
        picture = MapPicture("crowded.svg")
        linked = {n for n in reference if reference.degree(n) > 0}
        connected = self.assertPromisedLabels(reference, picture, linked)
        self.assertEqual({reference.nodes[n]["viewLabel"] for n in connected},
                         {f"Core Author {k}" for k in range(10)})

    def test_map_of_a_large_graph(self):
        reference = nx.read_graphml(DIR / "map.graphml")
        picture = MapPicture("map.svg")
        linked = {n for n in reference if any(m != n for m in reference.neighbors(n))
                  or any(m != n for m in reference.predecessors(n))}
        label = {n: reference.nodes[n]["viewLabel"] for n in reference}
        self.assertEqual(sorted(picture.titles()), sorted(label[n] for n in linked))
        hidden = len(reference) - len(linked)
        self.assertGreater(hidden, 0)
        self.assertIn(f"{hidden} authors without co-author", picture.legend_text())
        self.assertEqual(len(MapPicture("map-keep.svg").titles()), len(reference))

        self.assertPromisedLabels(reference, picture, linked)
        sizes = {label[n]: (int(reference.nodes[n].get("publications", 0)), 0) for n in linked}
        label_size = {t.text: float(t.get("font-size")) for t in picture.labels()}

        # A node with more publications is not smaller, nor is its label.
        nodes = picture.nodes()
        by_weight = sorted(nodes, key=lambda title: sizes[title][0])
        for a, b in zip(by_weight, by_weight[1:]):
            if sizes[a][0] < sizes[b][0]:
                self.assertLessEqual(nodes[a]["r"], nodes[b]["r"], (a, b))
        ranked = sorted(label_size, key=lambda title: sizes[title][0])
        for a, b in zip(ranked, ranked[1:]):
            if sizes[a][0] < sizes[b][0]:
                self.assertLessEqual(label_size[a], label_size[b], (a, b))

        # Laboratory members are ringed; each community has its own colour, the first twelve
        # distinct, the others grey.
        members = {label[n] for n in linked if reference.nodes[n].get("from KoRVA", False)}
        self.assertTrue(members)
        self.assertEqual({t for t, n in nodes.items() if n["ring"]}, members)
        fills = {}
        for n in linked:
            fills.setdefault(reference.nodes[n].get("community", 0), set()).add(nodes[label[n]]["fill"])
        self.assertTrue(all(len(f) == 1 for f in fills.values()))
        palette = [fills[c].pop() for c in sorted(fills)]
        self.assertEqual(len(set(palette[:12])), 12)
        self.assertEqual(set(palette[12:]), {"#b4b4b4"})
        self.assertNotIn("#b4b4b4", palette[:12])
        self.assertIn("0 · Author 0-", picture.legend_text())

        # Edges: one line per pair, the stronger the wider.
        lines = picture.root.findall(".//svg:g[@id='edges']/svg:line", NS)
        pairs = {frozenset((s, t)) for s, t in reference.edges() if s != t}
        self.assertEqual(len(lines), len(pairs))

    def test_map_coloured_by_year_has_its_scale(self):
        picture = MapPicture("map-year.svg")
        fills = {n["fill"] for n in picture.nodes().values()}
        self.assertGreater(len(fills), 10)
        legend = picture.legend_text()
        self.assertIn("mean year", legend)
        self.assertTrue(picture.root.findall(".//svg:linearGradient", NS))

    def test_png_is_a_slide_sized_image(self):
        for stem in ("map", "example-authors"):
            with self.subTest(stem):
                data = (DIR / f"{stem}.png").read_bytes()
                self.assertTrue(data.startswith(b"\x89PNG\r\n\x1a\n"))
                width, height = struct.unpack(">II", data[16:24])
                self.assertTrue(width <= 1920 and height <= 1080 and (width == 1920 or height == 1080),
                                (width, height))
                chunks, at = [], 8
                while at < len(data):
                    length, kind = struct.unpack(">I4s", data[at:at + 8])
                    chunks.append((kind, data[at + 8:at + 8 + length]))
                    at += 12 + length
                self.assertEqual(chunks[-1][0], b"IEND")
                pixels = zlib.decompress(b"".join(c for k, c in chunks if k == b"IDAT"))
                self.assertEqual(len(pixels), height * (1 + 4 * width))  # 8-bit RGBA rows


NS = {"svg": "http://www.w3.org/2000/svg"}
FONT = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")


def text_width(text, size):
    """The advance width of `text` in DejaVu Sans at `size` pixels, as a renderer lays it out."""
    cmap, metrics = FONT.getBestCmap(), FONT["hmtx"]
    units = sum(metrics[cmap.get(ord(c), ".notdef")][0] for c in text)
    return units / FONT["head"].unitsPerEm * size


class MapPicture:
    """An SVG map read back: its nodes, labels and legend."""

    def __init__(self, name):
        self.root = ET.parse(DIR / name).getroot()
        self.width, self.height = float(self.root.get("width")), float(self.root.get("height"))
        transform = self.root.find("svg:g[@id='map']", NS).get("transform")
        self.dx, self.dy = (float(v) for v in transform[len("translate("):-1].split(","))

    def titles(self):
        return [g.find("svg:title", NS).text or ""
                for g in self.root.iterfind(".//svg:g[@id='nodes']/svg:g", NS)]

    def nodes(self):
        """By title: radius, fill and whether the node has the membership ring."""
        result = {}
        for g in self.root.iterfind(".//svg:g[@id='nodes']/svg:g", NS):
            circle = g.find("svg:circle", NS)
            result[g.find("svg:title", NS).text] = {
                "r": float(circle.get("r")), "fill": circle.get("fill"),
                "ring": g.find("svg:circle[@class='member']", NS) is not None}
        return result

    def labels(self):
        return self.root.findall(".//svg:g[@id='labels']/svg:text", NS)

    def label_boxes(self):
        """(text, page box) of each label, by the font's own advance widths."""
        boxes = []
        for t in self.labels():
            size = float(t.get("font-size"))
            width = text_width(t.text, size)
            x = float(t.get("x")) + self.dx
            anchor = t.get("text-anchor", "start")
            x0 = x - width / 2 if anchor == "middle" else x - width if anchor == "end" else x
            y = float(t.get("y")) + self.dy
            boxes.append((t.text, (x0, y - 0.93 * size, x0 + width, y + 0.24 * size)))
        return boxes

    def legend_left(self):
        legend = self.root.find("svg:g[@id='legend']", NS)
        return min(float(e.get("x", e.get("cx", "inf"))) - float(e.get("r", 0))
                   for e in legend.iter() if e.get("x") or e.get("cx"))

    def legend_text(self):
        legend = self.root.find("svg:g[@id='legend']", NS)
        return "\n".join(t.text or "" for t in legend.iter(f"{{{NS['svg']}}}text"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
