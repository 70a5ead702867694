// Messages of the run-time layer's exceptions, in the program's French.
#include "rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {
constexpr std::size_t kReserve = 64 * 1024;
// Null before the reserve is made and again once it is spent.
void* gReserve = nullptr;

// Called by operator new when it finds no memory: the reserve is given back
// once (the allocation is tried again), then std::bad_alloc.
void GiveBackReserve() {
    // operator new calls its handler in a loop until the allocation succeeds, so returning with
    // nothing freed would loop for ever: the throw ends it.
    if (!gReserve)
        throw std::bad_alloc();
    std::free(gReserve);
    gReserve = nullptr;
}
}  // namespace

void WriteOutOfMemory() noexcept { std::fputs("M\xC3\xA9moire insuffisante.\n", stderr); }

bool ReserveMemoryForMessages() {
    // malloc reports failure as null instead of throwing, and pairs with the free in
    // GiveBackReserve.
    gReserve = std::malloc(kReserve);
    if (!gReserve)
        return false;
    // Set only once the reserve exists; on failure the former handler stays in place.
    std::set_new_handler(GiveBackReserve);
    return true;
}

EStringListError::EStringListError(std::int64_t index)
    : Exception("Indice de liste hors limites (" + std::to_string(index) + ")"), Index(index) {}

EFOpenError::EFOpenError(const AnsiString& fileName)
    : Exception("Impossible d'ouvrir le fichier " + fileName) {}

EInOutError::EInOutError(int errorCode)
    : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode) {}

EInOutError::EInOutError(int systemCode, const AnsiString& systemWords)
    : Exception("Erreur E/S " + std::to_string(systemCode) + " : " + systemWords), ErrorCode(systemCode) {}

AnsiString InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case 2: return "Fichier introuvable";
    case 3: return "Nom de fichier incorrect";
    case 4: return "Trop de fichiers ouverts";
    // A hex escape takes in every hex digit after it, so a letter from a to f right behind one
    // would need the literal split.
    case 5: return "Acc\xE8s au fichier refus\xE9";
    case 100: return "Lecture au-del\xE0 de la fin de fichier";
    case 101: return "Disque plein";
    case 106: return "Saisie num\xE9rique incorrecte";
    default: return "Erreur E/S " + std::to_string(errorCode);
    }
}

AnsiString ErrorBoxText(const AnsiString& message) {
    // Without the cast, an accented last letter such as \xE9 is negative where char is signed, and
    // would get no full stop. As 233 it is above '.' (46), while ')' (41) is not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

AnsiString ExceptionText(std::exception_ptr e) {
    try {
        // Thrown again so that the catch clauses can sort it by type; std::exception comes after
        // the two classes derived from it, or it would take them first.
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return ErrorBoxText(x.Message);
    } catch (const std::bad_alloc&) {
        return ErrorBoxText("M\xE9moire insuffisante");
    } catch (const std::exception& x) {
        return ErrorBoxText(x.what());
    } catch (...) {
        return ErrorBoxText("Erreur inconnue");
    }
}
