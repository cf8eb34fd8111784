/*
 * Runs the program from start to end: the first form adopted becomes the main one, Run shows it
 * and pumps messages until the loop ends, then destroys the components the application owns.
 * Terminate only posts the quit message, so the code after it still runs.
 */
#include "vcl/forms.h"

#include "win/qt_bridge.h"

// Heap-made and never freed: it must outlive every static object that might still refer to it.
TApplication* Application = new TApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    glimra::win::EnsureApplication();
}

void TApplication::Adopt(TForm* form) {
    if (!mainForm_) mainForm_ = form;
    LoadStoredFormOf(*form);
}

void TApplication::Run() {
    glimra::win::EnsureApplication();
    if (mainForm_) mainForm_->Show();
    RunMessageLoop();
    terminated_ = true;
    // Cleared first, since the form may be among the components destroyed next.
    mainForm_ = nullptr;
    DestroyComponents();
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

bool TApplication::Terminated() const {
    return terminated_ || QuitRequested();
}

void TApplication::ProcessMessages() {
    ProcessPendingMessages();
}

void TApplication::Reset() {
    mainForm_ = nullptr;
    DestroyComponents();
    terminated_ = false;
    ResetQuitRequest();
}
