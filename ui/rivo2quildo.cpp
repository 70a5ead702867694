// The window program: the application, its one form, the message loop.
#include "ui/Unit1.h"

#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <exception>

int main() {
    if (!ReserveMemoryForMessages()) {
        WriteOutOfMemory();
        return 1;
    }
    // What escapes the loop's own error box (no memory left to make the
    // window, say) is a line on the error output and exit 1, never an abort.
    try {
        TApplication application;
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
        return 0;
    } catch (...) {
        try {
            const std::string text = Cp1252ToUtf8(ExceptionText(std::current_exception())) + "\n";
            std::fputs(text.c_str(), stderr);
        } catch (...) {
            WriteOutOfMemory();
        }
        return 1;
    }
}
