#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan in build-fuzz/, seeds their
# corpora from the test fixtures and runs each target for a bounded time. Prints, per target,
# the time, the executions and the findings (crashes, leaks, timeouts, out-of-memory inputs,
# saved under build-fuzz/findings/TARGET/); exits non-zero when there is any finding.
#
#   scripts/fuzz.sh [--seconds N] [--jobs J] [--build DIR] [--no-build] [TARGET...]
#
# --seconds N   time per target (default 25); e.g. --seconds 3600 for a long run
# --jobs J      run up to J targets at the same time (default 1)
# --build DIR   the fuzz build folder (default build-fuzz in the tree)
# --no-build    use the targets already built
# TARGET        names without the fuzz_ prefix (default: all): reader text text_split author
#               utf8 names import_authors import_both import_publications import_readable
#               export
# The corpora stay in DIR/corpus/TARGET, so that each run goes on from the last one.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build-fuzz
SECONDS_PER_TARGET=25
DO_BUILD=1
JOBS=1
TARGETS=()
ALL_TARGETS=(reader text text_split author utf8 names import_authors import_both
    import_publications import_readable export)

while (($#)); do
    case $1 in
    --seconds) SECONDS_PER_TARGET=$2; shift 2 ;;
    --build) BUILD=$(realpath -m "$2"); shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    --no-build) DO_BUILD=0; shift ;;
    -h | --help) sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) TARGETS+=("$1"); shift ;;
    esac
done
((${#TARGETS[@]})) || TARGETS=("${ALL_TARGETS[@]}")
for t in "${TARGETS[@]}"; do
    [[ " ${ALL_TARGETS[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
done

if ((DO_BUILD)); then
    if [[ ! -f $BUILD/CMakeCache.txt ]]; then
        CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DORVEL_FUZZ=ON \
            -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_BENCH=OFF >/dev/null
    fi
    cmake --build "$BUILD" --parallel "$(nproc)" --target fuzz-all
fi
BIN=$BUILD/bin

# --- seed corpora, from the fixtures (rewritten on every run; cheap) ---
SEEDS=$BUILD/seeds
rm -rf "$SEEDS"
mkdir -p "$SEEDS"/{bib,text,author,text_split,utf8,names,export}
mapfile -t BIB_FIXTURES < <(find "$ROOT/tests/reader" "$ROOT/tests/plugin" "$ROOT/examples" \
    "$ROOT/fuzz/regressions" -name '*.bib' 2>/dev/null | sort)
cp "${BIB_FIXTURES[@]}" "$SEEDS/bib/"
"$BIN/fuzz_seed_values" "$SEEDS/text" "$SEEDS/author" "${BIB_FIXTURES[@]}" >/dev/null
for f in "$SEEDS"/text/*; do
    for split in , and; do
        printf '%s\n' "$split" | cat - "$f" >"$SEEDS/text_split/$split-$(basename "$f")"
    done
done
cp "$SEEDS"/author/* "$SEEDS/utf8/"
cp "$SEEDS"/author/* "$SEEDS/names/"
# The exporters read their input as choices: any bytes do as seeds.
cp "$SEEDS"/author/* "$SEEDS/export/"
# Kept inputs of earlier findings (fuzz/regressions/TARGET/) seed their target again.
for dir in "$ROOT"/fuzz/regressions/*/; do
    [[ -d $dir ]] || continue
    mkdir -p "$SEEDS/$(basename "$dir")"
    find "$dir" -type f ! -name '*.bib' -exec cp {} "$SEEDS/$(basename "$dir")/" \;
done

# seed_dirs TARGET: the seed folders of a target (the others' folders are named after them);
# max_len TARGET: its largest input.
seed_dirs() {
    case $1 in
    reader | import_*)
        echo "$SEEDS/bib"
        if [[ -d $SEEDS/$1 ]]; then echo "$SEEDS/$1"; fi
        ;;
    *) echo "$SEEDS/$1" ;;
    esac
}
max_len() {
    case $1 in
    import_* | export) echo 4096 ;;
    reader) echo 16384 ;;
    *) echo 8192 ;;
    esac
}
dict_of() {
    case $1 in
    reader | import_*) echo "$ROOT/fuzz/bib.dict" ;;
    text | text_split | author | names) echo "$ROOT/fuzz/text.dict" ;;
    esac
}

# --- the runs ---
# run_target TARGET: runs one target and writes its result line to DIR/logs/TARGET.result.
run_target() {
    local t=$1
    local corpus=$BUILD/corpus/$t findings=$BUILD/findings/$t log=$BUILD/logs/$t.log
    mkdir -p "$corpus" "$findings"
    local before after new status=0 start elapsed runs dict seeds
    before=$(find "$findings" -type f | wc -l)
    local args=(-max_total_time="$SECONDS_PER_TARGET" -max_len="$(max_len "$t")" -timeout=20
        -rss_limit_mb=3072 -close_fd_mask=1 -print_final_stats=1
        -artifact_prefix="$findings/")
    dict=$(dict_of "$t")
    [[ -n $dict ]] && args+=(-dict="$dict")
    mapfile -t seeds < <(seed_dirs "$t")
    start=$(date +%s)
    # One process until the first finding, so that the figures stay plain.
    # The caches that the PNG picture's text rendering keeps for the process are not leaks.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp} "$BIN/fuzz_$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    elapsed=$(($(date +%s) - start))
    runs=$(grep -aEo '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
    [[ -n $runs ]] || runs=$(grep -aEo '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    after=$(find "$findings" -type f | wc -l)
    new=$((after - before))
    # A failure that saved no input still counts; the log says what it was.
    ((status == 0 || new > 0)) || new=1
    {
        printf '%-26s %8s %12s %9s\n' "fuzz_$t" "${elapsed}s" "${runs:-?}" "$new"
        if ((new)); then
            grep -aE 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -5 |
                sed 's/^/    /' || true
            echo "    log: $log"
        fi
    } >"$BUILD/logs/$t.result"
}

mkdir -p "$BUILD/logs"
rm -f "$BUILD"/logs/*.result
echo "== fuzzing ${#TARGETS[@]} targets, $SECONDS_PER_TARGET s each, $JOBS at a time"
running=0
for t in "${TARGETS[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if ((running >= JOBS)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

printf '\n%-26s %8s %12s %9s\n' target time executions findings
TOTAL_FINDINGS=0
for t in "${TARGETS[@]}"; do
    cat "$BUILD/logs/$t.result"
    n=$(head -1 "$BUILD/logs/$t.result" | awk '{print $4}')
    TOTAL_FINDINGS=$((TOTAL_FINDINGS + n))
done
echo "corpora: $BUILD/corpus, findings: $BUILD/findings"
((TOTAL_FINDINGS == 0))
