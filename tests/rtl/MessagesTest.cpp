// The user's messages: input/output codes, open failures, the error box's full stop.
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(InOutErrorMessage, EachCodeHasItsMessage) {
    const std::pair<int, std::string> table[] = {
        {2, "Fichier introuvable"},
        {3, "Nom de fichier incorrect"},
        {4, "Trop de fichiers ouverts"},
        {5, "Acc\xE8s au fichier refus\xE9"},
        {100, "Lecture au-del\xE0 de la fin de fichier"},
        {101, "Disque plein"},
        {106, "Saisie num\xE9rique incorrecte"},
        {32, "Erreur E/S 32"},
        {0, "Erreur E/S 0"},
        {1117, "Erreur E/S 1117"},
    };
    for (const auto& [code, message] : table) {
        EXPECT_EQ(InOutErrorMessage(code), message);
        EInOutError e(code);
        EXPECT_EQ(e.Message, message);
        EXPECT_EQ(e.ErrorCode, code);
    }
}

TEST(EFOpenError, KeepsTheNameExactlyAsGiven) {
    EXPECT_EQ(EFOpenError("  C:\\\xE9l\xE8ves.csv ").Message,
              "Impossible d'ouvrir le fichier   C:\\\xE9l\xE8ves.csv ");
}

TEST(TexteBoiteErreur, FullStopOnlyAfterACharacterAboveTheFullStop) {
    const std::pair<std::string, std::string> table[] = {
        {"Disque plein", "Disque plein."},
        {"Erreur E/S 29", "Erreur E/S 29."},
        {"Indice de liste hors limites (15)", "Indice de liste hors limites (15)"},
        {"Acc\xE8s au fichier refus\xE9", "Acc\xE8s au fichier refus\xE9."},
        {"fichier /", "fichier /."},
        {"fin.", "fin."},
        {"fin-", "fin-"},
        {"fin ", "fin "},
        {"", ""},
    };
    for (const auto& [message, shown] : table)
        EXPECT_EQ(TexteBoiteErreur(message), shown) << message;
}

}  // namespace
