#!/usr/bin/env bash
# scripts/run-fuzz counts sanitizer reports in a target's log as findings: a table of sample logs
# (what libFuzzer and the sanitizers print) and the number of reports each must give.
set -euo pipefail
RUN_FUZZ=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

expect() {  # name, expected count, log text
  printf '%s\n' "$3" >"$tmp/$1.log"
  local got
  got=$(bash "$RUN_FUZZ" --count-reports "$tmp/$1.log")
  if [[ $got != "$2" ]]; then
    echo "FAILED: $1: $got reports, expected $2"
    failed=1
  fi
}

expect clean 0 'INFO: Seed: 1234
#2	INITED cov: 120 ft: 130 corp: 4/40b exec/s: 0 rss: 30Mb
Done 51234 runs in 3 second(s)
stat::number_of_executed_units: 51234'
expect undefined_behaviour 1 'INFO: Seed: 1234
engine/automation.cpp:40:15: runtime error: 1e+30 is outside the range of representable values of type '"'"'long long'"'"'
SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior engine/automation.cpp:40:15 in
==4321== ERROR: libFuzzer: deadly signal'
expect two_recovered_reports 2 'net/x.cpp:10:3: runtime error: signed integer overflow: 2147483647 + 1
net/x.cpp:12:9: runtime error: shift exponent 40 is too large for 32-bit type '"'"'int'"'"'
Done 100 runs in 3 second(s)'
expect address 1 '=================================================================
==77==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011
SUMMARY: AddressSanitizer: heap-buffer-overflow fuzz/fuzz_dispatch.cpp:20'
expect leak 1 '==78==ERROR: LeakSanitizer: detected memory leaks
SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).'
expect words_alone 0 'the runtime error: path is documented; AddressSanitizer is on'

if bash "$RUN_FUZZ" --count-reports "$tmp/missing.log" 2>/dev/null; then
  echo "FAILED: a missing log is not an error"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "run-fuzz report counting: every case as expected"
exit $failed
