// The one point through which the Win32 file backend reaches the system.
// Tests replace entries to make a call fail on demand, on real files; a
// replacement reports its error with SetLastError, as the real call would.
#pragma once

#ifdef _WIN32

#include <windows.h>

struct TSysCallsWin32 {
    HANDLE (WINAPI *CreateFileW)(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile);
    BOOL (WINAPI *ReadFile)(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
    BOOL (WINAPI *WriteFile)(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                             LPOVERLAPPED overlapped);
    BOOL (WINAPI *FlushFileBuffers)(HANDLE file);
    BOOL (WINAPI *CloseHandle)(HANDLE handle);
    BOOL (WINAPI *MoveFileExW)(LPCWSTR from, LPCWSTR to, DWORD flags);
    BOOL (WINAPI *DeleteFileW)(LPCWSTR name);
    DWORD (WINAPI *GetFileType)(HANDLE file);
    BOOL (WINAPI *GetFileInformationByHandle)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
    DWORD (WINAPI *GetFinalPathNameByHandleW)(HANDLE file, LPWSTR path, DWORD size, DWORD flags);
    BOOL (WINAPI *SetFilePointerEx)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                                    DWORD method);
    BOOL (WINAPI *SetEndOfFile)(HANDLE file);
    void (WINAPI *Sleep)(DWORD milliseconds);
};

// The table in force; a test may change entries and must restore them
// (DefaultSysCallsWin32() gives the real ones).
TSysCallsWin32& SysCallsWin32();
const TSysCallsWin32& DefaultSysCallsWin32();

#endif
