#!/usr/bin/env bash
# The installed desktop entry, metainfo and MIME package, checked with the
# desktop's own tools: the validators, then update-mime-database and what
# gio and xdg-mime (as on GNOME) make of the samples by name and by content.
set -uo pipefail
prefix=$ZAM_PREFIX samples=$ZAM_SAMPLES gui=$1
id=$ZAMVIEW_APP_ID
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if [ "$gui" = ON ]; then
  desktop_file=$prefix/share/applications/$id.desktop
  metainfo=$prefix/share/metainfo/$id.metainfo.xml
  desktop-file-validate "$desktop_file" || fail "desktop-file-validate $desktop_file"
  appstreamcli validate --no-net "$metainfo" > "$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
  # One application ID; the metainfo offers the types the entry opens.
  grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
  grep -q "<screenshot" "$metainfo" && grep -q "<caption>" "$metainfo" || fail "screenshot description"
  entry_types=$(sed -n 's/^MimeType=//p' "$desktop_file" | tr ';' '\n' | sed '/^$/d' | sort)
  offered=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
  [ "$entry_types" = "$offered" ] || fail "desktop entry types ($entry_types) != metainfo ($offered)"
  [ "$entry_types" = "$(printf 'image/x-tav\nimage/x-zam')" ] || fail "desktop entry types: $entry_types"
fi

# The MIME database as a desktop builds it from the installed package.
mkdir -p "$scratch/data/mime/packages" "$scratch/home" "$scratch/files"
cp "$prefix/share/mime/packages/zamview.xml" "$scratch/data/mime/packages/"
export XDG_DATA_HOME=$scratch/home XDG_DATA_DIRS=$scratch/data:/usr/share
update-mime-database "$scratch/data/mime" || fail "update-mime-database"

expect_type() {  # FILE TYPE
  local gio_type xdg_type
  gio_type=$(gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p')
  xdg_type=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1")
  [ "$gio_type" = "$2" ] || fail "gio info $(basename "$1"): $gio_type, not $2"
  [ "$xdg_type" = "$2" ] || fail "xdg-mime query filetype $(basename "$1"): $xdg_type, not $2"
}

for sample in "$samples"/*.zam "$samples"/*.tav; do
  name=$(basename "$sample")
  type=image/x-${name##*.}
  expect_type "$sample" "$type"                        # by name and content
  cp "$sample" "$scratch/files/${name%.*}"             # by content alone
  expect_type "$scratch/files/${name%.*}" "$type"
done
printf 'neither\n' > "$scratch/files/named.zam"
printf 'neither\n' > "$scratch/files/named.tav"
expect_type "$scratch/files/named.zam" image/x-zam       # by name alone
expect_type "$scratch/files/named.tav" image/x-tav
# Text that begins like a stream, and a stream version no decoder reads.
printf 'TAVERN by the sea\n' > "$scratch/files/tavern"
expect_type "$scratch/files/tavern" text/plain
printf 'TAV\0\3\0\100' > "$scratch/files/version3"
expect_type "$scratch/files/version3" application/octet-stream
# The old names are aliases.
grep -q '<alias type="application/x-zam"/>' "$scratch/data/mime/packages/zamview.xml" &&
  grep -q '^application/x-zam image/x-zam$' "$scratch/data/mime/aliases" &&
  grep -q '^application/x-tav image/x-tav$' "$scratch/data/mime/aliases" || fail "aliases"

[ $failures -eq 0 ] && echo "desktop files: all checks passed"
exit $((failures > 0))
