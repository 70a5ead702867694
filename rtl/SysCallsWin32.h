// The one point through which the Win32 file backend reaches the system.
// Tests replace entries to make a call fail on demand, on real files; a
// replacement reports its error with SetLastError, as the real call would.
#pragma once

#ifdef _WIN32

#include "rtl/SysCall.h"

#include <windows.h>

struct TSysCallsWin32 {
    TSysCall<HANDLE WINAPI(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE templateFile)>
        CreateFileW{"CreateFileW", ::CreateFileW};
    TSysCall<BOOL WINAPI(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)>
        ReadFile{"ReadFile", ::ReadFile};
    TSysCall<BOOL WINAPI(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)>
        WriteFile{"WriteFile", ::WriteFile};
    TSysCall<BOOL WINAPI(HANDLE file)> FlushFileBuffers{"FlushFileBuffers", ::FlushFileBuffers};
    TSysCall<BOOL WINAPI(HANDLE handle)> CloseHandle{"CloseHandle", ::CloseHandle};
    TSysCall<BOOL WINAPI(LPCWSTR from, LPCWSTR to, DWORD flags)> MoveFileExW{"MoveFileExW", ::MoveFileExW};
    TSysCall<BOOL WINAPI(LPCWSTR name)> DeleteFileW{"DeleteFileW", ::DeleteFileW};
    TSysCall<DWORD WINAPI(HANDLE file)> GetFileType{"GetFileType", ::GetFileType};
    TSysCall<BOOL WINAPI(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)>
        GetFileInformationByHandle{"GetFileInformationByHandle", ::GetFileInformationByHandle};
    TSysCall<DWORD WINAPI(HANDLE file, LPWSTR path, DWORD size, DWORD flags)>
        GetFinalPathNameByHandleW{"GetFinalPathNameByHandleW", ::GetFinalPathNameByHandleW};
    TSysCall<BOOL WINAPI(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method)>
        SetFilePointerEx{"SetFilePointerEx", ::SetFilePointerEx};
    TSysCall<BOOL WINAPI(HANDLE file)> SetEndOfFile{"SetEndOfFile", ::SetEndOfFile};
    TSysCall<void WINAPI(DWORD milliseconds)> Sleep{"Sleep", ::Sleep};

    template <class F>
    void ForEach(F&& f) {
        ForEachSysCall(f, CreateFileW, ReadFile, WriteFile, FlushFileBuffers, CloseHandle, MoveFileExW, DeleteFileW,
                       GetFileType, GetFileInformationByHandle, GetFinalPathNameByHandleW, SetFilePointerEx,
                       SetEndOfFile, Sleep);
    }
    // Every entry back to the system's own call.
    void Reset() {
        ForEach([](auto& entry, auto) { entry.Reset(); });
    }
};

using TSysCalls = TSysCallsWin32;

// The table in force.
TSysCalls& SysCalls();

#endif
