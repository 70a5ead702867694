// The window tests' driver for the Win32 backend: window messages to the
// real controls, and modal windows (the error box, the file dialogs, their
// questions) found from a thread timer, which every modal loop dispatches,
// then read and answered through their controls.
#include "WindowDriver.h"

#include "ModalRun.h"
#include "rtl/Encoding.h"
#include "vcl/win32/Dpi.h"
#include "vcl/win32/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <map>
#include <memory>
#include <oleacc.h>
#include <shlobj.h>

// <windows.h> would rename the driver's own TModal::MessageBox.
#undef MessageBox

namespace WindowDriver {

namespace {

HWND HwndOf(TControl& control) { return static_cast<HWND>(control.Handle()); }
HWND HwndOf(TForm& form) { return static_cast<HWND>(form.Handle()); }

// The buffer starts zeroed, so a null or dead window gives an empty name, which matches none of
// the classes compared here.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return name;
}

// A control's text as shown: '&' only marks the access key.
AnsiString WithoutMnemonic(AnsiString text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Our own loop step: the dialog manager for the forms, as the application's loop.
void PumpOnce() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT belongs to the loop around this one, so it is posted again with its exit code.
        // Returning at once matters: going on peeking would fetch the same message again without
        // end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Thread timers post messages without a window. They skip the dialog manager and reach
        // DispatchMessageW, which calls their callback, here Poll or RunPosted.
        HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // Class #32770 is the system's own dialog. Only other top windows get IsDialogMessageW,
        // and a message it has handled must not be translated and dispatched a second time.
        if (top && ClassOf(top) != L"#32770" && IsDialogMessageW(top, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits while still handling messages, so timers and painting go on. The unsigned difference stays
// right when the tick count wraps, and the 10 ms limit on each wait makes the loop look at the
// clock even if no message comes.
void Pause(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        PumpOnce();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> all;
    // The enumeration goes through descendants at every depth, not just direct children, so a list
    // nested inside a file dialog's shell view is found from the dialog itself.
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

HWND ChildOfClass(HWND parent, const wchar_t* cls) {
    for (HWND h : Children(parent))
        if (ClassOf(h) == cls) return h;
    return nullptr;
}

// The modal window on top: a visible, enabled dialog of this thread.
HWND TopModal() {
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    // A modal window disables its owner, so the enabled test picks the innermost one: when a file
    // dialog asks a question, the dialog is disabled and the question is returned.
    for (HWND h : windows)
        if (IsWindowVisible(h) && IsWindowEnabled(h) && ClassOf(h) == L"#32770") return h;
    return nullptr;
}

bool IsFileDialogWindow(HWND h) { return ChildOfClass(h, L"SHELLDLL_DefView") || GetDlgItem(h, cmb1); }

// The message box's text and icon statics: ids 0xFFFF and an SS_ICON one.
HWND MessageTextOf(HWND box) {
    for (HWND h : Children(box))
        if (ClassOf(h) == L"Static" || ClassOf(h) == L"STATIC")
            if ((GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && GetDlgCtrlID(h) == 0xFFFF) return h;
    return nullptr;
}

// Gives text for failure messages, such as #32770 "Error / Disk full" for a box with that title
// and message. Copying the class name unit by unit suits plain ASCII names only.
std::string Describe(HWND h) {
    std::wstring cls = ClassOf(h);
    std::string text = WindowText(h);
    if (HWND t = MessageTextOf(h)) text += " / " + WindowText(t);
    return std::string(cls.begin(), cls.end()) + " \"" + text + "\"";
}

void Dismiss(HWND h) {
    SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The first message may already have destroyed the window, hence the IsWindow test. OK is
    // tried only on a dialog that is still showing after Cancel.
    if (IsWindow(h) && IsWindowVisible(h)) SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Clicks the button itself when it is visible. Otherwise the dialog gets the command that the
// button would have sent, with a null handle if there is no such control.
void PressButton(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    if (b && IsWindowVisible(b))
        SendMessageW(b, BM_CLICK, 0, 0);
    else
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

struct ModalRun;
// The run that Poll and Confirm work on. RunWithModals sets it and puts the former one back; while
// it is null, Poll does nothing and Confirm returns false.
ModalRun* gRun = nullptr;

struct ModalRun : TModalRun<HWND> {
    using TModalRun::TModalRun;
    // Set while Confirm waits: a notice with OK alone is the dialog refusing the name.
    bool confirming = false;
    // Cleared at the start of each Confirm and set from Poll when a notice is taken as a refusal;
    // Confirm reads it once the press has returned.
    bool refused = false;
};

// A view of one window for the length of a step: Poll builds it on the stack around the handle. It
// neither owns the window nor caches anything, so each call reads the controls as they are at that
// moment.
class Win32Modal : public TModal {
public:
    explicit Win32Modal(HWND h) : h_(h) {}

    bool IsMessageBox() const override { return !IsFileDialogWindow(h_) && MessageTextOf(h_); }
    bool IsFileDialog() const override { return IsFileDialogWindow(h_); }

    TMessageBoxView MessageBox() const override {
        TMessageBoxView view;
        // ADD_FAILURE records the failure without stopping the test, so the caller goes on with a
        // view left at its defaults.
        if (!IsMessageBox()) {
            ADD_FAILURE() << "not a message box: " << Describe(h_);
            return view;
        }
        view.Title = WindowText(h_);
        view.Text = WindowText(MessageTextOf(h_));
        for (HWND c : Children(h_)) {
            if ((ClassOf(c) == L"Static" || ClassOf(c) == L"STATIC") &&
                (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(c)) {
                HICON icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0));
                const struct {
                    LPCWSTR id;
                    TIcon kind;
                } icons[] = {{MAKEINTRESOURCEW(32513), TIcon::Stop},
                             {MAKEINTRESOURCEW(32515), TIcon::Warning},
                             {MAKEINTRESOURCEW(32514), TIcon::Question},
                             {MAKEINTRESOURCEW(32516), TIcon::Information}};
                // System icons loaded with a null instance are shared, so the same icon has the
                // same handle and comparing handles is enough. With no match, view.Icon keeps its
                // default.
                for (const auto& i : icons)
                    if (icon && icon == LoadIconW(nullptr, i.id)) view.Icon = i.kind;
            }
        }
        const struct {
            int id;
            TButtonRole role;
        } buttons[] = {{IDOK, TButtonRole::Ok}, {IDCANCEL, TButtonRole::Cancel}, {IDYES, TButtonRole::Yes},
                       {IDNO, TButtonRole::No},  {IDABORT, TButtonRole::Other}, {IDRETRY, TButtonRole::Other},
                       {IDIGNORE, TButtonRole::Other}};
        // Roles come out in the order of the table, not in screen order: a Yes/No/Cancel box gives
        // Cancel, Yes, No. An Abort/Retry/Ignore box gives Other three times.
        for (const auto& b : buttons) {
            HWND c = GetDlgItem(h_, b.id);
            if (c && IsWindowVisible(c) && ClassOf(c) == L"Button") view.Buttons.push_back(b.role);
        }
        return view;
    }

    void Press(TButtonRole role) override {
        const int id = role == TButtonRole::Ok ? IDOK
                       : role == TButtonRole::Cancel ? IDCANCEL
                       : role == TButtonRole::Yes ? IDYES
                       : role == TButtonRole::No ? IDNO
                                                 : 0;
        // TButtonRole::Other maps to 0 and so can't be pressed; it ends in the failure below, like
        // a missing or hidden button.
        HWND b = id ? GetDlgItem(h_, id) : nullptr;
        if (!b || !IsWindowVisible(b)) {
            ADD_FAILURE() << "no such button in " << Describe(h_);
            // The box is closed even after the failure, because its modal loop would otherwise
            // keep the tested action from returning.
            Dismiss(h_);
            return;
        }
        SendMessageW(b, BM_CLICK, 0, 0);
    }

    TFileDialogView FileDialog() const override {
        TFileDialogView view;
        if (!Check()) return view;
        view.Title = WindowText(h_);
        // The platform names its own button: Save for a save dialog.
        const AnsiString ok = WithoutMnemonic(WindowText(GetDlgItem(h_, IDOK)));
        // The access key mark had to go first: a caption such as "S&ave" would not contain "Save".
        view.Save = ok.find("Save") != AnsiString::npos || ok.find("Enregistrer") != AnsiString::npos;
        if (HWND types = GetDlgItem(h_, cmb1)) {
            const int n = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                // CB_GETLBTEXT also writes a terminating null, which the length leaves out. A name
                // of 9 characters gets room for 10, and the resize to the returned count brings it
                // back to 9.
                std::wstring item(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
                item.resize(static_cast<std::size_t>(
                    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
                view.FilterNames.push_back(WideToCp1252Lossy(item));
            }
            view.FilterShown = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
        }
        view.Folder = Folder();
        view.NameText = WindowText(NameEdit());
        view.AcceptText = WithoutMnemonic(WindowText(GetDlgItem(h_, IDOK)));
        view.CancelText = WithoutMnemonic(WindowText(GetDlgItem(h_, IDCANCEL)));
        return view;
    }

    std::vector<AnsiString> ListedFiles() override {
        std::vector<AnsiString> names;
        if (!Check()) return names;
        HWND list = ChildOfClass(h_, L"SysListView32");
        if (!list) {
            ADD_FAILURE() << "file dialog without its list";
            return names;
        }
        // The shell view fills in as it enumerates: wait until the count settles.
        int count = -1;
        // Needs five readings in a row equal to the one before, 60 ms apart. As count starts at
        // -1, the first reading never matches, so even an empty folder takes six pauses, about 360
        // ms. Any change in the count starts the five again.
        for (int settled = 0; settled < 5;) {
            Pause(60);
            const int now = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            settled = now == count ? settled + 1 : 0;
            count = now;
        }
        const std::wstring folder = Cp1252ToWide(Folder());
        for (int i = 0; i < count; ++i) {
            wchar_t text[MAX_PATH] = {};
            LVITEMW item{};
            item.iSubItem = 0;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            const DWORD attributes = GetFileAttributesW((folder + L"\\" + text).c_str());
            // An entry is kept only if its shown text names an existing file in the current
            // folder; directories and entries with no such path are left out.
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(WideToCp1252Lossy(text));
        }
        // Sorting makes the result independent of the order in which the view shows its items.
        std::sort(names.begin(), names.end());
        return names;
    }

    void TypeFileName(const AnsiString& name) override {
        const std::wstring wide = Cp1252ToWide(name);
        // wchar_t has 16 bits on Windows, so each unit can be copied to char16_t unchanged,
        // surrogate pairs included.
        TypeUnicodeFileName(std::u16string(wide.begin(), wide.end()));
    }

    void TypeUnicodeFileName(const std::u16string& name) override {
        if (!Check()) return;
        HWND edit = NameEdit();
        SetFocus(edit);
        // This replaces the whole name at once, whereas TypeUnicodeText sends characters one by
        // one to whatever the edit already holds.
        SetWindowTextW(edit, std::wstring(name.begin(), name.end()).c_str());
    }

    bool Confirm() override {
        if (!Check() || !gRun) return false;
        gRun->confirming = true;
        gRun->refused = false;
        // The press is sent, not posted. If the dialog refuses the name, its notice runs a modal
        // loop inside this call; Poll fires there, sets refused and dismisses the notice, and only
        // then does the call return. The flag is therefore settled by the next line.
        PressButton(h_, IDOK);
        gRun->confirming = false;
        return !gRun->refused;
    }

    void Cancel() override {
        if (Check()) PressButton(h_, IDCANCEL);
    }

private:
    bool Check() const {
        if (IsFileDialogWindow(h_)) return true;
        ADD_FAILURE() << "not a file dialog: " << Describe(h_);
        return false;
    }

    // The file name box: an edit field, or the edit inside the name combo box.
    HWND NameEdit() const {
        if (HWND combo = GetDlgItem(h_, cmb13)) {
            if (ClassOf(combo) == L"Edit") return combo;
            if (HWND edit = ChildOfClass(combo, L"Edit")) return edit;
        }
        return GetDlgItem(h_, edt1);
    }

    AnsiString Folder() const {
        wchar_t path[MAX_PATH * 4] = {};
        SendMessageW(h_, CDM_GETFOLDERPATH, MAX_PATH * 4, reinterpret_cast<LPARAM>(path));
        AnsiString folder = WideToCp1252Lossy(path);
        // A drive root keeps its backslash: "C:\" has 3 characters and stays, while "C:\Data\"
        // becomes "C:\Data".
        if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        return folder;
    }

    HWND h_;
};

constexpr UINT PollMs = 20;

// Runs on each timer tick, whichever loop dispatches it, and hands the topmost modal window to the
// current run. Without a run or a modal window the tick does nothing.
void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    ModalRun* run = gRun;
    if (!run) return;
    HWND top = TopModal();
    if (!top) return;
    // Built once and shared by all runs, which works because the lambdas capture nothing and read
    // gRun when called. The last one claims a window only while Confirm waits, and only if it has
    // an OK button, no Yes button and is not a file dialog; a Yes/No question is thus not taken
    // for a refusal.
    static const ModalRun::TActions actions{
        [](HWND h, const TModalStep& step) {
            Win32Modal modal(h);
            step(modal);
        },
        Dismiss, Describe,
        [](HWND h) {
            // The dialog's own notice about the name it refuses.
            if (!gRun->confirming || IsFileDialogWindow(h) || !GetDlgItem(h, IDOK) || GetDlgItem(h, IDYES))
                return false;
            gRun->refused = true;
            Dismiss(h);
            return true;
        }};
    run->Visit(top, GetTickCount64(), actions);
}

// Callbacks waiting for their timer, keyed by timer id: PostAfter adds them and RunPosted takes
// them out.
std::map<UINT_PTR, std::function<void()>>& Posted() {
    static std::map<UINT_PTR, std::function<void()>> posted;
    return posted;
}

void CALLBACK RunPosted(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer from SetTimer repeats until killed, so it is stopped before anything else; the
    // callback might pump messages and let it fire again.
    KillTimer(nullptr, id);
    auto it = Posted().find(id);
    if (it == Posted().end()) return;
    // The callback is moved out and its entry erased before it runs. It may then call PostAfter
    // itself, even if the system hands out the same timer id again, without its new entry being
    // erased.
    std::function<void()> f = std::move(it->second);
    Posted().erase(it);
    f();
}

COLORREF PaintedBackground(HWND form) {
    HDC screen = GetDC(form);
    // The form erases into a small memory bitmap and one pixel is read back, so the colour is the
    // painted one and does not depend on what covers the window. The bitmap is made from the
    // window's DC because one compatible with a fresh memory DC would be monochrome.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(form, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const COLORREF c = GetPixel(dc, 2, 2);
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(form, screen);
    return c;
}

// The colour the form gives a control's text when it paints.
COLORREF PaintedTextColor(HWND control) {
    const std::wstring cls = ClassOf(control);
    if (cls == L"Button") return GetSysColor(COLOR_BTNTEXT);
    HDC screen = GetDC(control);
    HDC dc = CreateCompatibleDC(screen);
    // The parent answers this message by setting colours on the DC it is given. Nothing is drawn,
    // so no bitmap is needed; a handler that sets no text colour leaves the DC's default, black.
    SendMessageW(GetParent(control), cls == L"Edit" ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    const COLORREF c = GetTextColor(dc);
    DeleteDC(dc);
    ReleaseDC(control, screen);
    return c;
}

// Pixels a font inks for a sample text.
int InkOf(HFONT font) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 100);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT r{0, 0, 600, 100};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const wchar_t sample[] = L"Fichier pour QUILDO";
    TextOutW(dc, 2, 2, sample, static_cast<int>(wcslen(sample)));
    int ink = 0;
    // Every pixel that is not pure white counts, including the grey edges of smoothed glyphs. The
    // totals mean something only against another font drawn with the same sample and size, as
    // DrawnBold does.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 600; ++x) ink += GetPixel(dc, x, y) != RGB(255, 255, 255);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ink;
}

// Bold as drawn, not as claimed: heavier than the same font at normal weight
// (Wine's Tahoma reports its bold weight but draws the regular glyphs).
bool DrawnBold(HFONT font) {
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof lf, &lf) || lf.lfWeight < FW_BOLD) return false;
    lf.lfWeight = FW_NORMAL;
    HFONT regular = CreateFontIndirectW(&lf);
    // Bold must ink over a tenth more than normal weight: against 1000 pixels, 1100 is not enough
    // and 1101 is. Whole numbers avoid any rounding.
    const bool heavier = InkOf(font) * 10 > InkOf(regular) * 11;
    DeleteObject(regular);
    return heavier;
}

}  // namespace

// The file dialogs remember, per program, the folder last chosen and start
// there next time: every test starts as a program used for the first time.
void ForgetRecentFolders() {
    // The result of the deletion is ignored, as a key that does not exist yet is the state wanted
    // anyway.
    for (const wchar_t* key : {L"LastVisitedMRU", L"LastVisitedPidlMRU", L"OpenSaveMRU", L"OpenSavePidlMRU"})
        RegDeleteTreeW(HKEY_CURRENT_USER,
                       (std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\") + key).c_str());
}

void PrepareToolkit() { ForgetRecentFolders(); }

void ProcessEvents() {
    PumpOnce();
    Pause(20);
}

void ShowAndWait(TForm& form) {
    // Cleared again for each form shown, since an earlier test in the same process may have used a
    // file dialog.
    ForgetRecentFolders();
    form.Show();
    HWND h = HwndOf(form);
    const DWORD start = GetTickCount();
    while ((!IsWindowVisible(h) || GetActiveWindow() != h) && GetTickCount() - start < KeyboardWaitMs) Pause(10);
    EXPECT_TRUE(IsWindowVisible(h));
    // HasKeyboard has a wait of its own, so focus may still arrive after the loop above has given
    // up.
    EXPECT_TRUE(HasKeyboard(form));
    ProcessEvents();
}

void PostAfter(int delayMs, std::function<void()> f) {
    // Zero and negative delays become 1 ms; a negative one cast to UINT would turn into a very
    // long wait.
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(std::max(delayMs, 1)), RunPosted);
    // Storing the callback after starting the timer is in time, because the timer procedure runs
    // only when this thread next dispatches messages.
    Posted()[id] = std::move(f);
}

// The message is sent, so the call returns only when the click handler has finished, including any
// modal window it opens. Such a click belongs inside RunWithModals.
void Click(TButton& button) { SendMessageW(HwndOf(button), BM_CLICK, 0, 0); }

// Takes the path of the system menu's Close command, so the form can still run its own closing
// code.
void CloseWindow(TForm& form) { SendMessageW(HwndOf(form), WM_SYSCOMMAND, SC_CLOSE, 0); }

void TypeText(TEdit& edit, const AnsiString& text) {
    const std::wstring wide = Cp1252ToWide(text);
    TypeUnicodeText(edit, std::u16string(wide.begin(), wide.end()));
}

void TypeUnicodeText(TEdit& edit, const std::u16string& text) {
    HWND h = HwndOf(edit);
    SetFocus(h);
    // Each UTF-16 unit goes as its own WM_CHAR, so the edit treats it as typed input. A character
    // outside the basic plane arrives as two messages.
    for (char16_t c : text) SendMessageW(h, WM_CHAR, c, 1);
}

// Posted to the focused control and handled by our pump, which runs the
// dialog manager as the application's loop does.
void PressKey(TKey key) {
    HWND focus = GetFocus();
    if (!focus) {
        ADD_FAILURE() << "no control has the focus";
        return;
    }
    const UINT vk = key == TKey::Tab ? VK_TAB : VK_RETURN;
    // The low word is the repeat count and bits 16 to 23 hold the scan code: Tab, scan code 0x0F,
    // gives 0x000F0001. Keypad Enter, scan code 0x1C, becomes 0x011C0001 with the extended bit.
    LPARAM bits = 1 | static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    if (key == TKey::KeypadEnter) bits |= 1 << 24;   // the extended key
    PostMessageW(focus, WM_KEYDOWN, vk, bits);
    PumpOnce();
    // The key press may have moved the focus, as Tab does, so the release goes to the control that
    // has it now, or to the old one if none has. The two top bits mark a key that was down and is
    // being released.
    PostMessageW(GetFocus() ? GetFocus() : focus, WM_KEYUP, vk, bits | 0xC0000000);
    PumpOnce();
}

// As Explorer hands them over: a DROPFILES block with the wide names.
bool DropFiles(TEdit& edit, const std::vector<AnsiString>& files) {
    HWND h = HwndOf(edit);
    // A control that does not accept files gets no message at all, and the caller learns it from
    // false.
    if (!(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return false;
    std::wstring list;
    for (const AnsiString& f : files) {
        list += Cp1252ToWide(f);
        list += L'\0';
    }
    // Each name ends in a null and the list in one more: two files a and b are stored as a, null,
    // b, null, null.
    list += L'\0';
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // An offset from the start of the block, not a pointer: the names follow directly after the
    // structure.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {4, 4};
    drop->fWide = TRUE;
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(block);
    SendMessageW(h, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);   // the control frees it
    PumpOnce();
    return true;
}

// Microsoft Active Accessibility, as a screen reader asks it. Wine's oleacc
// names no edit field; Windows' names one after the label just before it
// in the controls' order (z-order), '&' taken out: that rule then.
AnsiString NameFromLabelBefore(HWND field) {
    HWND before = GetWindow(field, GW_HWNDPREV);
    if (!before || (ClassOf(before) != L"Static" && ClassOf(before) != L"STATIC")) return "";
    return WithoutMnemonic(WindowText(before));
}

AnsiString AccessibleName(TControl& control) {
    HWND h = HwndOf(control);
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return NameFromLabelBefore(h);
    VARIANT self;
    VariantInit(&self);
    // CHILDID_SELF asks for the name of the object itself and not of one of its children.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    AnsiString result;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name) result = WideToCp1252Lossy(name);
    // SysFreeString accepts null, so this line also serves when no name came back.
    SysFreeString(name);
    accessible->Release();
    return result.empty() ? NameFromLabelBefore(h) : result;
}

// The text a tooltip window of this thread holds for the control.
AnsiString ToolTip(TControl& control) {
    HWND h = HwndOf(control);
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND tip : windows) {
        if (ClassOf(tip) != TOOLTIPS_CLASSW) continue;
        wchar_t text[512] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // A tool is identified by its owner window and its id together; this finds tools
        // registered under the control's parent with the control's handle as id.
        tool.hwnd = GetParent(h);
        tool.uId = reinterpret_cast<UINT_PTR>(h);
        tool.lpszText = text;
        if (!SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) continue;
        // The query above may have changed this pointer, so it is aimed at the local buffer again
        // before the text is fetched.
        tool.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
        return WideToCp1252Lossy(text);
    }
    return "";
}

const char* ButtonNamesUnreadable() {
    // Only Wine's ntdll exports this function. The caller gets a reason why button names can't be
    // read, or null where they can.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return "Wine's oleacc names no push button and keeps no annotation (IAccPropServices)";
    return nullptr;
}

::testing::AssertionResult HasKeyboard(TForm& form, TControl* on) {
    HWND h = HwndOf(form);
    HWND target = on ? HwndOf(*on) : nullptr;
    auto has = [h, target] {
        HWND focus = GetFocus();
        // IsChild is false for the window itself, so focus on the bare form does not count; one of
        // its controls must hold it.
        return GetActiveWindow() == h && GetForegroundWindow() == h && focus && IsChild(h, focus) &&
               (!target || focus == target);
    };
    const DWORD start = GetTickCount();
    while (!has() && GetTickCount() - start < KeyboardWaitMs) Pause(20);
    // Asked once more after the loop, so the state at the end decides, even when the time ran out.
    if (has()) return ::testing::AssertionSuccess();
    auto name = [](HWND w) { return w ? Describe(w) : std::string("none"); };
    return ::testing::AssertionFailure() << "after " << KeyboardWaitMs << " ms: foreground " << name(GetForegroundWindow())
                                         << (GetForegroundWindow() == GetDesktopWindow() ? " (the desktop)" : "")
                                         << ", active " << name(GetActiveWindow()) << ", focus " << name(GetFocus());
}

int ScreenDpi(TForm& form) { return static_cast<int>(DpiOf(HwndOf(form))); }

bool DialogsInFrench() { return false; }

TModalReport RunWithModals(const std::function<void()>& action, std::vector<TModalStep> steps) {
    ModalRun run(std::move(steps));
    ModalRun* outer = gRun;
    gRun = &run;
    // The timer must run before the action starts, because a modal window keeps action() from
    // returning and only ticks inside its loop can reach the steps.
    const UINT_PTR timer = SetTimer(nullptr, 0, PollMs, Poll);
    action();
    KillTimer(nullptr, timer);
    // Restoring the outer run, not null, lets a step call RunWithModals again; the outer run then
    // goes on with its own steps.
    gRun = outer;
    ProcessEvents();
    return run.Report();
}

TFormView ReadForm(TForm& form) {
    HWND h = HwndOf(form);
    const UINT dpi = DpiOf(h);
    TFormView view;
    view.Caption = WindowText(h);
    RECT outer, client;
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    // The position stays in raw screen pixels, while the sizes below go through Unscale with the
    // form's DPI.
    view.FrameLeft = outer.left;
    view.FrameTop = outer.top;
    view.OuterWidth = Unscale(outer.right - outer.left, dpi);
    view.OuterHeight = Unscale(outer.bottom - outer.top, dpi);
    // A client rectangle starts at 0,0, so right and bottom are already the width and height.
    view.ClientWidth = Unscale(client.right, dpi);
    view.ClientHeight = Unscale(client.bottom, dpi);
    view.Background = PaintedBackground(h);   // COLORREF and TColor share 0x00BBGGRR
    view.ButtonFace = GetSysColor(COLOR_BTNFACE);
    view.Sizeable = (GetWindowLongW(h, GWL_STYLE) & WS_THICKFRAME) != 0;
    view.HasMenu = GetMenu(h) != nullptr;
    view.Visible = IsWindowVisible(h) != 0;
    // The program's icon is its resource 1, shared, so the same handle.
    HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    view.HasProgramIcon = own && reinterpret_cast<HICON>(GetClassLongPtrW(h, GCLP_HICON)) == own;
    return view;
}

TControlView ReadControl(TControl& control) {
    HWND h = HwndOf(control);
    const UINT dpi = DpiOf(h);
    TControlView view;
    RECT r;
    GetWindowRect(h, &r);
    // Turns both corners from screen coordinates into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    view.Bounds = {Unscale(r.left, dpi), Unscale(r.top, dpi), Unscale(r.right - r.left, dpi),
                   Unscale(r.bottom - r.top, dpi)};
    view.Text = WindowText(h);

    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE] = {};
    // Returns the face actually selected, which can differ from the one requested when the font
    // mapper substitutes another.
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const std::wstring text = Cp1252ToWide(view.Text);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    view.FontFamily = WideToCp1252Lossy(face);
    // Cell height less internal leading is the character height: a cell of 16 with a leading of 3
    // gives 13 before unscaling.
    view.FontPixelHeight = Unscale(tm.tmHeight - tm.tmInternalLeading, dpi);
    view.Bold = tm.tmWeight >= FW_BOLD && DrawnBold(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    view.TextWidth = Unscale(size.cx, dpi);
    view.TextColor = PaintedTextColor(h);

    const LONG style = GetWindowLongW(h, GWL_STYLE);
    const std::wstring cls = ClassOf(h);
    if (cls == L"Static") {
        const LONG type = style & SS_TYPEMASK;
        // These three static types break lines at words; others, such as SS_LEFTNOWORDWRAP, do
        // not.
        view.WordWrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    }
    if (cls == L"Button") view.IsDefaultButton = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    view.TakesFocus = (style & WS_TABSTOP) != 0 && IsWindowEnabled(h);
    view.HasFocus = GetFocus() == h;
    return view;
}

std::vector<AnsiString> TabChain(TForm& form) {
    HWND root = HwndOf(form);
    std::vector<AnsiString> names;
    HWND first = GetNextDlgTabItem(root, nullptr, FALSE);
    // Normally ends when the chain comes back to its first control. The limit of 64 names stops a
    // chain that never does, and a window that is not among the form's controls is listed as "?".
    for (HWND h = first; h && names.size() < 64;) {
        AnsiString name = "?";
        for (TControl* c : form.Controls())
            if (c->Handle() == h) name = c->Name();
        names.push_back(name);
        h = GetNextDlgTabItem(root, h, FALSE);
        if (h == first) break;
    }
    return names;
}

AnsiString FullFileName(const AnsiString& folder, const AnsiString& typedName) {
    // A drive letter with a colon, or a leading backslash, counts as absolute. Otherwise the
    // folder goes in front: "C:\Data" and "..\a.txt" give "C:\Data\..\a.txt", resolved below to
    // "C:\a.txt".
    const bool absolute = (typedName.size() > 1 && typedName[1] == ':') || (!typedName.empty() && typedName[0] == '\\');
    AnsiString name = typedName;
    if (!absolute) {
        name = folder;
        if (!name.empty() && name.back() != '\\') name += '\\';
        name += typedName;
    }
    // The dialog resolves "." and ".." as the system does.
    const std::wstring w = Cp1252ToWide(name);
    std::wstring full(MAX_PATH * 4, L'\0');
    const DWORD n = GetFullPathNameW(w.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // Zero means failure, and a count not below the buffer size means the path did not fit; either
    // way the joined name is returned unresolved. On success the count leaves out the terminating
    // null.
    if (n == 0 || n >= full.size()) return name;
    full.resize(n);
    if (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return WideToCp1252Lossy(full);
}

}  // namespace WindowDriver
