/*
 * Gives each control test a fresh form, a process-wide driver and a trace of the capture windows.
 * The factory methods build on one another, from a bare control to an active and then a connected
 * one, and the form owns what they make until teardown. The real-driver variant runs the same base
 * steps, then swaps the driver and adds a scratch folder.
 */
#include "support/glimra_fixture.h"

#include "support/vcl/testing.h"
#include "vfw/dialogs/driver_dialogs.h"

#include <algorithm>
#include <unistd.h>

namespace glimra::test {

void GlimraFixture::SetUp() {
    // The module-wide state outlives each test; every test starts from a program's start.
    CapWnd = 0;
    // A record pointer still set by an earlier test stops the setup here.
    ASSERT_EQ(CurrentSetup, nullptr);
    ASSERT_EQ(CurrentStatus, nullptr);
    ASSERT_EQ(CurrentAudio, nullptr);
    ASSERT_EQ(CurrentText, nullptr);
    glimra::vfw::UseScriptedDriver(driver_);
    // A driver dialog is cancelled as soon as it shows.
    glimra::vfw::testing::OnDriverDialogShown([](QDialog& dialog) { dialog.reject(); });
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(0, 0, 640, 480);
}

void GlimraFixture::TearDown() {
    // The trace keys controls by raw pointer, so they are dropped before the form destroys them.
    for (int i = 0; i < form_->ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TWinControl*>(form_->Components(i)))
            trace_.Forget(*control);
    form_.reset();
    glimra::vfw::testing::OnDriverDialogShown({});
    glimra::vfw::UseScriptedDriver(nullptr);
    ResetQuitRequest();
}

void RealDriverFixture::SetUp() {
    GlimraFixture::SetUp();
    // Undoes the scripted driver the base setup has just installed, so it must come after it.
    glimra::vfw::UseScriptedDriver(nullptr);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Parameterized names contain slashes; "Modes/Case-Runs/0" becomes "Modes-Case-Runs-0", one
    // folder instead of nested ones.
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = std::filesystem::temp_directory_path() /
           ("glimra-control-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::create_directories(dir_);
    form_->Show();
}

void RealDriverFixture::TearDown() {
    // The controls are destroyed before their folder is removed.
    GlimraFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

TGlimra* RealDriverFixture::ConnectedRealGlimra() {
    TGlimra* glimra = NewGlimra();
    glimra->Messages(true);
    glimra->ActivateWindow(true);
    glimra->ConnectDriver(true);
    return glimra;
}

TGlimra* GlimraFixture::NewGlimra(const std::string& label) {
    auto* glimra = new TGlimra(form_.get());
    glimra->Parent(form_.get());
    trace_.Watch(*glimra, label);
    return glimra;
}

void GlimraFixture::Destroy(TGlimra* glimra) {
    trace_.Forget(*glimra);
    delete glimra;
}

TGlimra* GlimraFixture::ActiveGlimra(bool messages) {
    TGlimra* glimra = NewGlimra();
    glimra->Messages(messages);
    glimra->ActivateWindow(true);
    trace_.Clear();
    return glimra;
}

TGlimra* GlimraFixture::ConnectedGlimra(bool messages) {
    TGlimra* glimra = ActiveGlimra(messages);
    glimra->ConnectDriver(true);
    trace_.Clear();
    return glimra;
}

std::string GlimraFixture::SetupOf(HWND capWnd) {
    SetupBuf setup{};
    SendMessageA(capWnd, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    // The query is traced too, so this empties the trace, earlier lines included; check those
    // before calling.
    trace_.Clear();
    return DescribeSetup(&setup);
}

DialogAnswerer::DialogAnswerer(std::vector<std::string> answers) : answers_(std::move(answers)) {
    glimra::testing::OnModalShown([this](glimra::testing::ModalWindow& window) {
        // Recorded first, so the count is the answer's index plus one: with two answers, the third
        // window is closed.
        shown_.push_back({window.Caption(), window.Text(), window.Buttons()});
        if (shown_.size() <= answers_.size())
            window.Click(answers_[shown_.size() - 1]);
        else
            window.CloseBox();
    });
}

DialogAnswerer::~DialogAnswerer() {
    glimra::testing::OnModalShown(nullptr);
}

} // namespace glimra::test
