# The same conversion as rivo2quildo-cli, in awk, for the end-to-end benchmark:
#   LC_ALL=C mawk -f convert.awk ENTREE > SORTIE
# Line ends CR LF, LF or CR (LF CR is a line end and then an empty line); the
# heading line is skipped; fields 0, 2, 14 (as its level name), 13 and 15 are
# joined with "," and ended with CR LF. A line lacking a field stops the run
# with the converter's message. Run it in the C locale: the bytes are
# Windows-1252.
BEGIN {
    RS = "\r\n|\n|\r"
    FS = ";"
    OFS = ","
    ORS = "\r\n"
    niveau["\"TPS\""] = "\"Toute petite section\""
    niveau["\"PS\""]  = "\"Petite section\""
    niveau["\"MS\""]  = "\"Moyenne section\""
    niveau["\"GS\""]  = "\"Grande section\""
    niveau["\"CP\""]  = "\"Cours pr\351paratoire\""
    niveau["\"CE1\""] = "\"Cours \351l\351mentaire 1\350re ann\351e\""
    niveau["\"CE2\""] = "\"Cours \351l\351mentaire 2\350me ann\351e\""
    niveau["\"CM1\""] = "\"Cours moyen 1\350re ann\351e\""
    niveau["\"CM2\""] = "\"Cours moyen 2\350me ann\351e\""
}
NR == 1 { next }
{
    if (NF < 17) {
        # An empty last field (a line ending in ";") is not a field.
        n = NF
        if (n > 0 && $n == "")
            n--
        manque = n < 1 ? 0 : n < 3 ? 2 : n < 15 ? 14 : n < 16 ? 15 : -1
        if (manque >= 0) {
            printf "Indice de liste hors limites (%d)\n", manque > "/dev/stderr"
            exit 1
        }
    }
    print $1, $3, ($15 in niveau) ? niveau[$15] : "", $14, $16
}
