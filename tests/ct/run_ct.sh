#!/usr/bin/env bash
# Runs one constant-time program under Valgrind's memcheck and judges it.
#
#   run_ct.sh [--expect-reports] <valgrind> <source dir> <program> [arguments...]
#   run_ct.sh --skip <reason>        (exits 77: CTest reports "skipped")
#
# Fails when the program exits non-zero, or when memcheck reports a
# conditional jump or move, or a use as an address, of a value that depends
# on bytes the program marked secret, and the report's stack passes through
# our code: the program itself or a source file under <source dir>. Reports
# whose stack lies wholly inside the C library or the loader are not ours to
# judge. Secret bytes handed to the system (plain text written to the
# caller's file) are by design, not reported.
#
# With --expect-reports the verdict on the reports is reversed: the run must
# still exit 0, and must be reported. That is how a program with a planted
# leak checks the harness (a plain "expect failure" would also pass when the
# program crashed or Valgrind was missing).
set -u

if [ "${1:-}" = "--skip" ]; then
  echo "skipped: ${2:-}"
  exit 77
fi

expect_reports=0
if [ "${1:-}" = "--expect-reports" ]; then
  expect_reports=1
  shift
fi

valgrind=$1 src=$2 exe=$3
shift 3
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$valgrind" --tool=memcheck --error-exitcode=0 --fullpath-after= --num-callers=40 \
  --read-inline-info=yes --log-file="$log" "$exe" "$@"
rc=$?

# A report starts with its kind on one line, then "at"/"by" frame lines,
# and ends at the first line that is neither.
reports=$(awk -v src="$src" -v exe="$exe" '
  function flush() { if (inrep && ours) { print block; print "" ; n++ } inrep = 0 }
  /^==[0-9]+== (Conditional jump or move depends on uninitialised value|Use of uninitialised value of size)/ {
    flush(); inrep = 1; ours = 0; block = $0; next
  }
  inrep && /^==[0-9]+== +(at|by) 0x/ {
    block = block "\n" $0
    if (index($0, src) || index($0, "(in " exe ")")) ours = 1
    next
  }
  { flush() }
  END { flush() }
' "$log")

status=0
if [ "$rc" -ne 0 ]; then
  echo "FAIL: $exe exited with status $rc"
  status=1
fi
if [ "$expect_reports" -eq 1 ]; then
  if [ -z "$reports" ]; then
    echo "FAIL: the planted leak in $(basename "$exe") $* was not reported"
    status=1
  elif [ "$status" -eq 0 ]; then
    echo "ok: the planted leak was reported:"
    echo "$reports" | head -n 12
    exit 0
  fi
elif [ -n "$reports" ]; then
  echo "FAIL: secret-dependent branches or addresses in our code:"
  echo "$reports"
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "---- memcheck log ----"
  cat "$log"
else
  echo "ok: no secret-dependent branch or address in $(basename "$exe") $*"
fi
exit "$status"
