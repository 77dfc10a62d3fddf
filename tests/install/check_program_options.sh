#!/usr/bin/env bash
# check_program_options.sh ZEPHYRA ZEPHYRA_CLI: --help, --version and an unknown option.
set -uo pipefail
gui=$1 cli=$2
failed=0
fail() { echo "check_program_options: $*" >&2; failed=1; }
# expect NAME CODE STREAM PATTERN -- COMMAND...: the exit code, and a line of the chosen stream
# (out or err) matching the extended regular expression.
expect() {
  local name=$1 code=$2 stream=$3 pattern=$4; shift 5
  local out err rc
  out=$(mktemp) err=$(mktemp)
  "$@" >"$out" 2>"$err"; rc=$?
  [ "$rc" -eq "$code" ] || fail "$name: exit $rc, expected $code"
  grep -Eq -- "$pattern" "$([ "$stream" = out ] && echo "$out" || echo "$err")" ||
    fail "$name: no line matches $pattern in std$stream: $(cat "$out" "$err")"
  rm -f "$out" "$err"
}
version='[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+'
libs='libcurl/[0-9.]+ OpenSSL/[0-9.]+ SQLite/[0-9.]+'
expect "cli --version" 0 out "^zephyra-cli $version\$" -- "$cli" --version
expect "cli --version libraries" 0 out "^$libs\$" -- "$cli" --version
expect "cli -V" 0 out "^zephyra-cli $version\$" -- "$cli" -V
expect "cli --help" 0 out '^Usage: zephyra-cli ' -- "$cli" --help
expect "cli --help exit codes" 0 out '^  130 +interrupted' -- "$cli" --help
expect "cli -h after an input" 0 out '^Usage: zephyra-cli ' -- "$cli" cats -h
expect "cli unknown option" 2 err '^Usage: zephyra-cli ' -- "$cli" --colour cats
expect "cli unknown option named" 2 err 'unknown option --colour' -- "$cli" --colour cats
expect "cli nothing to do" 2 err 'nothing to download' -- "$cli"
expect "gui --version" 0 out "^zephyra $version\$" -- "$gui" --version
expect "gui --version libraries" 0 out "^$libs Qt/6\.[0-9.]+\$" -- "$gui" --version
expect "gui --help" 0 out '^Usage: zephyra ' -- "$gui" --help
expect "gui --help addresses" 0 out '^Usage: zephyra \[OPTION\]\.\.\. \[ADDRESS\]\.\.\.$' -- "$gui" --help
expect "gui unknown option" 2 err '^Usage: zephyra ' -- "$gui" --bogus
expect "gui unknown short option" 2 err 'unknown option -x' -- "$gui" -x
expect "gui --help log level" 0 out '^  --log-level LEVEL ' -- "$gui" --help
expect "gui --log-level unknown" 2 err 'log-level is error, warn, info or debug' -- "$gui" --log-level loud
expect "gui --log-level missing" 2 err 'log-level is error, warn, info or debug' -- "$gui" --log-level
expect "gui --log-level= unknown" 2 err 'log-level is error, warn, info or debug' -- "$gui" --log-level=
expect "gui --log-level then --version" 0 out "^zephyra $version\$" -- "$gui" --log-level debug --version
expect "gui --log-level value is not a word" 2 err 'unknown option -stray' -- "$gui" --log-level=warn --log-level info -stray
expect "cli --help verbose" 0 out '^      --verbose ' -- "$cli" --help
exit $failed
