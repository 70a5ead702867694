// Forms and the application object, whatever the backend: the title rule,
// the message loop's end, and the one place where handlers' errors land.
#include "vcl/Forms.h"

#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"
#include "vcl/Backend.h"

// Connects forms and the application to their backend objects: setters keep a copy of caption,
// bounds and colour and pass the value on. The application's constructor sets this pointer, which
// forms consult when they close. The first form created becomes the main one; Run shows it and
// stays in the backend's loop until Terminate, which closing that form also calls. Exceptions from
// handlers run through HandleEvent end in the error box.
TApplication* Application = nullptr;

// ---------------------------------------------------------------------------

TForm::TForm(TComponent* owner)
    : TControlParent(owner), impl_(CreateFormImpl(TFormEvents{[this] { CloseRequested(); }})) {
    // Hands over the fields' defaults, so that the backend's window agrees with the getters before
    // any setter is called.
    impl_->SetBounds(bounds_);
    impl_->SetColor(color_);
    impl_->SetFont(Font());
}

// The controls' toolkit objects live inside the form's: free them first.
TForm::~TForm() { DestroyComponents(); }

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    impl_->SetCaption(caption);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, width, height};
    impl_->SetBounds(bounds_);
}

int TForm::ClientWidth() const { return impl_->ClientWidth(); }

void TForm::SetColor(TColor color) {
    color_ = color;
    impl_->SetColor(color);
}

void TForm::SetFont(const TFont& font) {
    impl_->SetFont(font);
    SetControlsFont(font);
}

void TForm::Show() { impl_->Show(); }
void TForm::Hide() { impl_->Hide(); }

// Closing only hides the form; the object lives on and can be shown again.
void TForm::CloseRequested() {
    Hide();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::ApplyTabOrder() { impl_->SetTabOrder(TabStops()); }

void* TForm::Handle() const { return impl_->Handle(); }

// ---------------------------------------------------------------------------

AnsiString ApplicationTitle(const AnsiString& exeName) {
    std::size_t slash = exeName.find_last_of("/\\");
    AnsiString title = slash == AnsiString::npos ? exeName : exeName.substr(slash + 1);
    // Cuts at the first stop, not the last: "/opt/MyTool.v2.exe" becomes "MyTool" here and
    // "Mytool" after the loop. With no stop, find returns npos and the whole name stays.
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 0; i < title.size(); ++i)
        title[i] = i == 0 ? UpperCase1252(title[i]) : LowerCase1252(title[i]);
    return title;
}

TApplication::TApplication() : TComponent(nullptr), impl_(CreateApplicationImpl()) {
    Application = this;
    title_ = ApplicationTitle(impl_->ExeName());
}

TApplication::~TApplication() {
    // Done in the body because impl_ is destroyed after it: the owned forms go while the backend's
    // application object still exists.
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() { impl_->Initialize(); }

void TApplication::FormCreated(TForm* form) {
    // Runs after the form's constructor has returned, so MainForm() is still null while the first
    // form is being built.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
    if (mainForm_) mainForm_->Show();
    // Terminate may come before the loop, for instance from a form's constructor; entering the
    // loop then would miss it, as QuitLoop is called only while running_ is set.
    if (terminated_) return;
    running_ = true;
    impl_->RunLoop();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (running_) impl_->QuitLoop();
}

void TApplication::ShowException(std::exception_ptr e) {
    impl_->ShowErrorBox(title_, ExceptionText(e), mainForm_ ? &mainForm_->Impl() : nullptr);
}

void TApplication::ShowInformation(const AnsiString& text) {
    impl_->ShowInformationBox(title_, text, mainForm_ ? &mainForm_->Impl() : nullptr);
}

void TApplication::HandleEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}
