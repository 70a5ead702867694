// All of the Win32 backend's state that outlives one object, in one place.
#pragma once

#include "rtl/AnsiString.h"

#include <map>
#include <set>
#include <vector>
#include <windows.h>

// What a face offers: nothing (not installed), every height, or some.
struct TWin32FaceSizes {
    bool Installed = false;
    bool Scalable = false;
    std::vector<int> CharHeights;   // of a raster face
};

struct IAccPropServices;

struct TWin32Data {
    bool FormClassRegistered = false;
    // oleacc's annotation service, asked for once, on the one thread's COM
    // apartment, and kept for the process's life; null where the system has none.
    bool AccPropServicesAsked = false;
    IAccPropServices* AccPropServices = nullptr;
    // The backend's forms: the message loop gives their messages to the dialog manager.
    std::set<HWND> Forms;
    // Ids from 100 on: the dialog manager sends 1 (IDOK) for Enter and 2
    // (IDCANCEL) for Escape, which must click nothing.
    int NextControlId = 100;
    // Asked of the system once per face.
    std::map<AnsiString, TWin32FaceSizes> FaceSizes;
};

TWin32Data& Win32Data();
