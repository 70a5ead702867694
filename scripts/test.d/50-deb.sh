#!/usr/bin/env bash
# The Debian package as a user gets it: built, checked by lintian, installed
# with apt, its command line run against the build tree's, its menu entry and
# metainfo validated, then purged without leaving a file behind.
# Installs and removes the package rivo2quildo on this machine (root or sudo).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "50-deb: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

bash scripts/build-deb.sh
debs=(build/deb/rivo2quildo_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in build/deb, found: ${debs[*]}"
deb=${debs[0]}

echo "50-deb: lintian"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

# The files the package owns, to find any left after the purge.
mapfile -t owned < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')

tmp=$(mktemp -d)
installed=0
cleanup() {
  [ $installed -eq 0 ] || apt_get purge rivo2quildo || true
  rm -rf "$tmp"
}
trap cleanup EXIT
apt_get() { $sudo apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; false; }; }

if dpkg-query -W -f='${Status}' rivo2quildo 2>/dev/null | grep -q "install ok installed"; then
  echo "50-deb: removing the rivo2quildo already installed"
  apt_get purge rivo2quildo || fail "apt-get purge rivo2quildo failed"
fi

echo "50-deb: apt-get install ./$deb"
apt_get install "./$deb" || fail "apt-get install ./$deb failed"
installed=1

for f in /usr/bin/rivo2quildo /usr/bin/rivo2quildo-cli; do
  file -b "$f" | grep -q ', stripped' || fail "$f is not stripped"
done
[ "$(man -w rivo2quildo-cli)" = /usr/share/man/man1/rivo2quildo-cli.1.gz ] || fail "man does not find rivo2quildo-cli(1)"

page=/usr/share/rivo2quildo/rivo2quildo.html
cmp -s "$page" build/web/web/rivo2quildo.html || fail "$page is not the page scripts/build-web.sh built"
grep -qF "connect-src 'none'" "$page" || fail "$page forbids no connection"
zgrep -qF "$page" /usr/share/man/man1/rivo2quildo.1.gz || fail "the manual page rivo2quildo(1) does not name $page"

build/deb/cli/rivo2quildo-cli examples/extraction-rivo.csv "$tmp/build-tree.csv"
/usr/bin/rivo2quildo-cli examples/extraction-rivo.csv "$tmp/installed.csv" || fail "the installed rivo2quildo-cli failed"
cmp "$tmp/build-tree.csv" "$tmp/installed.csv" || fail "the installed rivo2quildo-cli writes other bytes"
[ -s "$tmp/installed.csv" ] || fail "empty conversion of the example"

# The installed window program finds every library and plugin it needs: it
# is still running, offscreen, when stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/rivo2quildo >"$tmp/window.log" 2>&1 || status=$?
[ $status -eq 124 ] || { cat "$tmp/window.log" >&2; fail "/usr/bin/rivo2quildo ended with status $status"; }

echo "50-deb: desktop-file-validate, appstreamcli validate --pedantic"
desktop=/usr/share/applications/rivo2quildo.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "$desktop: $out"
grep -qx 'Icon=rivo2quildo' "$desktop" || fail "$desktop does not name the icon rivo2quildo"
[ -f /usr/share/icons/hicolor/48x48/apps/rivo2quildo.png ] || fail "no icon in the hicolor theme"
svg=/usr/share/icons/hicolor/scalable/apps/rivo2quildo.svg
cmp -s "$svg" res/linux/icons/scalable/apps/rivo2quildo.svg || fail "$svg is not the icon's drawing"
copyright=/usr/share/doc/rivo2quildo/copyright
grep -qx 'License: MIT' "$copyright" && grep -qF 'Permission is hereby granted, free of charge' "$copyright" ||
  fail "$copyright does not carry the MIT licence"
metainfo=$(printf '%s\n' "${owned[@]}" | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') ||
  fail "no metainfo file in the package"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "$metainfo names no MIT licence"
out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) &&
  ! grep -q '^[EWIP]: ' <<<"$out" || fail "$metainfo: $out"
# The metainfo, its menu entry and its icon agree, in the package's own tree.
dpkg-deb -x "$deb" "$tmp/tree"
out=$(appstreamcli validate-tree --pedantic --no-net "$tmp/tree" 2>&1) &&
  ! grep -q '^[EWIP]: ' <<<"$out" || fail "the package's tree: $out"

echo "50-deb: apt-get purge rivo2quildo"
apt_get purge rivo2quildo || fail "apt-get purge rivo2quildo failed"
installed=0
left=()
for f in "${owned[@]}"; do
  [ ! -e "$f" ] || left+=("$f")
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
ls /usr/bin/rivo2quildo* >/dev/null 2>&1 && fail "/usr/bin still holds $(ls /usr/bin/rivo2quildo*)"
echo "50-deb: $deb built, checked, installed, run and purged"
