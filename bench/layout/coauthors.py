#!/usr/bin/env python3
"""Build the co-author graph of a .bib file as an edge list, for the layout benchmark.

    coauthors.py FILE.bib OUT.edges [--orvel PATH [--set PARAM=VALUE]...]

With --orvel, the graph is the one that `orvel import BibTeX FILE` builds in node mode
"Authors" (written as node-link JSON, without running the layout), with the import's
parameters of each --set. Without it, a stand-in
builds it here: authors are nodes, one edge per pair of co-authors per entry (parallel edges
kept, as the import makes them), names split on " and " at brace depth 0 and identified by
first, von, last and junior parts with TeX accents and braces removed, so that the three
BibTeX name forms of one person give one node. Output: "N M" then one "u v" line per edge.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ACCENT = re.compile(r"\\[`'^\"~=.uvHtcdbk]\s*\{?\s*(\\?[A-Za-z])\s*\}?")
COMMAND = re.compile(r"\\[A-Za-z]+\s*")


def plain(text):
    text = ACCENT.sub(lambda m: m.group(1).lstrip("\\"), text)
    text = COMMAND.sub("", text)
    return " ".join(text.replace("{", "").replace("}", "").split())


def split_top(text, separator):
    """Splits at `separator` (a regular expression) outside braces."""
    parts, depth, start = [], 0, 0
    i = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        elif depth == 0:
            m = separator.match(text, i)
            if m:
                parts.append(text[start:i])
                start = i = m.end()
                continue
        i += 1
    parts.append(text[start:])
    return parts


AND = re.compile(r"\s+and\s+", re.IGNORECASE)
COMMA = re.compile(r"\s*,\s*")


def identity(name):
    parts = [p.strip() for p in split_top(name.strip(), COMMA)]
    if len(parts) == 1:
        words = split_top(parts[0], re.compile(r"\s+"))
        last = [words.pop()] if words else []
        # von: lower-case words before the last name, after the first name.
        von = []
        while words and words[-1][:1].islower():
            von.insert(0, words.pop())
        first, jr = words, []
    else:
        vonlast = split_top(parts[0], re.compile(r"\s+"))
        von = [w for w in vonlast[:-1] if w[:1].islower()]
        last = [w for w in vonlast if w not in von]
        jr = parts[1:-1]
        first = parts[-1].split()
    return "|".join(plain(" ".join(p)).lower() for p in (first, von, last, jr))


def field_value(entry, name):
    m = re.search(r"\b" + name + r"\s*=\s*", entry, re.IGNORECASE)
    if not m:
        return None
    i = m.end()
    if i >= len(entry):
        return None
    if entry[i] == "{":
        depth, j = 0, i
        while j < len(entry):
            depth += {"{": 1, "}": -1}.get(entry[j], 0)
            if depth == 0:
                return entry[i + 1 : j]
            j += 1
    elif entry[i] == '"':
        j = entry.find('"', i + 1)
        return entry[i + 1 : j] if j > 0 else None
    return None


def from_orvel(orvel, bib, settings=()):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "graph.json")
        sets = [arg for s in settings for arg in ("--set", s)]
        subprocess.run([orvel, "import", "BibTeX", bib, "--no-layout", "-q", *sets, "-o", out],
                       check=True)
        graph = json.load(open(out))
    ids = {node["id"]: i for i, node in enumerate(graph["nodes"])}
    return len(ids), [(ids[e["source"]], ids[e["target"]]) for e in graph["links"]]


def stand_in(bib):
    data = open(bib, "rb").read()
    ids, edges = {}, []
    for chunk in data.split(b"\n@")[1:]:
        try:
            text = chunk.decode("utf-8")
        except UnicodeDecodeError:
            text = chunk.decode("latin-1")
        if text[:6].lower() in ("string", "preamb", "commen"):
            continue
        authors = field_value(text, "author")
        if not authors:
            continue
        nodes = [ids.setdefault(identity(a), len(ids)) for a in split_top(authors, AND) if a.strip()]
        for i in range(len(nodes)):
            for j in range(i + 1, len(nodes)):
                edges.append((nodes[i], nodes[j]))
    return len(ids), edges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bib")
    parser.add_argument("out")
    parser.add_argument("--orvel", help="build the graph with this orvel command")
    parser.add_argument("--set", action="append", default=[], metavar="PARAM=VALUE",
                        help="a parameter of the import (with --orvel)")
    args = parser.parse_args()
    count, edges = from_orvel(args.orvel, args.bib, args.set) if args.orvel else stand_in(args.bib)
    with open(args.out, "w") as out:
        out.write(f"{count} {len(edges)}\n")
        out.writelines(f"{a} {b}\n" for a, b in edges)


if __name__ == "__main__":
    main()
