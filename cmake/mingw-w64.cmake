# Cross-build of the Windows programs with MinGW-w64 (Debian's posix-thread
# flavour, which std::thread and GoogleTest need). Everything is linked
# statically, so no MinGW DLL has to travel beside the .exe files; tests run
# under Wine through CTest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(R2Q_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${R2Q_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${R2Q_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${R2Q_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${R2Q_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside the executable; no link time in
# the PE header, so that the same commit gives the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# The release programs travel without their symbols (a third of the size).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Windows 10 and later: the W calls and MoveFileExW's flags we use are there.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)

find_program(R2Q_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(R2Q_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${R2Q_WINE})
endif()
