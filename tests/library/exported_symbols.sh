#!/usr/bin/env bash
# The installed shared library has its SONAME and exports the C interface and
# nothing else: every function the installed headers declare, no other symbol.
set -euo pipefail
prefix=$1 libdir=$2
lib=$prefix/$libdir/libzamdecoder.so.1

soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
if [ "$soname" != libzamdecoder.so.1 ]; then
  echo "SONAME is '$soname', not libzamdecoder.so.1"; exit 1
fi

exported=$(nm -D --defined-only --format=posix "$lib" | awk '{ print $1 }' | sort -u)
others=$(grep -v '^zam_' <<< "$exported" || true)
if [ -n "$others" ]; then
  echo "exported beside the interface:"; echo "$others"; exit 1
fi

declared=$(grep -h '^ZAM_API' "$prefix"/include/zamdecoder/*.h |
           sed -E 's/^[^(]*[ *]([A-Za-z_0-9]+)\(.*/\1/' | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ]; then
  echo "declared but not exported:"; echo "$missing"; exit 1
fi
echo "$(wc -l <<< "$exported") symbols exported, each declared by the headers"
