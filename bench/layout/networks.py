#!/usr/bin/python3
"""Writes the real networks of the layout benchmark as edge lists ("N M", then "u v" lines) and
prints one "NAME=PATH" line per graph, in the order the table should show them.

    networks.py WORK --orvel PATH [--cache DIR]

- networkx's small classics: the Florentine families, Zachary's karate club, Les Misérables,
  Davis's southern women (a bipartite graph of women and events);
- the networks that Debian's python3-graph-tool ships in graph_tool/collection (read from the
  package's own files, never fetched): netscience, the power grid, AS 2006, cond-mat 2005;
- the co-author graphs (node mode "Authors", names readable) that `orvel import BibTeX` builds
  from TeX Live's `tugboat.bib` and from the other bibliographies of Nelson Beebe beside it,
  read as one file. scripts/corpus.py finds the files in Debian's texlive-bibtex-extra
  (downloaded once with apt-get into the cache folder, default WORK/corpus).

An edge list already written is kept, so that a second run does not import again.
"""
import argparse
import contextlib
import os
import subprocess
import sys
import warnings
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "scripts"))

COLLECTION = ["netscience", "power", "as-22july06", "cond-mat-2005"]
COLLECTION_NAMES = {"netscience": "netscience", "power": "power grid",
                    "as-22july06": "AS 2006", "cond-mat-2005": "cond-mat 2005"}


def write_edges(path, count, edges):
    tmp = path.with_suffix(".tmp")
    with open(tmp, "w") as out:
        out.write(f"{count} {len(edges)}\n")
        out.writelines(f"{a} {b}\n" for a, b in edges)
    tmp.replace(path)


def classics(work):
    import networkx as nx
    graphs = [("florentine", nx.florentine_families_graph()), ("karate", nx.karate_club_graph()),
              ("les misérables", nx.les_miserables_graph()),
              ("southern women", nx.davis_southern_women_graph())]
    for name, g in graphs:
        path = work / f"{name.split()[0].replace('é', 'e')}.edges"
        if not path.exists():
            index = {v: i for i, v in enumerate(g.nodes)}
            write_edges(path, len(index), [(index[a], index[b]) for a, b in g.edges])
        yield name, path


def collection(work):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import graph_tool
        import graph_tool.collection
    folder = Path(graph_tool.collection.__file__).parent
    for key in COLLECTION:
        path = work / f"{key}.edges"
        if not path.exists():
            source = folder / f"{key}.gt.gz"
            if not source.exists():
                print(f"networks.py: {source} is missing (python3-graph-tool ships it)",
                      file=sys.stderr)
                continue
            g = graph_tool.load_graph(str(source))
            write_edges(path, g.num_vertices(), [(int(a), int(b)) for a, b in g.get_edges()])
        yield COLLECTION_NAMES[key], path


def coauthors(work, orvel, cache):
    import corpus
    # Its progress lines go with the messages, out of the list of graphs.
    with contextlib.redirect_stdout(sys.stderr):
        files = corpus.fetch(cache, ["texlive-bibtex-extra"])
    beebe = sorted(f for f in files if f.parent.name == "beebe")
    tugboat = [f for f in beebe if f.name == "tugboat.bib"]
    others = [f for f in beebe if f.name != "tugboat.bib"]
    if not tugboat:
        print("networks.py: texlive-bibtex-extra holds no beebe/tugboat.bib", file=sys.stderr)
        return
    together = work / "beebe.bib"
    if others and not together.exists():
        with open(together, "wb") as out:
            for f in others:
                out.write(f.read_bytes() + b"\n")
    for name, bib in [("tugboat.bib", tugboat[0]),
                      (f"Beebe ({len(others)} files)", together if others else None)]:
        if bib is None:
            continue
        path = work / f"{bib.stem}.edges"
        if not path.exists():
            subprocess.run([sys.executable, str(HERE / "coauthors.py"), str(bib), str(path),
                            "--orvel", orvel, "--set", "Names=Readable"], check=True)
        yield name, path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("work", type=Path)
    parser.add_argument("--orvel", required=True, help="the orvel command")
    parser.add_argument("--cache", type=Path, help="download folder (default WORK/corpus)")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    cache = args.cache or args.work / "corpus"
    for source in (classics(args.work), collection(args.work),
                   coauthors(args.work, args.orvel, cache)):
        for name, path in source:
            print(f"{name}={path}")


if __name__ == "__main__":
    main()
