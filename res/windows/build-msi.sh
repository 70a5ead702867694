#!/usr/bin/env bash
# Builds the Windows Installer package of the two programs from
# res/windows/rivo2quildo.wxs with msitools' wixl.
# Usage: res/windows/build-msi.sh VERSION BUILD_DIR OUTPUT.msi
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 VERSION BUILD_DIR OUTPUT.msi" >&2; exit 2; }
version=$1
output=$(realpath -m "$3")
build=$(realpath -m "$2")
cd "$(dirname "$0")/../.."
root=$PWD
# The locale decides the code page wixl writes the strings in (pinned there).
source scripts/reproducible.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The files packed, copied with the commit's time: the cabinet keeps each
# file's time. wixl looks sources up from the current folder only, by
# relative names.
packed=(ui/rivo2quildo.exe cli/rivo2quildo-cli.exe rivo2quildo.html LICENSE.txt LISEZMOI.txt res/rivo2quildo.ico)
mkdir -p "$tmp/in/ui" "$tmp/in/cli" "$tmp/in/res"
for f in "${packed[@]}"; do
  cp "$build/$f" "$tmp/in/$f"
done
chmod 644 "$tmp/in"/*/* "$tmp/in"/*.*
touch -d "@$SOURCE_DATE_EPOCH" "$tmp/in"/*/* "$tmp/in"/*.*

# The product and package codes, made from the version and the bytes packed
# and the package's source and maker (in the upgrade code's namespace): a
# rebuild of the same commit is the same package; another package, even of
# the same version, has codes of its own.
content=$(cd "$tmp/in" && sha256sum "${packed[@]}" |
          cat - "$root/res/windows/rivo2quildo.wxs" "$root/res/windows/build-msi.sh" | sha256sum | cut -d' ' -f1)
code() {
  python3 -c 'import sys, uuid; print("{%s}" % str(uuid.uuid5(uuid.UUID("5802F915-19ED-4E89-9D9A-69BB78450A91"), sys.argv[1])).upper())' \
    "rivo2quildo $1 $version $content"
}
product_code=$(code ProductCode)
package_code=$(code PackageCode)

# wixl says "unimplemented" of every shortcut that is not advertised, and
# writes it as asked all the same.
status=0
(cd "$tmp/in" && wixl -a x64 -D Version="$version" -D ProductCode="$product_code" -D Build=. -o "$output" \
   "$root/res/windows/rivo2quildo.wxs") 2>"$tmp/wixl.err" || status=$?
grep -v 'builder.vala:[0-9]*: unimplemented$' "$tmp/wixl.err" >&2 || true
[ "$status" -eq 0 ] || exit "$status"
# wixl leaves the database code page neutral, which Windows reads in the
# machine's own ANSI code page; the French strings are Windows-1252.
printf '\r\n\r\n1252\t_ForceCodepage\r\n' >"$tmp/_ForceCodepage.idt"
msibuild "$output" -i "$tmp/_ForceCodepage.idt"
# Nor does it write the package's language into the summary: French. Its
# package code and times are the ones above, not its own.
msibuild "$output" -s "Conversion RIVO vers QUILDO" "Projet rivo2quildo" "x64;1036" "$package_code"
made=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y/%m/%d %H:%M:%S')
printf 'PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n12\t%s\r\n13\t%s\r\n' "$made" "$made" \
  >"$tmp/_SummaryInformation.idt"
msibuild "$output" -i "$tmp/_SummaryInformation.idt"
