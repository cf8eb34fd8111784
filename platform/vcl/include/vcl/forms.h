// Forms and the application object.
#pragma once

#include "vcl/controls.h"
#include "vcl/loader.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// A top-level window. Its Width and Height are the outer size; ClientWidth and ClientHeight
// the client area (a stored form gives the client size).
class TForm : public TWinControl {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    std::string ClassName() const override { return "TForm"; }
    static void Publish();

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void BorderStyle(TFormBorderStyle v);
    TPosition Position() const { return position_; }
    void Position(TPosition v) { position_ = v; }
    TWinControl* ActiveControl() const { return activeControl_; }
    void ActiveControl(TWinControl* v);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void PixelsPerInch(int v) { pixelsPerInch_ = v; }
    int TextHeight() const { return textHeight_; }
    void TextHeight(int v) { textHeight_ = v; }

    TModalResult ModalResult() const { return modalResult_; }
    void ModalResult(TModalResult v) { modalResult_ = v; }

    // Shows the form (centred when Position says so) and makes it active.
    void Show();
    void Hide();
    // Closes the form: hides it; closing the main form ends the application's loop.
    void Close();
    // Shows the form modally and runs a nested loop until ModalResult is set (a button with a
    // modal result, Close, the close box: mrCancel) or the application ends (mrCancel).
    // The form is hidden again before this returns.
    TModalResult ShowModal();

    TNotifyEvent OnDestroy() const { return onDestroy_; }
    void OnDestroy(TNotifyEvent e) { onDestroy_ = std::move(e); }
    TNotifyEvent OnCreate() const { return onCreate_; }
    void OnCreate(TNotifyEvent e) { onCreate_ = std::move(e); }
    // Raised each time the form is shown, before its loop takes input.
    TNotifyEvent OnShow() const { return onShow_; }
    void OnShow(TNotifyEvent e) { onShow_ = std::move(e); }

    void SetBounds(int left, int top, int width, int height) override;

    // Visible(true) shows the form as Show does; Visible(false) hides it.
    void Visible(bool v) override;
    using TControl::Visible;
    // Whether ShowModal is running for the form.
    bool Modal() const { return modal_; }

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void Changed() override;

  private:
    void CenterOnScreen();
    bool modal_ = false;
    TNotifyEvent onShow_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    TWinControl* activeControl_ = nullptr;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    TModalResult modalResult_ = mrNone;
    TNotifyEvent onDestroy_;
    TNotifyEvent onCreate_;
};

// The application object: owns the program's forms.
class TApplication : public TComponent {
  public:
    TApplication();
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    // Prepares the platform (the display connection).
    void Initialize();

    // Creates a form of class T owned by the application, loads its stored form, and stores it
    // in `reference` (before loading, so that code running while it loads may use it). The
    // first form created is the main form. T must have a static Register() that registers its
    // class, its stored form and the classes its stored form uses.
    template <class T> void CreateForm(T*& reference) {
        T::Register();
        reference = new T(this);
        Adopt(reference);
    }

    // Shows the main form and runs the message loop until the main form is closed or the quit
    // request is taken; then destroys the application's forms.
    void Run();
    // Posts the quit request (exit code 0).
    void Terminate();
    bool Terminated() const;
    void ProcessMessages();

    TForm* MainForm() const { return mainForm_; }

    // Back to the state at program start: destroys the application's forms, forgets the main
    // form and a quit request no loop took. Tests call it between the "programs" they run in
    // one process.
    void Reset();

  private:
    friend class TForm;
    void Adopt(TForm* form); // loads its stored form and records the main form
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

// The one application object of the program.
extern TApplication* Application;

// Creates a form of class T with `owner` and loads its stored form (T::Register() first).
template <class T> T* NewForm(TComponent* owner) {
    T::Register();
    T* form = new T(owner);
    LoadStoredFormOf(*form);
    return form;
}

template <> struct EnumIdents<TFormBorderStyle> {
    static const std::vector<std::pair<const char*, TFormBorderStyle>>& List();
};
template <> struct EnumIdents<TPosition> {
    static const std::vector<std::pair<const char*, TPosition>>& List();
};
