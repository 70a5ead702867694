// The window program: the application, its one form, the message loop.
#include "ui/Unit1.h"

int main() {
    TApplication application;
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
