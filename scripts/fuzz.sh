#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ in build-fuzz/ with clang and runs each one
# for SECONDS_PER_TARGET seconds (default 60) on a fresh copy of its seed
# corpus, so the committed corpus never grows. Prints the runs and the
# coverage of each target; exits non-zero when any target reports a crash, a
# hang, a leak, a sanitizer report or a failed check (its input is kept in
# build-fuzz/runs/<target>/artifacts/).
#   VELLORA_FUZZ_DIR      the build folder (default: build-fuzz)
#   VELLORA_FUZZ_TARGETS  the targets to run, blank-separated (default: all)
#   VELLORA_FUZZ_RUNS     also stop each target after this many runs
#   VELLORA_FUZZ_FORK     run each target as this many child processes
#                         (libFuzzer's -fork), each started afresh per job
# For long runs: VELLORA_FUZZ_FORK=2 scripts/fuzz.sh 600. One long-lived
# process grows its corpus in memory and, on a loaded machine, can stall
# long enough in the sanitizer's allocator to be reported as a time-out;
# forked jobs stay small and run several times faster.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configure.sh
source scripts/configure.sh

seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2; exit 2 ;;
esac

scripts/install-deps.sh

build_dir=${VELLORA_FUZZ_DIR:-build-fuzz}
options=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_CXX_COMPILER=clang++
  -DBUILD_TESTING=OFF
  -DVELLORA_FUZZ=ON
  -DVELLORA_WERROR=ON
)
configure_build "$build_dir" "${options[@]}"
# Only the targets and the layers below them, not the widgets or the programs.
cmake --build "$build_dir" --target vellora_fuzzers --parallel "$(nproc)"

targets=(${VELLORA_FUZZ_TARGETS:-favorites catalog config description compound picture})
# A failed check aborts; a leak or an undefined behaviour is a failure too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# A value of libFuzzer's last status line ("cov: 185 ft: 427 corp: 110/7003b").
field() { sed -nE "s|.* $1: ([0-9]+(/[0-9]+[KMG]?b)?) .*|\\1|p" <<<"$status_line"; }
# A value of the final statistics ("stat::number_of_executed_units: 103124").
final_stat() { sed -nE "s/^stat::$1:[[:space:]]+([0-9]+)/\\1/p" "$2"; }

limits=(-max_total_time="$seconds")
[ -n "${VELLORA_FUZZ_RUNS:-}" ] && limits+=(-runs="$VELLORA_FUZZ_RUNS")
fork=${VELLORA_FUZZ_FORK:-}
[ -n "$fork" ] && limits+=(-fork="$fork")

failed=()
printf '%-12s %12s %10s %6s %7s %14s  %s\n' target runs exec/s cov ft corpus result
for target in "${targets[@]}"; do
  run_dir="$build_dir/runs/$target"
  rm -rf "$run_dir"
  mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
  cp fuzz/corpus/"$target"/* "$run_dir/corpus/"
  log="$run_dir/fuzz.log"
  result=ok
  if ! "$build_dir/fuzz/fuzz_$target" \
      "${limits[@]}" -timeout=10 -rss_limit_mb=2048 \
      -dict="fuzz/dict/$target.dict" -print_final_stats=1 \
      -artifact_prefix="$run_dir/artifacts/" "$run_dir/corpus" >"$log" 2>&1; then
    result="FAILED (see $log)"
    failed+=("$target")
  fi
  # The last status line holds the coverage and the corpus (units/bytes);
  # the final statistics hold the runs and their rate.
  status_line=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  if [ -n "$fork" ]; then
    # Forked runs print no final statistics: the last status line
    # ("#12748277: cov: 570 ft: 827 corp: 182 exec/s 14798 ...") has them.
    runs=$(sed -nE 's/^#([0-9]+): .*/\1/p' <<<"$status_line")
    speed=$(sed -nE 's|.* exec/s ([0-9]+) .*|\1|p' <<<"$status_line")
  else
    runs=$(final_stat number_of_executed_units "$log")
    speed=$(final_stat average_exec_per_sec "$log")
  fi
  printf '%-12s %12s %10s %6s %7s %14s  %s\n' "$target" "${runs:--}" "${speed:--}" \
    "$(field cov)" "$(field ft)" "$(field corp)" "$result"
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]}" >&2
  for target in "${failed[@]}"; do
    echo "--- $target" >&2
    grep -E 'ERROR|SUMMARY|FUZZ_CHECK|runtime error|Test unit written' "$build_dir/runs/$target/fuzz.log" | head -n 20 >&2 || true
  done
  exit 1
fi
