#!/usr/bin/env bash
# The Debian packages as a user meets them: made by CPack from this build,
# their control data and contents, installed with dpkg into a scratch root and
# used from there, purged again, and lintian's verdict (no error).
#   deb_test.sh SOURCE BUILD WORK
set -euo pipefail
source=$1 build=$2 work=$3
samples=$source/samples examples=$source/examples
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(cache CMAKE_INSTALL_PREFIX)" != /usr ]; then
  # Packages come from a build for /usr: the test keeps one of its own.
  tree=$work.tree
  cmake -S "$source" -B "$tree" -G "$(cache CMAKE_GENERATOR)" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_BUILD_TYPE=Release -DZAM_TESTS=OFF -DZAM_GUI="$(cache ZAM_GUI)" \
    -DZAM_PYTHON="$(cache ZAM_PYTHON)" > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure a build for /usr"; }
  cmake --build "$tree" -j 8 > "$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "build for /usr"; }
  build=$tree
fi
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/debs" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
cd "$work/debs"
packages=(zamview zamtool zamview-common zam-pixbuf-loader qt6-zam-image-plugin
          libzamdecoder1 libzamdecoder-dev python3-zamdecoder)
deb() { echo "$1"_*.deb; }
for p in "${packages[@]}"; do [ -f "$(deb "$p")" ] || fail "no package $p"; done

# Control data: dependencies between the packages and from dpkg-shlibdeps,
# the library's shlibs and ldconfig trigger.
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
has() { [[ "$2" == *"$3"* ]] || fail "$1: '$3' not in '$2'"; }
version=$(field libzamdecoder1 Version)
has "dev Depends" "$(field libzamdecoder-dev Depends)" "libzamdecoder1 (= $version)"
has "library Depends" "$(field libzamdecoder1 Depends)" "libc6"
for p in zamview zamtool zam-pixbuf-loader qt6-zam-image-plugin; do
  has "$p Depends" "$(field "$p" Depends)" "zamview-common (= $version)"
done
has "viewer Depends" "$(field zamview Depends)" "libqt6widgets6"
has "loader Depends" "$(field zam-pixbuf-loader Depends)" "libgdk-pixbuf"
has "Qt plugin Depends" "$(field qt6-zam-image-plugin Depends)" "libqt6gui6"
has "tools Depends" "$(field zamtool Depends)" "libpng16"
has "common Architecture" "$(field zamview-common Architecture)" "all"
has "python Depends" "$(field python3-zamdecoder Depends)" "python3 (>= "
has "python Depends" "$(field python3-zamdecoder Depends)" "libstdc++6"
has "shlibs" "$(dpkg-deb -I "$(deb libzamdecoder1)" shlibs)" "libzamdecoder 1 libzamdecoder1 (>= $version)"
has "triggers" "$(dpkg-deb -I "$(deb libzamdecoder1)" triggers)" "activate-noawait ldconfig"

# Contents: each package holds its own files, and no file is in two packages.
contents() { dpkg-deb -c "$(deb "$1")" | awk '{ print $6 }' | sed 's|^\./||'; }
expect() {
  local p=$1 pattern; shift
  for pattern; do contents "$p" | grep -qE "$pattern" || fail "$p has no file like $pattern"; done
}
expect libzamdecoder1 '^usr/lib/(.*/)?libzamdecoder\.so\.1$' '^usr/lib/(.*/)?libzamdecoder\.so\.1\.0\.0$' \
  '^usr/share/doc/libzamdecoder1/copyright$'
expect libzamdecoder-dev '^usr/include/zamdecoder/zamdecoder\.h$' '^usr/include/zamdecoder/zamanimation\.h$' \
  '/libzamdecoder\.so$' '/libzamdecoder\.a$' '/pkgconfig/zamdecoder\.pc$' \
  '/cmake/ZamDecoder/ZamDecoderConfig\.cmake$' '/cmake/ZamDecoder/ZamDecoderConfigVersion\.cmake$'
expect python3-zamdecoder '^usr/lib/python3[^/]*/dist-packages/zamdecoder/__init__\.py$' \
  '/zamdecoder/pillow\.py$' '/zamdecoder/_zamdecoder\.cpython-[^/]*\.so$'
expect zamview '^usr/bin/zamview$' '^usr/share/applications/[^/]*\.desktop$' \
  '^usr/share/metainfo/[^/]*\.metainfo\.xml$' '^usr/share/dbus-1/services/[^/]*\.service$' \
  '^usr/share/icons/hicolor/scalable/apps/zamview\.svg$' '^usr/share/man/man1/zamview\.1'
expect zamtool '^usr/bin/zamtool$' '^usr/bin/zam-thumbnailer$' '^usr/share/thumbnailers/zamview\.thumbnailer$' \
  '^usr/share/bash-completion/completions/zamtool$' '^usr/share/man/man1/zamtool\.1' \
  '^usr/share/man/man1/zam-thumbnailer\.1'
expect zamview-common '^usr/share/zamview/16gray\.pal$' '^usr/share/mime/packages/zamview\.xml$'
expect zam-pixbuf-loader '/gdk-pixbuf-2\.0/[^/]*/loaders/libpixbufloader-zam\.so$'
expect qt6-zam-image-plugin '/plugins/imageformats/libqzam\.so$'
twice=$(for p in "${packages[@]}"; do contents "$p" | grep -v '/$'; done | sort | uniq -d)
[ -z "$twice" ] || fail "in two packages: $twice"

# Installed into a scratch root (the system's own packages are not in its
# database, hence --force-depends), then used from there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
as_user=()
[ "$(id -u)" -eq 0 ] || as_user=(--force-not-root)
dpkg=(dpkg --root="$root" --force-depends --force-script-chrootless "${as_user[@]}")
"${dpkg[@]}" -i ./*.deb > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
for p in "${packages[@]}"; do
  has "$p status" "$("${dpkg[@]}" -s "$p" | grep '^Status:')" "install ok installed"
done

pc=$(dirname "$(find "$root/usr/lib" -name zamdecoder.pc)")
libdir=$(PKG_CONFIG_PATH=$pc pkg-config --variable=libdir zamdecoder)
[ "$(realpath "$libdir")" = "$(realpath "$(dirname "$pc")")" ] || fail "pkg-config's libdir is $libdir"
cc -std=c99 "$examples/zaminfo.c" -o "$work/zaminfo" $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs zamdecoder)
LD_LIBRARY_PATH=$libdir "$work/zaminfo" "$samples/walk.zam" "$work/walk.ppm" | grep -q '64x48' ||
  fail "the example built against the package"
module_dir=$(dirname "$(find "$root/usr/lib" -path '*/dist-packages/zamdecoder' -type d)")
PYTHONPATH=$module_dir /usr/bin/python3 - "$root" "$samples/objects-8bpp.tav" <<'PY' ||
import sys
import zamdecoder, zamdecoder.pillow
from PIL import Image
assert zamdecoder.__file__.startswith(sys.argv[1]), zamdecoder.__file__
with Image.open(sys.argv[2]) as image:
    assert image.n_frames == zamdecoder.open(sys.argv[2]).frame_count > 1
PY
  fail "the Python module of the package"

"${dpkg[@]}" --purge "${packages[@]}" > "$work/dpkg-purge.log" 2>&1 ||
  { cat "$work/dpkg-purge.log"; fail "dpkg --purge"; }
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
[ -z "$left" ] || fail "left after purging: $left"

# lintian: warnings are shown, errors fail.
lintian --tag-display-limit 0 ./*.deb > "$work/lintian.log" 2>&1 || true
grep -E '^[EW]: ' "$work/lintian.log" || true
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
echo "${#packages[@]} packages: contents, control data, scratch install and lintian checked"
