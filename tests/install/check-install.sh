#!/usr/bin/env bash
# Installs the build into a temporary prefix, validates the installed desktop
# entry and AppStream metainfo, checks the icon theme's files, and starts the
# installed programs from that prefix: they must find the installed built-in
# catalog, not the build tree's.
#   check-install.sh BUILD_DIR APPLICATION_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2
  fail "appstreamcli validate $metainfo"
}
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=qiro" "$desktop" || fail "the desktop entry does not start qiro"
test -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  test -s "$png" || fail "no ${size}x${size} icon"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
done

# The installed programs, in a throw-away home.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_CACHE_HOME=$work/home/cache XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

[ "$("$prefix/bin/qiro" --version)" = "Qiro $version" ] || fail "qiro --version"
resources=$("$prefix/bin/qiro-tool" paths | sed -n 's/^builtInResources: //p')
[ "$resources" = "$prefix/share/qiro/demo" ] || fail "qiro-tool finds its resources at '$resources'"
catalog=$("$prefix/bin/qiro-tool" catalog refresh)
grep -qx "wallpapers: 4" <<<"$catalog" || fail "the installed built-in catalog: $catalog"
# The application shows its gallery only once it has a catalog: a
# screenshot of it means the installed qiro found the installed one.
"$prefix/bin/qiro" --screenshot "$work/gallery.png" --quit-after 60000 || fail "qiro --screenshot"
test -s "$work/gallery.png" || fail "the installed qiro showed no catalog"
echo "installed into $prefix: valid, and finds $resources"
