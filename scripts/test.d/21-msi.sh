#!/usr/bin/env bash
# The Windows packages. The zip's contents; the MSI's tables read with
# msiinfo, then, under Wine in a prefix of its own and headless under Xvfb, a
# silent install, the installed programs run, a major upgrade, refused
# downgrades, and a silent removal that leaves nothing behind.
# R2Q_MINGW_BUILD (default build/mingw) may be set.
set -uo pipefail
self=$(realpath "$0")
cd "$(dirname "$0")/../.."
root=$PWD
build=${R2Q_MINGW_BUILD:-build/mingw}
work=$root/$build/msi-test
# Never changes from one version to the next: it is how an upgrade finds the
# product to replace.
upgrade_code={5802F915-19ED-4E89-9D9A-69BB78450A91}
name="Conversion RIVO vers QUILDO"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# check WHAT COMMAND...: WHAT is reported when COMMAND fails.
check() { local what=$1; shift; "$@" || fail "$what"; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; }

# table MSI TABLE: the table's rows as tab-separated fields, without the
# three heading lines. Run elsewhere: msiinfo writes a table's binary
# columns (the icon) into files of the current folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
table() { (cd "$scratch" && msiinfo export "$1" "$2") | tr -d '\r' | tail -n +4; }
has_row() { table "$1" "$2" | grep -qxF "$3"; }
export -f table
export scratch

# First outside any X server: the build and the package's tables; then the
# script runs itself again inside one, for the Wine part.
if [ "${1:-}" != --inside ]; then
  R2Q_MINGW_BUILD="$build" scripts/build-windows.sh >/dev/null || exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$root/$build/rivo2quildo-$version-x64.msi
[ -n "$version" ] && [ -f "$msi" ] || { echo "no package for version '$version'" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  for row in "ProductName	rivo2quildo" "ProductVersion	$version" "Manufacturer	Projet rivo2quildo" \
             "UpgradeCode	$upgrade_code" "ProductLanguage	1036" "ALLUSERS	1" "ARPPRODUCTICON	rivo2quildo.ico"; do
    check "Property row '$row'" has_row "$msi" Property "$row"
  done
  check "database code page 1252" bash -c "msiinfo export '$msi' _ForceCodepage | tr -d '\\r\\0' | grep -qx '1252	_ForceCodepage'"
  check "summary: x64, French" bash -c "msiinfo suminfo '$msi' | grep -qx 'Template: x64;1036'"
  check "folder Program Files (64-bit)\\rivo2quildo" has_row "$msi" Directory "INSTALLDIR	ProgramFiles64Folder	rivo2quildo"
  check "rivo2quildo.exe in its 64-bit component" bash -c "table '$msi' Component | grep -qP '^Fenetre\t\{[0-9A-F-]{36}\}\tINSTALLDIR\t256\t\trivo2quildo.exe$'"
  for f in rivo2quildo.exe rivo2quildo-cli.exe; do
    check "file $f" bash -c "table '$msi' File | cut -f3 | grep -qxF '$f'"
  done
  # The Start-menu shortcut: menu folder, name, the program's component, a
  # plain (not advertised) target, the icon.
  check "shortcut row" bash -c "table '$msi' Shortcut | awk -F'\t' '\$2 == \"ProgramMenuFolder\" && \$3 == \"$name\" && \$4 == \"Fenetre\" && \$5 == \"[#rivo2quildo.exe]\" && \$9 == \"rivo2quildo.ico\" { found = 1 } END { exit !found }'"
  check "icon stored" bash -c "table '$msi' Icon | cut -f1 | grep -qxF rivo2quildo.ico"
  check "older versions removed" has_row "$msi" Upgrade "$upgrade_code	0.0.0	$version		256		OLDERFOUND"
  check "same or newer detected" has_row "$msi" Upgrade "$upgrade_code	$version			258		SAMEORNEWERFOUND"
  check "refusal message" bash -c "table '$msi' LaunchCondition | grep -q '^Installed OR NOT SAMEORNEWERFOUND	.*version plus récente de rivo2quildo est déjà installée'"

  # The zip stays beside the package, for a USB key: the two programs and
  # LISEZMOI.txt, UTF-8 with a byte order mark, CR LF, the version filled in.
  check "zip and its LISEZMOI.txt" python3 - "$build/rivo2quildo-windows.zip" "$version" <<'EOF'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["LICENSE.txt", "LISEZMOI.txt", "rivo2quildo-cli.exe", "rivo2quildo.exe"], names
text = zipfile.ZipFile(sys.argv[1]).read("LISEZMOI.txt")
assert text.startswith(b"\xef\xbb\xbf"), "no byte order mark"
assert text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r"), "not CR LF"
text = text[3:].decode("utf-8")
assert text.startswith("rivo2quildo %s " % sys.argv[2]) and "@" not in text, "version"
EOF
  finish

  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$self" --inside
  exit $?
fi

# ---- Inside the X server: Wine.
started=$(date +%s%N)
rm -rf "$work"
mkdir -p "$work/logs"
source scripts/test.d/lib/wine-prefix.sh
r2q_wine_env "$work/wineprefix"
r2q_wine_prefix_create || exit 1
drive_c=$WINEPREFIX/drive_c
appdir="$drive_c/Program Files/rivo2quildo"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Wine hands back the Windows exit code modulo 256 (1603: installation failed).
refused=$((1603 % 256))

# msiexec_qn ACTION PACKAGE LOGNAME: msiexec, silent, with a verbose log.
msiexec_qn() {
  wine msiexec "$1" "$(winepath -w "$2")" /qn /l*v "$(winepath -w "$work/logs/$3.log")" </dev/null >/dev/null 2>&1
}
# logged_property LOGNAME PROPERTY: a property's final value in a log.
logged_property() { grep -a "^Property(S): $2 = " "$work/logs/$1.log" | tail -n 1 | sed "s/^[^=]*= //" | tr -d '\r'; }
# entries: "product code|version|publisher" of each installed rivo2quildo.
entries() {
  wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | awk -F'    ' '
    /^HKEY_/ { key = $0; sub(/.*\\/, "", key); next }
    $2 == "DisplayName" { name[key] = $4 } $2 == "DisplayVersion" { ver[key] = $4 } $2 == "Publisher" { pub[key] = $4 }
    END { for (k in name) if (name[k] == "rivo2quildo") print k "|" ver[k] "|" pub[k] }'
}
# packed GUID: the form Windows Installer's own registry keys use.
packed() {
  local g=${1//[\{\}-]/} out i
  out=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
# converts WITH REFERENCE: the program WITH converts the example as the build
# tree's program did into REFERENCE.
converts() {
  local out=$work/out-$RANDOM.csv
  wine "$1" "$(winepath -w "$root/examples/extraction-rivo.csv")" "$(winepath -w "$out")" </dev/null >/dev/null 2>&1 &&
    cmp -s "$out" "$2"
}
# same_files DIR: the installed programs are DIR's ui/ and cli/ programs.
same_files() { cmp -s "$appdir/rivo2quildo.exe" "$1/ui/rivo2quildo.exe" && cmp -s "$appdir/rivo2quildo-cli.exe" "$1/cli/rivo2quildo-cli.exe"; }
# one_entry VERSION: exactly one product in the installed-programs list.
one_entry() {
  local list
  list=$(entries)
  [ "$(wc -l <<<"$list")" -eq 1 ] && [[ $list == *"|$1|Projet rivo2quildo" ]] || { echo "entries: ${list:-none}" >&2; return 1; }
}
product_code() { entries | cut -d'|' -f1; }
window_shown() { xwininfo -root -tree | grep -qF "\"$name\": (\"rivo2quildo.exe\""; }

# Everything in the prefix, but Windows Installer's own cache folder: always
# there on Windows, made by Wine at the first installation.
prefix_files() { find "$drive_c" | grep -vxF "$drive_c/windows/Installer" | sort; }
prefix_files >"$work/files-before"
wine "$root/$build/cli/rivo2quildo-cli.exe" "$(winepath -w "$root/examples/extraction-rivo.csv")" \
  "$(winepath -w "$work/reference.csv")" </dev/null >/dev/null 2>&1 || fail "build tree's converter"

# ---- Silent install.
msiexec_qn /i "$msi" install
check "silent install succeeds" [ $? -eq 0 ]
check "uninstall entry $version" one_entry "$version"
code1=$(product_code)
check "programs installed" same_files "$root/$build"
check "licence installed beside them" cmp -s "$appdir/LICENSE.txt" "$root/$build/LICENSE.txt"
check "per-machine install" [ "$(logged_property install ALLUSERS)" = 1 ]
# Windows puts a per-machine package's menu folder in the all-users Start
# menu; Wine's msi in the user's. Whichever it chose holds the shortcut.
menu=$(winepath -u "$(logged_property install ProgramMenuFolder)")
lnk="$menu/$name.lnk"
icon="$drive_c/windows/Installer/$code1/rivo2quildo.ico"
check "shortcut in the Start menu" [ -f "$lnk" ]
check "shortcut to the installed program" grep -qaF 'C:\Program Files\rivo2quildo\rivo2quildo.exe' "$lnk"
check "shortcut with the program's icon" bash -c "strings -a -el '$lnk' | grep -qiF 'C:\\windows\\Installer\\$code1\\rivo2quildo.ico'"
check "icon in place" cmp -s "$icon" "$build/res/rivo2quildo.ico"
check "icon of the installed-programs list" bash -c "wine reg query 'HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$code1")' /v ProductIcon 2>/dev/null | grep -qiF '$code1\\rivo2quildo.ico'"
check "installed converter converts the example" converts 'C:\Program Files\rivo2quildo\rivo2quildo-cli.exe' "$work/reference.csv"

# The window program, started from its shortcut, shows its window.
wine start "$(winepath -w "$lnk")" </dev/null >/dev/null 2>&1
for _ in $(seq 100); do window_shown && break; sleep 0.2; done
check "window \"$name\" shown" window_shown
wine taskkill /f /im rivo2quildo.exe >/dev/null 2>&1
for _ in $(seq 50); do window_shown || break; sleep 0.2; done
check "window program stopped" bash -c '! xwininfo -root -tree | grep -qF "(\"rivo2quildo.exe\""'

# ---- A newer version, with files that can be told from the old ones
# (bytes after the end of a program leave it working).
stage=$work/stage
mkdir -p "$stage/ui" "$stage/cli" "$stage/res"
for f in ui/rivo2quildo.exe cli/rivo2quildo-cli.exe; do
  { cat "$root/$build/$f"; printf 'rivo2quildo 1.0.1 test'; } >"$stage/$f"
done
cp "$root/$build/res/rivo2quildo.ico" "$stage/res/"
cp "$root/$build/LICENSE.txt" "$stage/"
newer=$work/rivo2quildo-1.0.1-x64.msi
res/windows/build-msi.sh 1.0.1 "$stage" "$newer" || fail "1.0.1 package built"
check "1.0.1 package: same upgrade code" has_row "$newer" Property "UpgradeCode	$upgrade_code"
msiexec_qn /i "$newer" upgrade
check "upgrade succeeds" [ $? -eq 0 ]
check "one uninstall entry, 1.0.1" one_entry 1.0.1
code2=$(product_code)
check "new product code" [ "$code2" != "$code1" ]
check "new files installed" same_files "$stage"
check "old version's icon removed" [ ! -e "$drive_c/windows/Installer/$code1" ]
check "shortcut kept" [ -f "$lnk" ]
check "upgraded converter converts the example" converts 'C:\Program Files\rivo2quildo\rivo2quildo-cli.exe' "$work/reference.csv"

# ---- The same or an older version over the newer one: refused, nothing
# changed. (A second build of 1.0.1 has a product code of its own.)
again=$work/rivo2quildo-1.0.1-again-x64.msi
res/windows/build-msi.sh 1.0.1 "$stage" "$again" || fail "second 1.0.1 package built"
for case in "older:$msi" "same:$again"; do
  msiexec_qn /i "${case#*:}" "${case%%:*}"
  status=$?
  check "${case%%:*} version refused (exit $status)" [ $status -eq $refused ]
  check "${case%%:*} version: refused by the version check" [ "$(logged_property "${case%%:*}" SAMEORNEWERFOUND)" = "$code2" ]
  check "${case%%:*} version: 1.0.1 still installed alone" one_entry 1.0.1
  check "${case%%:*} version: same product" [ "$(product_code)" = "$code2" ]
  check "${case%%:*} version: files untouched" same_files "$stage"
done

# The installed package itself, run again: nothing to do, nothing changed.
msiexec_qn /i "$newer" rerun
check "installed package run again: no error" [ $? -eq 0 ]
check "installed package run again: 1.0.1 alone, same product" [ "$(entries)" = "$code2|1.0.1|Projet rivo2quildo" ]
check "installed package run again: files untouched" same_files "$stage"

# ---- Silent removal: no file, folder, shortcut or registry key left.
msiexec_qn /x "$newer" remove
check "silent removal succeeds" [ $? -eq 0 ]
check "no uninstall entry" [ -z "$(entries)" ]
check "program folder removed" [ ! -e "$appdir" ]
check "shortcut removed" [ ! -e "$lnk" ]
wineserver -w   # the registry reaches its files when the server stops
prefix_files >"$work/files-after"
check "no file left in the prefix" diff "$work/files-before" "$work/files-after"
for id in rivo2quildo "${upgrade_code//[\{\}]/}" "$(packed "$upgrade_code")" "${code1//[\{\}]/}" "$(packed "$code1")" \
          "${code2//[\{\}]/}" "$(packed "$code2")"; do
  check "no registry key or value naming $id" bash -c "! grep -qaiF '$id' '$WINEPREFIX'/*.reg"
done

echo "MSI under Wine: $(( ($(date +%s%N) - started) / 1000000 )) ms"
finish
