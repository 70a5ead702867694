// The user's messages: input/output codes, open failures, the error box's full stop,
// the text of any exception.
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// Checks the texts shown to the user, from a numeric error code or an exception object to the
// finished sentence. Codes without a text of their own, 0 among them, must show their number. An
// EInOutError must carry the same message as the plain function and keep its code.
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
    // The two leading spaces follow the message's own, giving three in a row, and the trailing one
    // stays: the name is not trimmed.
    EXPECT_EQ(EFOpenError("  C:\\\xE9l\xE8ves.csv ").Message,
              "Impossible d'ouvrir le fichier   C:\\\xE9l\xE8ves.csv ");
}

TEST(ErrorBoxText, FullStopOnlyAfterACharacterAboveTheFullStop) {
    // The last byte is compared with the full stop, 46, as an unsigned value: '/' is 47 and 0xE9
    // is 233, so both get one, while ')' is 41 and '-' is 45 and do not. Empty text stays empty.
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
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

// The one mapping the window's error box and the command line both show.
TEST(ExceptionText, EveryKindOfExceptionHasItsText) {
    // An exception_ptr lets one table hold unrelated types, even a thrown int.
    // std::bad_array_new_length derives from std::bad_alloc and shares its text, and the closing
    // parenthesis of the list error still gets no full stop.
    const struct {
        std::exception_ptr e;
        const char* text;
    } table[] = {
        {std::make_exception_ptr(Exception("Disque plein")), "Disque plein."},
        {std::make_exception_ptr(EStringListError(14)), "Indice de liste hors limites (14)"},
        {std::make_exception_ptr(EFOpenError("absent.csv")), "Impossible d'ouvrir le fichier absent.csv."},
        {std::make_exception_ptr(EInOutError(5)), "Acc\xE8s au fichier refus\xE9."},
        {std::make_exception_ptr(std::bad_alloc()), "M\xE9moire insuffisante."},
        {std::make_exception_ptr(std::bad_array_new_length()), "M\xE9moire insuffisante."},
        {std::make_exception_ptr(std::runtime_error("plain")), "plain."},
        {std::make_exception_ptr(42), "Erreur inconnue."},
    };
    for (const auto& c : table)
        EXPECT_EQ(ExceptionText(c.e), c.text);
}

}  // namespace
