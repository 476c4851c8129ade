# Shared by the shape-matrix scripts (sourced, not run): the loop over their cells, the table and the
# figures of a score report.
# The sourcing script defines the array `cells` (each entry "name|..."), the variable `bench_dir`
# and the function run_cell, which writes the cell's line of the table to $bench_dir/<name>.row.

# Usage: run_cells JOBS. Runs run_cell for every cell, JOBS side by side.
run_cells() {
  local jobs=$1 running=0 cell
  for cell in "${cells[@]}"; do
    rm -f "$bench_dir/${cell%%|*}.row"
    run_cell "$cell" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
}

# Usage: print_table FORMAT HEADING... Prints the heading and every cell's row (also to
# $bench_dir/matrix.txt).
print_table() {
  local format=$1 table="$bench_dir/matrix.txt" cell row
  shift
  # shellcheck disable=SC2059 # the format is the caller's
  printf "$format" "$@" | tee "$table"
  for cell in "${cells[@]}"; do
    row="$bench_dir/${cell%%|*}.row"
    if [ -f "$row" ]; then tee -a "$table" <"$row"; else printf '%s no result\n' "${cell%%|*}" | tee -a "$table"; fi
  done
}

# Usage: report_recall|report_recall3|report_precision|report_twice REPORT. The one-to-one recall
# (of all findable planted features, and of those with 3 or more planted isotopes), precision and
# planted features matched twice of a zvx-feature-score report.
report_recall() { awk '/^recall / { print $2; exit }' "$1"; }
report_recall3() { awk '/^recall of findable features with 3 or more/ { print $11; exit }' "$1"; }
report_precision() {
  awk '/^matched twice/ { for (i = 1; i < NF; ++i) if ($i == "precision") { print $(i + 1); exit } }' "$1"
}
report_twice() { awk '/^matched twice/ { print $3; exit }' "$1"; }
