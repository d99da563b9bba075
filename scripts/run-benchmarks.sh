#!/usr/bin/env bash
# Runs every benchmark program of a build folder (default: build) once,
# briefly, so that a broken benchmark is seen: fails when a program exits
# non-zero or reports a benchmark that ended in an error. The figures are not
# judged here. Extra arguments go to every program.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true

mapfile -t programs < <(find "$dir" -maxdepth 1 -type f -name 'bench_*' -executable | LC_ALL=C sort)
if [ "${#programs[@]}" -eq 0 ]; then
  echo "run-benchmarks: no bench_* programs in $dir" >&2
  exit 1
fi

# Programs whose whole set would take too long for a brief run get a filter
# that still runs each of their benchmark functions.
declare -A filters=(
  # Every operation, hot and cold, at one image size: the other sizes run
  # the same code, and each cold size first fills a 1.5 GB pool.
  [bench_ARGB8888Blend]='--benchmark_filter=/800x600/'
  # Every operation hot, and one of them cold: the cold runs differ only in
  # the pool of images they walk, and each distinct cold pool first fills
  # 1.5 GB, which takes far longer than the brief run of the operations.
  [bench_ARGB8888Draw]='--benchmark_filter=/hot/|^fillalpha/cold/'
)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
start=$(date +%s)
for program in "${programs[@]}"; do
  name=$(basename "$program")
  began=$(date +%s)
  status=0
  # Google Benchmark 1.7 takes the minimum time as plain seconds.
  # shellcheck disable=SC2086
  "$program" --benchmark_min_time=0.01 ${filters[$name]:-} --benchmark_out="$logs/$name.json" \
    --benchmark_out_format=json "$@" >"$logs/$name.log" 2>&1 || status=$?
  took=$(($(date +%s) - began))
  if [ "$status" -ne 0 ]; then
    echo "FAILED $name (exit status $status, ${took} s):"
    tail -n 20 "$logs/$name.log"
    failed=$((failed + 1))
  elif grep -q '"error_occurred": *true' "$logs/$name.json"; then
    echo "FAILED $name (a benchmark ended in an error, ${took} s):"
    grep -B1 -A1 'ERROR OCCURRED' "$logs/$name.log" || tail -n 20 "$logs/$name.log"
    failed=$((failed + 1))
  else
    echo "ok     $name (${took} s)"
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "run-benchmarks: $failed of ${#programs[@]} benchmark programs failed"
  exit 1
fi
echo "run-benchmarks: ${#programs[@]} benchmark programs ran in $(($(date +%s) - start)) s"
