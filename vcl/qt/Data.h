// All of the Qt backend's state that outlives one object, in one place; Qt
// keeps the rest.
#pragma once

#include <QLocale>

#include <cerrno>
#include <optional>

struct TQtData {
    // Qt keeps argc and argv for the life of the application.
    int Argc = 1;
    char* Argv[2] = {program_invocation_name, nullptr};
    // Each accessibility factory is installed once, by the first form or label.
    bool FormFactoryInstalled = false;
    bool NoticeFactoryInstalled = false;
    // The file dialogs' language, whatever the session's: made by the first
    // dialog, not at start-up.
    std::optional<QLocale> French;
};

TQtData& QtData();
