#!/usr/bin/env bash
# Installs the library, its development files and the Python module into
# PREFIX by way of another folder, then moves them there: whatever uses the
# prefix afterwards shows that nothing depends on where it was installed.
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix" "$prefix.stage"
for component in library development python; do
  cmake --install "$build" --prefix "$prefix.stage" --component "$component" > /dev/null
done
mv "$prefix.stage" "$prefix"
