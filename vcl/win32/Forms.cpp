// Win32 backend: the application (its message loop, through the dialog
// manager so that Tab walks the controls; the error and information boxes
// as MessageBoxW) and the form (a top-level window of our own class); the
// backend's state.
// Implements: CreateApplicationImpl, CreateFormImpl, Win32Data,
// RegisterChild, UnregisterChild.
// Departs: SetBounds sizes the outer frame itself, as Windows does, scaled
// to the screen's dpi (the place is not); SetFont does nothing, each control
// gets its own font from the layer; after a modal window the system's owner
// handling gives the form the keyboard back.
#include "vcl/Backend.h"
#include "rtl/Encoding.h"
#include "vcl/win32/Child.h"
#include "vcl/win32/Data.h"
#include "vcl/win32/Dpi.h"
#include "vcl/win32/Text.h"

#include <algorithm>
#include <commctrl.h>

namespace {

constexpr wchar_t kFormClass[] = L"TRivo2QuildoForm";

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterFormClass() {
    bool& done = Win32Data().FormClassRegistered;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    done = true;
}

class TWin32Form : public TFormImpl {
public:
    explicit TWin32Form(TFormEvents events) : events_(std::move(events)) {
        RegisterFormClass();
        hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr, GetModuleHandleW(nullptr),
                                this);
        Win32Data().Forms.insert(hwnd_);
        SetColor(clBtnFace);
    }

    ~TWin32Form() override {
        Win32Data().Forms.erase(hwnd_);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
        if (ownBrush_) DeleteObject(brush_);
    }

    void SetCaption(const AnsiString& caption) override { SetWindowTextTo(hwnd_, caption); }

    // The outer frame, as given; its size follows the screen's dpi.
    void SetBounds(const TRect& outer) override {
        bounds_ = outer;
        const UINT dpi = DpiOf(hwnd_);
        SetWindowPos(hwnd_, nullptr, outer.Left, outer.Top, Scale(outer.Width, dpi), Scale(outer.Height, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void SetColor(TColor color) override {
        if (ownBrush_) DeleteObject(brush_);
        color_ = ToColorRef(color);
        ownBrush_ = !IsSystemColor(color);
        brush_ = ownBrush_ ? CreateSolidBrush(color_) : GetSysColorBrush(static_cast<int>(color & 0xFF));
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void SetFont(const TFont&) override {}   // each control gets its own from the layer

    int ClientWidth() const override {
        RECT r;
        GetClientRect(hwnd_, &r);
        return Unscale(r.right, DpiOf(hwnd_));
    }

    // The dialog manager walks the WS_TABSTOP children in z-order: put them
    // in that order, the first on top.
    void SetTabOrder(const std::vector<TWinControlImpl*>& order) override {
        HWND previous = HWND_TOP;
        for (TWinControlImpl* c : order) {
            HWND h = static_cast<HWND>(c->Handle());
            SetWindowPos(h, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = h;
        }
        first_ = order.empty() ? nullptr : static_cast<HWND>(order.front()->Handle());
    }

    void Show() override {
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetActiveWindow(hwnd_);
        HWND focus = GetFocus();
        if (first_ && (!focus || !IsChild(hwnd_, focus))) SetFocus(first_);
    }

    void Hide() override { ShowWindow(hwnd_, SW_HIDE); }
    void* Handle() const override { return hwnd_; }

    void AddChild(TWin32Child* c) { children_.push_back(c); }
    void RemoveChild(TWin32Child* c) { children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end()); }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_CLOSE:
            // The layer decides: the main form hides and ends the application.
            if (events_.CloseRequested) events_.CloseRequested();
            return 0;
        case WM_COMMAND:
            if (TWin32Child* c = ChildOf(reinterpret_cast<HWND>(lParam))) {
                c->Command(HIWORD(wParam));
                return 0;
            }
            break;   // IDOK / IDCANCEL of the dialog manager: no default or cancel button
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            if (TWin32Child* c = ChildOf(reinterpret_cast<HWND>(lParam)))
                if (HBRUSH b = c->CtlColor(reinterpret_cast<HDC>(wParam), brush_, color_))
                    return reinterpret_cast<LRESULT>(b);
            break;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd_, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush_);
            return 1;
        }
        case WM_ACTIVATE:
            // Focus comes back where it was, as in a dialog box.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
            } else {
                HWND target = lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : first_;
                if (target) SetFocus(target);
                return 0;
            }
            break;
        case WM_DPICHANGED: {
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            for (TWin32Child* c : children_) c->Rescale(HIWORD(wParam));
            return 0;
        }
        default:
            break;
        }
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }

private:
    // Set once, by the window procedure, as the window is being made.
    friend LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    TFormEvents events_;
    TRect bounds_;
    HBRUSH brush_ = nullptr;
    bool ownBrush_ = false;
    COLORREF color_ = 0;
    HWND first_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::vector<TWin32Child*> children_;
};

TWin32Form* FormOf(HWND hwnd) { return reinterpret_cast<TWin32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TWin32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (TWin32Form* form = FormOf(hwnd)) return form->Proc(msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Tab, Shift+Tab and the arrows between the controls of our forms.
void Dispatch(MSG& msg) {
    HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (top && Win32Data().Forms.count(top) && IsDialogMessageW(top, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

class TWin32Application : public TApplicationImpl {
public:
    void Initialize() override {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};   // tooltips among the bars
        InitCommonControlsEx(&icc);
    }

    AnsiString ExeName() const override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n < path.size()) {
                path.resize(n);
                break;
            }
            path.resize(path.size() * 2);
        }
        return WideToCp1252Lossy(path);
    }

    void RunLoop() override {
        quit_ = false;
        MSG msg;
        while (!quit_) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                // Someone else's WM_QUIT: leave, and leave it for the next loop out.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (got < 0) break;
            Dispatch(msg);
        }
    }

    void QuitLoop() override {
        quit_ = true;
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);   // wakes GetMessageW
    }

    void ShowErrorBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) override {
        ShowBox(MB_ICONSTOP, title, text, owner);
    }

    void ShowInformationBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) override {
        ShowBox(MB_ICONINFORMATION, title, text, owner);
    }

private:
    static void ShowBox(UINT icon, const AnsiString& title, const AnsiString& text, TFormImpl* owner) {
        HWND parent = owner ? static_cast<HWND>(owner->Handle()) : nullptr;
        if (parent && !IsWindowVisible(parent)) parent = nullptr;
        MessageBoxW(parent, Cp1252ToWide(text).c_str(), Cp1252ToWide(title).c_str(),
                    MB_OK | icon | (parent ? 0 : MB_TASKMODAL));
    }

    bool quit_ = false;
};

}  // namespace

TWin32Data& Win32Data() {
    static TWin32Data data;
    return data;
}

void RegisterChild(HWND form, TWin32Child* child) {
    if (TWin32Form* f = FormOf(form)) f->AddChild(child);
}

void UnregisterChild(HWND form, TWin32Child* child) {
    if (TWin32Form* f = FormOf(form)) f->RemoveChild(child);
}

std::unique_ptr<TApplicationImpl> CreateApplicationImpl() { return std::make_unique<TWin32Application>(); }

std::unique_ptr<TFormImpl> CreateFormImpl(TFormEvents events) {
    return std::make_unique<TWin32Form>(std::move(events));
}
