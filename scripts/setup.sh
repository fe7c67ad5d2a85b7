#!/usr/bin/env bash
# Shared set-up for the project's commands: installs the Debian packages the build and the
# tests need (only those missing), then configures and builds incrementally.
# Sourced by ./run-example and ./run-tests; not meant to be run alone.
set -euo pipefail

ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORVEL_BUILD=${ORVEL_BUILD:-$ORVEL_ROOT/build}

# Build tools and libraries.
ORVEL_BUILD_PACKAGES=(
    cmake g++ ninja-build pkg-config python3
    antlr libantlr-dev default-jre-headless
    qt6-base-dev qt6-base-dev-tools
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libcli11-dev libabsl-dev libxml2-dev librsvg2-dev
    libigraph-dev libutf8proc-dev nodejs
)
# What the tests read outputs with, and what the layout benchmark and fuzzers compare against;
# clang builds the fuzz targets and llvm's symbolizer names the places in sanitizer reports;
# the corpus counts the entries btparse reads.
ORVEL_TEST_PACKAGES=(
    python3-networkx python3-igraph librsvg2-bin libxml2-utils python3-fonttools fonts-dejavu-core
    graphviz clang libclang-rt-14-dev llvm libbtparse-dev
    chromium
)
# The peers of the reading and import benchmark (bench/compare), GNU time for its peak memory,
# and those of the layout benchmark (bench/layout: graph-tool's sfdp_layout and the networks of
# its collection; igraph and Graphviz are test packages already).
ORVEL_BENCH_PACKAGES=(
    libbtparse-dev python3-pybtex python3-graph-tool time
)

# Prints the packages of "$@" that are not installed.
orvel_missing_packages() {
    local p status
    for p in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || echo "$p"
    done
}

# Installs the missing packages of "$@": as root directly, otherwise through sudo;
# without either it prints the exact command and stops.
orvel_install_packages() {
    local missing
    mapfile -t missing < <(orvel_missing_packages "$@")
    ((${#missing[@]})) || return 0
    local cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
    echo "== Installing Debian packages: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
        sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
    else
        echo "These packages are missing. Install them, then run this command again:" >&2
        echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
        exit 1
    fi
}

# Installs the map page's npm packages (sigma.js, graphology, and playwright-core for its
# tests) exactly as orvel/export/page/package-lock.json pins them, when they are missing or
# the lock file changed. No package runs an install script, and no browser is downloaded:
# the tests drive Debian's chromium.
orvel_install_npm_packages() {
    local dir=$ORVEL_ROOT/orvel/export/page
    [[ -f $dir/node_modules/.package-lock.json &&
        ! $dir/package-lock.json -nt $dir/node_modules/.package-lock.json ]] && return 0
    command -v npm >/dev/null || orvel_install_packages npm
    # playwright-core, which only the page's browser test uses, needs Node.js 20 or later;
    # Debian 12's own nodejs is 18, with which the renderer alone is installed and that test
    # is left out.
    local omit=()
    if (($(node -p 'process.versions.node.split(".")[0]') < 20)); then
        echo "Node.js $(node --version) is older than 20: the map page's browser test is left" \
            "out (install Node.js 20 or later, for example NodeSource's nodejs, to run it)." >&2
        omit=(--omit=dev)
    fi
    echo "== Installing the map page's npm packages (npm ci)"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dir" --ignore-scripts --no-audit \
        --no-fund "${omit[@]}"
}

# Configures (once) and builds the project in $ORVEL_BUILD; extra arguments go to the
# first configuration.
orvel_build() {
    orvel_install_npm_packages
    if [[ ! -f $ORVEL_BUILD/CMakeCache.txt ]]; then
        cmake -S "$ORVEL_ROOT" -B "$ORVEL_BUILD" -G Ninja "$@"
    fi
    cmake --build "$ORVEL_BUILD" --parallel "$(nproc)"
}
