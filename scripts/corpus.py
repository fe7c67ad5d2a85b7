#!/usr/bin/env python3
"""The real-world corpus: every .bib file of Debian's TeX Live packages, imported in the three
node modes by the sanitizer-built orvel command.

Downloads the packages with `apt-get download` into a cache folder (once), unpacks them with
`dpkg-deb -x`, and runs `orvel import BibTeX FILE --set "Nodes to import=MODE"` on each file in
each mode. A file passes when no run crashes or prints a sanitizer report, and either every run
imports it without a message and exits 0, or every mode alike gives the same
"BibTeX file parsing error: " lines, each naming its place (path:line: or path:line:column:),
ends with orvel's line on what the import left out and exits with status 3.
The three modes must also agree: "Authors & Publications" has the authors of "Authors" and the
publications of "Publications", and "Publications" has no edges. And the import must keep at
least the entries that btparse reads: scripts/btparse-keys.c, built with `cc` over Debian's
libbtparse-dev into the cache folder, counts the distinct keys of the regular entries btparse
reads without error, and mode "Publications" must have at least that many publications.
Prints a table (file, entries, btparse's entries, authors, edges, result) and a summary; exits
1 when any file fails. A fourth run per file imports "Authors" with "Names=Readable", and the
summary counts the author labels that still hold a backslash or a brace (as orvel's summary
counts them; the aim is none).

  scripts/corpus.py [--build DIR] [--orvel PATH] [--cache DIR] [--jobs N] [--list FILE]
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

PACKAGES = [
    "texlive-bibtex-extra",
    "texlive-publishers",
    "texlive-science",
    "texlive-latex-extra",
    "texlive-base",
]
MODES = ["Authors", "Authors & Publications", "Publications"]
PARSE_ERROR = "BibTeX file parsing error: "
# The counts of the summary that orvel prints after an import: labelled lines such as
# "Authors: 12", "Publications: 30", "Edges: 57 between co-authors", or, for a graph without
# authors or publications, "3 nodes, 2 edges". Read defensively: the first of each, wherever.
COUNT_LINE = re.compile(r"^\s*(Authors|Publications|Edges):\s+(\d+)")
NODES_LINE = re.compile(r"^\s*(\d+) nodes?, (\d+) edges?\s*$")
# The line of orvel's summary that counts author labels with a backslash or a brace.
LATEX_LABELS = re.compile(r"^(\d+) author labels? holds? LaTeX commands", re.MULTILINE)
SANITIZER_REPORT = re.compile(
    r"ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
SANITIZER_EXIT = 23  # the exitcode of scripts/sanitizers.env
PARTIAL_STATUS = 3  # orvel import's status when the import left input out
LEFT_OUT = 'orvel: import "BibTeX" left out part of its input: '
# Seconds one run may take before it counts as hung.
RUN_TIMEOUT = 600


def sanitizer_environment(root: Path) -> dict:
    """The environment with the options of scripts/sanitizers.env."""
    script = f'source "{root}/scripts/sanitizers.env"; env -0'
    out = subprocess.run(["bash", "-c", script], check=True, capture_output=True).stdout
    env = dict(item.split("=", 1) for item in out.decode().split("\0") if "=" in item)
    return env


def fetch(cache: Path, packages: list[str] = PACKAGES) -> list[Path]:
    """Downloads and unpacks the packages once; returns every .bib file unpacked, sorted."""
    debs = cache / "debs"
    tree = cache / "root"
    debs.mkdir(parents=True, exist_ok=True)
    tree.mkdir(parents=True, exist_ok=True)
    missing = [p for p in packages if not list(debs.glob(f"{p}_*.deb"))]
    if missing:
        print(f"== downloading {' '.join(missing)}", flush=True)
        download = ["apt-get", "download", "-q", "-o", "APT::Sandbox::User=root", *missing]
        if subprocess.run(download, cwd=debs, stdout=subprocess.DEVNULL).returncode != 0:
            # On a fresh machine the package lists may not be there yet.
            subprocess.run(["apt-get", "update", "-qq"], check=True)
            subprocess.run(download, cwd=debs, check=True, stdout=subprocess.DEVNULL)
    for deb in sorted(debs.glob("*.deb")):
        marker = tree / f".unpacked-{deb.name}"
        if not marker.exists():
            subprocess.run(["dpkg-deb", "-x", str(deb), str(tree)], check=True)
            marker.touch()
    return sorted(tree.rglob("*.bib"))


@dataclass
class Run:
    mode: str
    status: int = 0
    seconds: float = 0.0
    counts: dict = field(default_factory=dict)  # "Authors", "Publications", "Edges"
    error_lines: list = field(default_factory=list)  # the parsing error lines, in order
    problems: list = field(default_factory=list)
    latex_labels: int = 0


def read_counts(out: str) -> dict:
    """The counts of orvel's summary; reader warnings ("Warning--...") come before it."""
    counts = {}
    for line in out.splitlines():
        if line.startswith("Warning--"):
            continue
        m = COUNT_LINE.match(line)
        if m:
            counts.setdefault(m.group(1), int(m.group(2)))
            continue
        m = NODES_LINE.match(line)
        if m and not counts:
            counts = {"Nodes": int(m.group(1)), "Edges": int(m.group(2))}
            break
    return counts


def run_one(orvel: str, env: dict, bib: Path, mode: str, names: str = "") -> Run:
    run = Run(mode)
    start = time.monotonic()
    extra = ["--set", f"Names={names}"] if names else []
    label = f"{mode}, Names={names}" if names else mode  # for the messages
    try:
        proc = subprocess.run([orvel, "import", "BibTeX", str(bib), "--set",
                               f"Nodes to import={mode}", *extra],
                              env=env, capture_output=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        run.problems.append(f"{label}: no result after {RUN_TIMEOUT} s")
        return run
    run.seconds = time.monotonic() - start
    run.status = proc.returncode
    out = proc.stdout.decode("utf-8", "replace")
    err = proc.stderr.decode("utf-8", "replace")
    if SANITIZER_REPORT.search(err) or proc.returncode == SANITIZER_EXIT:
        report = next((l for l in err.splitlines() if SANITIZER_REPORT.search(l)), "")
        run.problems.append(f"{label}: sanitizer report {report.strip()[:200]}")
    elif proc.returncode < 0:
        run.problems.append(f"{label}: killed by signal {-proc.returncode}")
    elif proc.returncode not in (0, PARTIAL_STATUS):
        last = err.strip().splitlines()[-1:] or ["(no message)"]
        run.problems.append(f"{label}: exit status {proc.returncode}: {last[0][:200]}")
    run.counts = read_counts(out)
    latex = LATEX_LABELS.search(out)
    run.latex_labels = int(latex.group(1)) if latex else 0
    if not run.counts and not run.problems:
        run.problems.append(f"{label}: no graph summary in the output")
    lines = [l for l in err.splitlines() if l.strip()]
    errors = [l for l in lines if l.startswith(PARSE_ERROR)]
    others = [l for l in lines if not l.startswith(PARSE_ERROR)]
    if errors and others and others[-1].startswith(LEFT_OUT):
        others.pop()
    if not run.problems and (proc.returncode == PARTIAL_STATUS) != bool(errors):
        run.problems.append(f"{label}: exit status {proc.returncode} "
                            f"with {len(errors)} parsing error lines")
    run.error_lines = errors
    for error in errors:
        place = error[len(PARSE_ERROR):]
        if not re.match(r"^.+:\d+(:\d+)?: ", place) or str(bib) not in place:
            run.problems.append(f"{label}: parsing error without its place: {place[:200]}")
            break
    if others and not run.problems:
        run.problems.append(f"{label}: unexpected message: {others[0][:200]}")
    return run


def place_of(error_line: str, bib: Path) -> str:
    """line:column of a parsing error line, for the table."""
    rest = error_line[len(PARSE_ERROR):]
    if rest.startswith(str(bib) + ":"):
        rest = rest[len(str(bib)) + 1:]
    m = re.match(r"^(\d+(?::\d+)?): ", rest)
    return m.group(1) if m else "?"


def build_btparse_keys(root: Path, cache: Path) -> Path:
    """scripts/btparse-keys.c built into the cache folder, again when the source is newer."""
    source = root / "scripts" / "btparse-keys.c"
    tool = cache / "btparse-keys"
    if not tool.exists() or tool.stat().st_mtime < source.stat().st_mtime:
        cache.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cc", "-O2", "-o", str(tool), str(source), "-lbtparse"], check=True)
    return tool


def btparse_entries(tool: Path, bib: Path) -> int | None:
    """The distinct keys of the regular entries btparse reads without error; None when the
    program fails."""
    try:
        proc = subprocess.run([str(tool), str(bib)], capture_output=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    out = proc.stdout.decode().strip()
    return int(out) if proc.returncode == 0 and out.isdigit() else None


def check_file(orvel: str, env: dict, tool: Path, bib: Path) -> dict:
    runs = {mode: run_one(orvel, env, bib, mode) for mode in MODES}
    readable = run_one(orvel, env, bib, MODES[0], "Readable")
    problems = [p for r in [*runs.values(), readable] for p in r.problems]
    authors, both, pubs = (runs[m].counts for m in MODES)
    entries = pubs.get("Publications", pubs.get("Nodes"))
    peer = btparse_entries(tool, bib)
    if peer is None:
        problems.append("btparse-keys failed")
    elif (entries or 0) < peer:
        problems.append(f"{entries or 0} publications, btparse reads {peer} entries")
    if not problems:
        if len({tuple(r.error_lines) for r in runs.values()}) != 1:
            problems.append("the modes report different parsing errors")
        if both.get("Authors", 0) != authors.get("Authors", 0):
            problems.append(f"{both.get('Authors')} authors with publications, "
                            f"{authors.get('Authors')} without")
        if both.get("Publications", 0) != pubs.get("Publications", 0):
            problems.append(f"{both.get('Publications')} publications with authors, "
                            f"{pubs.get('Publications')} without")
        if pubs.get("Edges", 0) != 0:
            problems.append(f"Publications has {pubs.get('Edges')} edges")
    errors = runs["Authors"].error_lines
    places = (f"{len(errors)} parsing error{'s' if len(errors) > 1 else ''}, at "
              + ", ".join(place_of(e, bib) for e in errors[:3])
              + (", ..." if len(errors) > 3 else ""))
    if problems:
        result = "FAIL " + "; ".join(problems + ([places] if errors else []))
    elif errors:
        result = places
    else:
        result = "imported"
    return {
        "file": bib,
        "size": bib.stat().st_size,
        "entries": entries,
        "btparse": peer,
        "authors": authors.get("Authors", authors.get("Nodes")),
        "edges": authors.get("Edges"),
        "seconds": sum(r.seconds for r in runs.values()),
        "result": result,
        "failed": bool(problems),
        "error": bool(errors),
        "below_btparse": peer is None or (entries or 0) < peer,
        "latex": runs["Authors"].latex_labels,
        "readable_latex": readable.latex_labels,
    }


def main() -> int:
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=root / "build-asan",
                        help="the sanitizer build (default build-asan)")
    parser.add_argument("--orvel", help="the orvel command (default BUILD/bin/orvel)")
    parser.add_argument("--cache", type=Path, help="download folder (default BUILD/corpus)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--list", type=Path, help="also write the table to this file")
    args = parser.parse_args()
    orvel = args.orvel or str(args.build / "bin" / "orvel")
    cache = args.cache or args.build / "corpus"
    if not os.access(orvel, os.X_OK):
        print(f"corpus.py: no orvel command at {orvel}", file=sys.stderr)
        return 2

    files = fetch(cache)
    try:
        tool = build_btparse_keys(root, cache)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"corpus.py: cannot build scripts/btparse-keys.c with cc and libbtparse-dev: {e}",
              file=sys.stderr)
        return 2
    if not files:
        print("corpus.py: the packages hold no .bib file", file=sys.stderr)
        return 1
    env = sanitizer_environment(root)
    print(f"== importing {len(files)} .bib files in {len(MODES)} node modes with {orvel} "
          f"({args.jobs} at a time)", flush=True)
    start = time.monotonic()
    # The largest first, so that they do not end the run alone.
    order = sorted(files, key=lambda f: -f.stat().st_size)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda f: check_file(orvel, env, tool, f), order))
    elapsed = time.monotonic() - start
    rows.sort(key=lambda r: str(r["file"]))

    tree = cache / "root"
    header = (f"{'file':<58} {'KB':>6} {'entries':>7} {'btparse':>7} {'authors':>7} "
              f"{'edges':>7} {'s':>6}  result")
    lines = [header]
    for r in rows:
        name = str(r["file"].relative_to(tree))
        for prefix in ("usr/share/texlive/texmf-dist/", "usr/share/doc/texlive-doc/"):
            name = name.removeprefix(prefix)
        def num(v):
            return "-" if v is None else str(v)
        lines.append(f"{name:<58} {r['size'] // 1024:>6} {num(r['entries']):>7} "
                     f"{num(r['btparse']):>7} {num(r['authors']):>7} {num(r['edges']):>7} {r['seconds']:>6.1f}  "
                     f"{r['result']}")
    table = "\n".join(lines)
    print(table)
    failed = [r for r in rows if r["failed"]]
    with_error = [r for r in rows if not r["failed"] and r["error"]]
    total = lambda key: sum(r[key] or 0 for r in rows)
    summary = (
        f"\n{len(rows)} files, {total('size') / 1e6:.1f} MB, {len(MODES)} modes each, "
        f"{elapsed:.0f} s: {len(rows) - len(failed) - len(with_error)} imported, "
        f"{len(with_error)} read on past parsing errors (each reported with its place, alike in "
        f"every mode), {len(failed)} failed.\n"
        f"{sum(not r['below_btparse'] for r in rows)} of {len(rows)} files with at least "
        f"btparse's entries; ours {total('entries')}, btparse {total('btparse')} entries.\n"
        f"Authors {total('authors')}, co-author edges {total('edges')}.\n"
        f"Author labels with a backslash or a brace: {total('latex')} as written, "
        f"{total('readable_latex')} with \"Names=Readable\" (aim 0).")
    print(summary)
    if args.list:
        args.list.write_text(table + "\n" + summary + "\n")
    for r in failed:
        print(f"FAILED: {r['file']}: {r['result']}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
