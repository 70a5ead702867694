# Sourced by the MSI stage: an MSI package's tables, read with msiinfo.
# Set msi_scratch to an empty folder first: msiinfo writes a table's binary
# columns (the icon) into files of the current folder, so tables are read
# from there.

# table MSI TABLE: the table's rows as tab-separated fields, without the
# three heading lines.
table() { (cd "$msi_scratch" && msiinfo export "$1" "$2") | tr -d '\r' | tail -n +4; }
# has_row MSI TABLE ROW: the table holds exactly ROW.
has_row() { table "$1" "$2" | grep -qxF "$3"; }
# has_in_column MSI TABLE COLUMN VALUE: some row holds exactly VALUE in
# COLUMN (from 1).
has_in_column() { table "$1" "$2" | cut -f"$3" | grep -qxF "$4"; }
# has_shortcut MSI FOLDER NAME COMPONENT TARGET ICON: a Shortcut row with
# these in its folder, name, component, target and icon columns.
has_shortcut() {
  table "$1" Shortcut | awk -F'\t' -v folder="$2" -v name="$3" -v component="$4" -v target="$5" -v icon="$6" '
    $2 == folder && $3 == name && $4 == component && $5 == target && $9 == icon { found = 1 }
    END { exit !found }'
}
# codepage_is MSI CODEPAGE: the database's code page.
codepage_is() { msiinfo export "$1" _ForceCodepage | tr -d '\r\0' | grep -qx "$2	_ForceCodepage"; }
# template_is MSI TEMPLATE: the summary's platform and language.
template_is() { msiinfo suminfo "$1" | grep -qx "Template: $2"; }
