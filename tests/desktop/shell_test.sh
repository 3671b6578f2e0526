#!/usr/bin/env bash
# The installed manual pages render with man, and the installed bash
# completion of zamtool offers its commands, options and files.
set -uo pipefail
prefix=$ZAM_PREFIX samples=$ZAM_SAMPLES
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for page in "$prefix"/share/man/man1/*.1; do
  name=$(basename "$page" .1)
  text=$(MANWIDTH=80 man --warnings -l "$page" 2> /tmp/man-$$.log)
  [ -s /tmp/man-$$.log ] && { cat /tmp/man-$$.log >&2; fail "man -l $name warns"; }
  for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -q "^$heading" <<< "$text" || fail "$name(1) has no $heading"
  done
  grep -q "^ *$name - " <<< "$text" || fail "$name(1) does not name itself"
done
rm -f /tmp/man-$$.log
for name in zamtool zam-thumbnailer; do
  [ -f "$prefix/share/man/man1/$name.1" ] || fail "no manual page for $name"
done

complete_words() {  # WORD... (the last is completed)
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _zamtool
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$prefix/share/bash-completion/completions/zamtool" "$@"
}
expect_completion() {  # EXPECTED WORD...
  local expected=$1; shift
  local got; got=$(complete_words "$@")
  [ "$got" = "$expected" ] || fail "zamtool ${*:2}<TAB>: '$got', not '$expected'"
}

expect_completion "--help --version convert frames info objects " zamtool ""
expect_completion "frames " zamtool fr
expect_completion "--help --json --quiet --verbose " zamtool info -
expect_completion "--force --help --output --quiet --raw --verbose -o " zamtool frames walk.zam -
expect_completion "apng gif png sheet webp " zamtool convert walk.zam --to ""
cd "$samples"
expect_completion "walk.zam " zamtool frames wa
expect_completion "objects-1bpp.tav objects-2bpp.tav objects-4bpp.tav objects-8bpp.tav " \
  zamtool info objects-
# -o wants a folder; text files are not offered as animations.
scratch=$(mktemp -d)
mkdir "$scratch/out" && touch "$scratch/out.txt" "$scratch/outer.zam"
cd "$scratch"
expect_completion "out " zamtool frames walk.zam -o ou
expect_completion "out outer.zam " zamtool info ou
rm -rf "$scratch"

[ $failures -eq 0 ] && echo "manual pages and completion: all checks passed"
exit $((failures > 0))
