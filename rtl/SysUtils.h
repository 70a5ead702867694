// The exception classes of the run-time layer and the messages they carry.
#pragma once

#include "rtl/AnsiString.h"

#include <cstdint>
#include <exception>

// Every failure travels as one of these; Message is what the user reads.
class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

// Reading a string list outside 0..Count()-1.
class EStringListError : public Exception {
public:
    explicit EStringListError(std::int64_t index);
    std::int64_t Index;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const AnsiString& fileName);
};

// What a failed output was left as, where it is not simply its former
// content: the lines after the message say it (core/UAvis).
enum class TOutputLeft {
    AsBefore,         // the rule: the former content, whole
    AppendNotCutBack, // another program wrote to or cut the file during the append: nothing taken away
    NotTouched,       // refused before a byte was written: the file system cannot keep it whole in place
};

// A file that cannot be created, written or closed. ErrorCode is a Windows
// file-interface code, which alone chooses the message; or, for a system
// error no such code stands for, the system's own, its words kept.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    // "Erreur E/S CODE : WORDS", as the system says it: never another
    // error's code or words.
    EInOutError(int systemCode, const AnsiString& systemWords);
    int ErrorCode;
    TOutputLeft Left = TOutputLeft::AsBefore;
};

AnsiString InOutErrorMessage(int errorCode);

// The text of the error box: a full stop is added after a message whose last
// character's code is above '.', so "...(15)" stays as it is.
AnsiString ErrorBoxText(const AnsiString& message);

// The text shown for any exception, by the window's error box and the command
// line alike: ErrorBoxText of a layer exception's Message, of
// "M\xE9moire insuffisante" for std::bad_alloc, of another std::exception's
// what(), of "Erreur inconnue" for anything else. e is not null.
AnsiString ExceptionText(std::exception_ptr e);

// A front end's first statement. Sets a little memory aside for the
// exception and the message that report a lack of memory (a throw needs
// memory too, and without any the program would abort): given back when an
// allocation fails, before std::bad_alloc is raised. False when not even
// that much is there: the caller then says "M\xE9moire insuffisante." itself.
bool ReserveMemoryForMessages();

// The last resort of both front ends, for when not even that message can be
// made: ExceptionText's words for std::bad_alloc, as UTF-8 and a line of
// their own, written to the error output from static memory.
void WriteOutOfMemory() noexcept;

// Windows file-interface codes the layer produces.
namespace WinError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int WriteFault = 29;
constexpr int ReadFault = 30;
constexpr int SharingViolation = 32;
constexpr int FileExists = 80;
constexpr int DiskFull = 101;   // the run-time library's own "disk full"
constexpr int FilenameExcedRange = 206;
}  // namespace WinError

// The full name a relative name stands for: the current folder put before
// it, as the system looks it up (a file dialog moves that folder without the
// user seeing it). The name as given when it is already full, or when the
// folder cannot be told in Windows-1252; the web page has no folders.
AnsiString ExpandFileName(const AnsiString& fileName);
