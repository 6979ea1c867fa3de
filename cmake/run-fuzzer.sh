#!/usr/bin/env bash
# Runs one libFuzzer target with the project's sanitizer and memory settings.
#
#   run-fuzzer.sh replay FUZZER DIR...         runs every file in the DIRs once (seeds, regressions)
#   run-fuzzer.sh fuzz FUZZER SECONDS OUT SEEDS...  fuzzes for SECONDS from the SEEDS directories
#                                              (missing ones skipped); new inputs go to
#                                              OUT/corpus, findings to OUT/findings
#
# Fails on any sanitizer report, failed check, leak, timeout or memory overrun.
#
# Memory: allocations larger than 1 GiB are refused (sanitizer_options.cpp) and the whole process
# must stay within 2 GiB. The fuzzers only ask for queue lengths and pin counts that are either
# small or far beyond that limit.
set -euo pipefail

limits=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10)

# The fuzzers' data files live in memory when possible, where the file layer's flushes cost
# nothing; the directory goes when the run ends, also after a finding.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/vornel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

mode=$1 fuzzer=$2
shift 2
case "$mode" in
  replay)
    inputs=()
    for dir in "$@"; do
      [ -d "$dir" ] || continue
      while IFS= read -r -d '' file; do inputs+=("$file"); done \
        < <(find "$dir" -type f ! -name '*.md' -print0 | sort -z)
    done
    [ ${#inputs[@]} -eq 0 ] && { echo "no inputs"; exit 0; }
    "$fuzzer" "${limits[@]}" "${inputs[@]}"
    ;;
  fuzz)
    seconds=$1 out=$2
    shift 2
    seeds=()
    for dir in "$@"; do [ -d "$dir" ] && seeds+=("$dir"); done
    mkdir -p "$out/corpus" "$out/findings"
    "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$out/findings/" "$out/corpus" "${seeds[@]}"
    ;;
  *)
    echo "usage: $0 replay FUZZER DIR... | fuzz FUZZER SECONDS OUT SEEDS..." >&2
    exit 2
    ;;
esac
