// The one point through which rtl reaches the Win32 system; the table is in
// SysCallsWin32.cpp.
// Tests replace entries to make a call fail on demand, on real files; a
// replacement reports its error with SetLastError, as the real call would.
#pragma once

#ifdef _WIN32

#include "rtl/SysCall.h"

#include <windows.h>

// X(name, the system's own call, its type)
#define R2Q_WIN32_SYSCALLS(X)                                                                                      \
    X(CreateFileW, ::CreateFileW,                                                                                  \
      HANDLE WINAPI(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,  \
                    DWORD flags, HANDLE templateFile))                                                            \
    X(ReadFile, ::ReadFile, BOOL WINAPI(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov)) \
    X(WriteFile, ::WriteFile,                                                                                      \
      BOOL WINAPI(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped))           \
    X(FlushFileBuffers, ::FlushFileBuffers, BOOL WINAPI(HANDLE file))                                             \
    X(CloseHandle, ::CloseHandle, BOOL WINAPI(HANDLE handle))                                                     \
    X(MoveFileExW, ::MoveFileExW, BOOL WINAPI(LPCWSTR from, LPCWSTR to, DWORD flags))                             \
    X(ReplaceFileW, ::ReplaceFileW,                                                                                \
      BOOL WINAPI(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,             \
                  LPVOID reserved))                                                                                \
    X(DeleteFileW, ::DeleteFileW, BOOL WINAPI(LPCWSTR name))                                                      \
    X(GetFileType, ::GetFileType, DWORD WINAPI(HANDLE file))                                                      \
    X(GetFileInformationByHandle, ::GetFileInformationByHandle,                                                    \
      BOOL WINAPI(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info))                                                 \
    X(GetFinalPathNameByHandleW, ::GetFinalPathNameByHandleW,                                                      \
      DWORD WINAPI(HANDLE file, LPWSTR path, DWORD size, DWORD flags))                                             \
    X(SetFilePointerEx, ::SetFilePointerEx,                                                                        \
      BOOL WINAPI(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method))                   \
    X(SetEndOfFile, ::SetEndOfFile, BOOL WINAPI(HANDLE file))                                                     \
    X(GetCurrentDirectoryW, ::GetCurrentDirectoryW, DWORD WINAPI(DWORD size, LPWSTR buffer))                     \
    X(Sleep, ::Sleep, void WINAPI(DWORD milliseconds))

// The list goes in by its bare name: a function-like macro is not expanded without its
// parentheses, so the table macro can apply it to an X of its own. A new system call needs its
// entry in the list, with WINAPI in the type, because on 32-bit x86 the calling convention is part
// of a function's type and a replacement must match it. The commas between parameters do not split
// the type into several macro arguments, as they stand inside its parentheses. GetLastError has no
// entry: the file backend calls it directly, right after the failed call, before another call can
// change the code.
R2Q_SYSCALL_TABLE(TSysCallsWin32, R2Q_WIN32_SYSCALLS);

#endif
