#!/usr/bin/env bash
# The Windows packages. The zip's contents; the MSI's tables read with
# msiinfo, then, under Wine in a prefix of its own and headless under Xvfb, a
# silent install, the installed programs run, a major upgrade, refused
# downgrades, and a silent removal that leaves nothing behind. The steps are
# the functions below, in the order main runs them.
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

source scripts/test.d/lib/checks.sh
source scripts/test.d/lib/msi-tables.sh
source scripts/test.d/lib/msi-wine.sh
msi_scratch=$(mktemp -d)
trap 'rm -rf "$msi_scratch"' EXIT

# Sets version and msi, the package the build made.
find_package() {
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  msi=$root/$build/rivo2quildo-$version-x64.msi
  [ -n "$version" ] && [ -f "$msi" ] || { echo "no package for version '$version'" >&2; exit 1; }
}

# ---- Outside any X server.

check_tables() {
  local row f
  for row in "ProductName	rivo2quildo" "ProductVersion	$version" "Manufacturer	Projet rivo2quildo" \
             "UpgradeCode	$upgrade_code" "ProductLanguage	1036" "ALLUSERS	1" "ARPPRODUCTICON	rivo2quildo.ico"; do
    check "Property row '$row'" has_row "$msi" Property "$row"
  done
  check "database code page 1252" codepage_is "$msi" 1252
  check "summary: x64, French" template_is "$msi" 'x64;1036'
  check "folder Program Files (64-bit)\\rivo2quildo" has_row "$msi" Directory "INSTALLDIR	ProgramFiles64Folder	rivo2quildo"
  check "rivo2quildo.exe in its 64-bit component" window_component_64bit
  for f in rivo2quildo.exe rivo2quildo-cli.exe LISEZMOI.txt rivo2quildo.html; do
    check "file $f" has_in_column "$msi" File 3 "$f"
  done
  # The Start-menu shortcut: menu folder, name, the program's component, a
  # plain (not advertised) target, the icon.
  check "shortcut row" has_shortcut "$msi" ProgramMenuFolder "$name" Fenetre "[#rivo2quildo.exe]" rivo2quildo.ico
  check "icon stored" has_in_column "$msi" Icon 1 rivo2quildo.ico
  check "older versions removed" has_row "$msi" Upgrade "$upgrade_code	0.0.0	$version		256		OLDERFOUND"
  check "same or newer detected" has_row "$msi" Upgrade "$upgrade_code	$version			258		SAMEORNEWERFOUND"
  check "refusal message" refusal_message
}
window_component_64bit() {
  table "$msi" Component | grep -qP '^Fenetre\t\{[0-9A-F-]{36}\}\tINSTALLDIR\t256\t\trivo2quildo.exe$'
}
refusal_message() {
  table "$msi" LaunchCondition |
    grep -q '^Installed OR NOT SAMEORNEWERFOUND	.*version plus récente de rivo2quildo est déjà installée'
}

# The zip stays beside the package, for a USB key: the two programs, the
# offline page as built, and LISEZMOI.txt, UTF-8 with a byte order mark, CR
# LF, the version filled in.
check_zip() {
  check "zip and its LISEZMOI.txt" python3 - "$build/rivo2quildo-windows.zip" "$version" <<'PY'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["LICENSE.txt", "LISEZMOI.txt", "rivo2quildo-cli.exe", "rivo2quildo.exe", "rivo2quildo.html"], names
assert zipfile.ZipFile(sys.argv[1]).read("rivo2quildo.html") == open("build/web/web/rivo2quildo.html", "rb").read(), "page"
text = zipfile.ZipFile(sys.argv[1]).read("LISEZMOI.txt")
assert text.startswith(b"\xef\xbb\xbf"), "no byte order mark"
assert text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r"), "not CR LF"
text = text[3:].decode("utf-8")
assert text.startswith("rivo2quildo %s " % sys.argv[2]) and "@" not in text, "version"
PY
}

# ---- Inside the X server: Wine.

# A fresh prefix, the list of its files, and the example converted by the
# build tree's program into $work/reference.csv.
prepare_prefix() {
  rm -rf "$work"
  mkdir -p "$work/logs"
  source scripts/test.d/lib/wine-prefix.sh
  r2q_wine_env "$work/wineprefix"
  r2q_wine_prefix_create || exit 1
  drive_c=$WINEPREFIX/drive_c
  appdir="$drive_c/Program Files/rivo2quildo"
  prefix_files >"$work/files-before"
  wine "$root/$build/cli/rivo2quildo-cli.exe" "$(winepath -w "$root/examples/extraction-rivo.csv")" \
    "$(winepath -w "$work/reference.csv")" </dev/null >/dev/null 2>&1 || fail "build tree's converter"
}

# Sets code1, the installed product, and lnk, its shortcut.
install_silently() {
  local menu icon
  check "silent install succeeds" msiexec_qn /i "$msi" install
  check "uninstall entry $version" one_entry "$version"
  code1=$(product_code)
  check "programs installed" same_files "$root/$build"
  check "licence installed beside them" cmp -s "$appdir/LICENSE.txt" "$root/$build/LICENSE.txt"
  check "LISEZMOI.txt installed beside them" cmp -s "$appdir/LISEZMOI.txt" "$root/$build/LISEZMOI.txt"
  check "the installed --help names LISEZMOI.txt beside the program" help_names_guide
  check "offline page installed beside them" cmp -s "$appdir/rivo2quildo.html" "$root/build/web/web/rivo2quildo.html"
  check "per-machine install" [ "$(logged_property install ALLUSERS)" = 1 ]
  # Windows puts a per-machine package's menu folder in the all-users Start
  # menu; Wine's msi in the user's. Whichever it chose holds the shortcut.
  menu=$(winepath -u "$(logged_property install ProgramMenuFolder)")
  lnk="$menu/$name.lnk"
  icon="$drive_c/windows/Installer/$code1/rivo2quildo.ico"
  check "shortcut in the Start menu" [ -f "$lnk" ]
  check "shortcut to the installed program" grep -qaF 'C:\Program Files\rivo2quildo\rivo2quildo.exe' "$lnk"
  check "shortcut with the program's icon" shortcut_icon_is "$lnk" "$code1"
  check "icon in place" cmp -s "$icon" "$build/res/rivo2quildo.ico"
  check "icon of the installed-programs list" product_icon_is "$code1"
  check "installed converter converts the example" converts 'C:\Program Files\rivo2quildo\rivo2quildo-cli.exe' "$work/reference.csv"
}

help_names_guide() {
  wine 'C:\Program Files\rivo2quildo\rivo2quildo-cli.exe' --help </dev/null 2>/dev/null | tr -d '\r' |
    grep -qx 'Tout le détail : LISEZMOI.txt, dans le dossier du programme.'
}

# The window program, started from its shortcut, shows its window.
start_from_shortcut() {
  wine start "$(winepath -w "$lnk")" </dev/null >/dev/null 2>&1
  for _ in $(seq 100); do window_shown && break; sleep 0.2; done
  check "window \"$name\" shown" window_shown
  wine taskkill /f /im rivo2quildo.exe >/dev/null 2>&1
  for _ in $(seq 50); do window_shown || break; sleep 0.2; done
  check "window program stopped" no_program_window
}

# A newer version, with files that can be told from the old ones (bytes
# after the end of a program leave it working). Sets stage, its programs,
# newer, its package, and code2, its product.
upgrade_to_newer() {
  local f
  stage=$work/stage
  mkdir -p "$stage/ui" "$stage/cli" "$stage/res"
  for f in ui/rivo2quildo.exe cli/rivo2quildo-cli.exe; do
    { cat "$root/$build/$f"; printf 'rivo2quildo 1.0.1 test'; } >"$stage/$f"
  done
  cp "$root/$build/res/rivo2quildo.ico" "$stage/res/"
  cp "$root/$build/LICENSE.txt" "$root/$build/LISEZMOI.txt" "$root/$build/rivo2quildo.html" "$stage/"
  newer=$work/rivo2quildo-1.0.1-x64.msi
  res/windows/build-msi.sh 1.0.1 "$stage" "$newer" || fail "1.0.1 package built"
  check "1.0.1 package: same upgrade code" has_row "$newer" Property "UpgradeCode	$upgrade_code"
  check "upgrade succeeds" msiexec_qn /i "$newer" upgrade
  check "one uninstall entry, 1.0.1" one_entry 1.0.1
  code2=$(product_code)
  check "new product code" [ "$code2" != "$code1" ]
  check "new files installed" same_files "$stage"
  check "old version's icon removed" [ ! -e "$drive_c/windows/Installer/$code1" ]
  check "shortcut kept" [ -f "$lnk" ]
  check "upgraded converter converts the example" converts 'C:\Program Files\rivo2quildo\rivo2quildo-cli.exe' "$work/reference.csv"
}

# The same or an older version over the newer one: refused, nothing changed.
# A rebuild of the same files is the same package, byte for byte (run again
# below); another package of 1.0.1, of other bytes, has a product code of its
# own.
refuse_same_and_older() {
  local again=$work/rivo2quildo-1.0.1-again-x64.msi other=$work/stage-other case what status
  # Wine hands back the Windows exit code modulo 256 (1603: installation failed).
  local refused=$((1603 % 256))
  res/windows/build-msi.sh 1.0.1 "$stage" "$again" || fail "1.0.1 package rebuilt"
  check "1.0.1 package rebuilt: the same bytes" cmp -s "$newer" "$again"
  rm -rf "$other"
  cp -r "$stage" "$other"
  printf ' other' >>"$other/cli/rivo2quildo-cli.exe"
  res/windows/build-msi.sh 1.0.1 "$other" "$again" || fail "another 1.0.1 package built"
  check "another 1.0.1 package: a product code of its own" \
    [ "$(table "$again" Property | sed -n 's/^ProductCode\t//p')" != "$(table "$newer" Property | sed -n 's/^ProductCode\t//p')" ]
  for case in "older:$msi" "same:$again"; do
    what=${case%%:*}
    msiexec_qn /i "${case#*:}" "$what"
    status=$?
    check "$what version refused (exit $status)" [ $status -eq $refused ]
    check "$what version: refused by the version check" [ "$(logged_property "$what" SAMEORNEWERFOUND)" = "$code2" ]
    check "$what version: 1.0.1 still installed alone" one_entry 1.0.1
    check "$what version: same product" [ "$(product_code)" = "$code2" ]
    check "$what version: files untouched" same_files "$stage"
  done
}

# The installed package itself, run again: nothing to do, nothing changed.
rerun_installed() {
  check "installed package run again: no error" msiexec_qn /i "$newer" rerun
  check "installed package run again: 1.0.1 alone, same product" [ "$(entries)" = "$code2|1.0.1|Projet rivo2quildo" ]
  check "installed package run again: files untouched" same_files "$stage"
}

# Silent removal: no file, folder, shortcut or registry key left.
remove_silently() {
  local id
  check "silent removal succeeds" msiexec_qn /x "$newer" remove
  check "no uninstall entry" [ -z "$(entries)" ]
  check "program folder removed" [ ! -e "$appdir" ]
  check "shortcut removed" [ ! -e "$lnk" ]
  wineserver -w   # the registry reaches its files when the server stops
  prefix_files >"$work/files-after"
  check "no file left in the prefix" diff "$work/files-before" "$work/files-after"
  for id in rivo2quildo "${upgrade_code//[\{\}]/}" "$(packed "$upgrade_code")" "${code1//[\{\}]/}" "$(packed "$code1")" \
            "${code2//[\{\}]/}" "$(packed "$code2")"; do
    check "no registry key or value naming $id" registry_free_of "$id"
  done
}

# First outside any X server: the build and the package's tables; then the
# script runs itself again inside one, for the Wine part.
if [ "${1:-}" != --inside ]; then
  R2Q_MINGW_BUILD="$build" scripts/build-windows.sh >/dev/null || exit 1
  find_package
  check_tables
  check_zip
  finish
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$self" --inside
  exit $?
fi

find_package
started=$(date +%s%N)
prepare_prefix
install_silently
start_from_shortcut
upgrade_to_newer
refuse_same_and_older
rerun_installed
remove_silently
echo "MSI under Wine: $(( ($(date +%s%N) - started) / 1000000 )) ms"
finish
