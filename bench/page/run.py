#!/usr/bin/python3
"""The time and size of writing the map page (-o map.html) of the 200,000-entry benchmark graph.

    bench/page/run.py [--build DIR] [--runs N] [--entries N] [--layout]

Writes the bibliography with bench/make-bib.py (kept in DIR/bench-data, shared with
bench/compare), then runs in alternation, N rounds (default 5), on one processor:

  import       orvel import BibTeX FILE --no-layout -q (no output file)
  + JSON       the same with -o FILE.json: node-link JSON, the data format a web page would
               otherwise load (the peer)
  + page       the same with -o FILE.html: the self-contained map page

and prints the median wall time and peak memory of each, the time of writing the page and of
writing the JSON (each less the import alone), their ratio, and both files' sizes. With
--layout, every run also lays the graph out (the page then shows the real map).
"""
import argparse
import importlib.machinery
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The bibliography, the alternating runs and the medians are bench/compare's.
compare = importlib.machinery.SourceFileLoader(
    "compare", os.path.join(HERE, "..", "compare")).load_module()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--entries", type=int, default=200000)
    parser.add_argument("--layout", action="store_true")
    parser.add_argument("--cpu", type=int, default=0)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    data = os.path.join(build, "bench-data")
    os.makedirs(data, exist_ok=True)
    source = compare.bibliography(data, args.entries)
    out = os.path.join(data, "page-%d" % args.entries)
    base = ["taskset", "-c", str(args.cpu), os.path.join(build, "bin", "orvel"), "--plugins",
            os.path.join(build, "plugins"), "import", "BibTeX", source, "-q"]
    if not args.layout:
        base.append("--no-layout")
    commands = {"import": base, "+ JSON": base + ["-o", out + ".json"],
                "+ page": base + ["-o", out + ".html"]}
    results = compare.measure(commands, args.runs)
    compare.show("Writing the map page%s" % (" (with layout)" if args.layout else ""), results,
                 args.entries, os.path.getsize(source))
    alone = results["import"][0]
    page = results["+ page"][0] - alone
    json_ = results["+ JSON"][0] - alone
    page_size, json_size = os.path.getsize(out + ".html"), os.path.getsize(out + ".json")
    print("\n  writing the page %.2f s, the JSON %.2f s: page / JSON %.2f"
          % (page, json_, page / json_ if json_ > 0 else float("nan")))
    print("  page %.1f MB, JSON %.1f MB: page / JSON %.2f"
          % (page_size / 1e6, json_size / 1e6, page_size / json_size))


if __name__ == "__main__":
    sys.exit(main())
