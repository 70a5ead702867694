# Sourced by the MSI stage, for Windows Installer under Wine. Set first:
# work (the stage's folder, with logs/ in it), drive_c (the prefix's C:),
# appdir (where the package installs the programs), root (the source tree)
# and name (the window's title and the shortcut's name).

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# msiexec_qn ACTION PACKAGE LOGNAME: msiexec, silent, with a verbose log.
msiexec_qn() {
  wine msiexec "$1" "$(winepath -w "$2")" /qn /l*v "$(winepath -w "$work/logs/$3.log")" </dev/null >/dev/null 2>&1
}
# logged_property LOGNAME PROPERTY: a property's final value in a log.
logged_property() { grep -a "^Property(S): $2 = " "$work/logs/$1.log" | tail -n 1 | sed "s/^[^=]*= //" | tr -d '\r'; }

# entries: "product code|version|publisher" of each installed rivo2quildo.
entries() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk -F'    ' '
    /^HKEY_/ { key = $0; sub(/.*\\/, "", key); next }
    $2 == "DisplayName" { name[key] = $4 } $2 == "DisplayVersion" { ver[key] = $4 } $2 == "Publisher" { pub[key] = $4 }
    END { for (k in name) if (name[k] == "rivo2quildo") print k "|" ver[k] "|" pub[k] }'
}
# one_entry VERSION: exactly one product in the installed-programs list.
one_entry() {
  local list
  list=$(entries)
  [ "$(wc -l <<<"$list")" -eq 1 ] && [[ $list == *"|$1|Projet rivo2quildo" ]] || { echo "entries: ${list:-none}" >&2; return 1; }
}
product_code() { entries | cut -d'|' -f1; }

# packed GUID: the form Windows Installer's own registry keys use.
packed() {
  local g=${1//[\{\}-]/} out i
  out=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
# product_icon_is CODE: the installed-programs list shows product CODE with
# the icon Windows Installer keeps for it.
product_icon_is() {
  wine reg query 'HKLM\Software\Classes\Installer\Products\'"$(packed "$1")" /v ProductIcon 2>/dev/null |
    grep -qiF "$1\\rivo2quildo.ico"
}
# shortcut_icon_is LNK CODE: the shortcut's icon is the one kept for CODE.
shortcut_icon_is() { strings -a -el "$1" | grep -qiF 'C:\windows\Installer\'"$2"'\rivo2quildo.ico'; }
# registry_free_of ID: no registry key or value of the prefix names ID.
registry_free_of() { ! grep -qaiF "$1" "$WINEPREFIX"/*.reg; }

# converts WITH REFERENCE: the program WITH converts the example as the build
# tree's program did into REFERENCE.
converts() {
  local out=$work/out-$RANDOM.csv
  wine "$1" "$(winepath -w "$root/examples/extraction-rivo.csv")" "$(winepath -w "$out")" </dev/null >/dev/null 2>&1 &&
    cmp -s "$out" "$2"
}
# same_files DIR: the installed programs are DIR's ui/ and cli/ programs.
same_files() { cmp -s "$appdir/rivo2quildo.exe" "$1/ui/rivo2quildo.exe" && cmp -s "$appdir/rivo2quildo-cli.exe" "$1/cli/rivo2quildo-cli.exe"; }

window_shown() { xwininfo -root -tree | grep -qF "\"$name\": (\"rivo2quildo.exe\""; }
# no_program_window: no window of rivo2quildo.exe left, whatever its title.
no_program_window() { ! grep -qF '("rivo2quildo.exe"' <<<"$(xwininfo -root -tree)"; }

# prefix_files: everything in the prefix but Windows Installer's own cache
# folder, always there on Windows, made by Wine at the first installation.
prefix_files() { find "$drive_c" | grep -vxF "$drive_c/windows/Installer" | sort; }
