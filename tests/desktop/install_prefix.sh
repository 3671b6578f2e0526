#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user would, for the desktop
# tests to use from outside; checks that everything lands where it belongs.
# usage: install_prefix.sh BUILD PREFIX GUI(ON|OFF) PIXBUF_MODULEDIR QT_PLUGINDIR
# (the plugin folders empty where the plugin is not built)
set -euo pipefail
build=$1 prefix=$2 gui=$3 pixbuf_moduledir=$4 qt_plugindir=$5

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null

expected=(
  bin/zamtool bin/zam-thumbnailer
  share/zamview/16gray.pal
  share/mime/packages/zamview.xml
  share/thumbnailers/zamview.thumbnailer
  share/man/man1/zamtool.1 share/man/man1/zam-thumbnailer.1
  share/bash-completion/completions/zamtool
  include/zamdecoder/zamdecoder.h include/zamdecoder/zamanimation.h
)
[ -n "$pixbuf_moduledir" ] && expected+=("$pixbuf_moduledir/libpixbufloader-zam.so")
[ -n "$qt_plugindir" ] && expected+=("$qt_plugindir/imageformats/libqzam.so")
if [ "$gui" = ON ]; then
  expected+=(
    bin/zamview share/man/man1/zamview.1
    share/applications/$ZAMVIEW_APP_ID.desktop
    share/dbus-1/services/$ZAMVIEW_APP_ID.service
    share/metainfo/$ZAMVIEW_APP_ID.metainfo.xml
    share/icons/hicolor/scalable/apps/zamview.svg
  )
fi
status=0
for file in "${expected[@]}"; do
  if [ ! -f "$prefix/$file" ]; then
    echo "not installed: $file" >&2
    status=1
  fi
done
# The palette is data, not a program.
if [ -e "$prefix/bin/16gray.pal" ]; then
  echo "16gray.pal installed into bin/" >&2
  status=1
fi
if ! compgen -G "$prefix/lib*/libzamdecoder.a" > /dev/null && \
   ! compgen -G "$prefix/lib/*/libzamdecoder.a" > /dev/null; then
  echo "not installed: libzamdecoder.a" >&2
  status=1
fi
exit $status
