/*
 * Gives each test its own temporary drive, a scripted driver and recorders for modal windows and
 * driver dialogs, then takes them all down again. SetUp must come before Load, since loading the
 * form already connects the driver.
 */
#include "demo/support/demo_fixture.h"

#include "control/about_box.h"
#include "vfw/dialogs/driver_dialogs.h"

#include <cstdlib>
#include <unistd.h>

void Settle() {
    // Handling one event can queue another, so a single pass might leave work behind.
    for (int i = 0; i < 3; ++i)
        ProcessPendingMessages();
}

void DemoTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimra-demo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    drive = pattern;
    setenv("GLIMRA_DRIVE_C", drive.c_str(), 1);
    driver->name = "Demo test driver";
    driver->audio = {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4}, 16};
    driver->captureElapsedMs = 4321;
    glimra::vfw::UseScriptedDriver(driver);
    glimra::vfw::testing::OnDriverDialogShown([this](QDialog& dialog) {
        driverDialogs.push_back(dialog.windowTitle().toStdString());
        dialog.reject();
    });
    glimra::testing::OnModalShown([this](ModalWindow& window) {
        modals.push_back({window.Caption(), window.Text(), window.Buttons()});
        if (answers.empty()) {
            window.CloseBox();
            return;
        }
        // The answer leaves the queue before it runs, so a modal window opened from within it gets
        // the next answer.
        auto answer = std::move(answers.front());
        answers.pop_front();
        answer(window);
    });
}

void DemoTest::TearDown() {
    delete Form1; // an owned form leaves its owner's list as it goes
    Form1 = nullptr;
    AboutBox = nullptr;
    // Each deleted component leaves the list, so index 0 is the next one until none remain.
    while (Application->ComponentCount() > 0)
        delete Application->Components(0);
    glimra::testing::OnModalShown(nullptr);
    glimra::vfw::testing::OnDriverDialogShown({});
    glimra::vfw::UseScriptedDriver(nullptr);
    ResetQuitRequest();
    std::error_code ignored;
    std::filesystem::remove_all(drive, ignored);
}

void DemoTest::Load() {
    Application->Initialize();
    Application->CreateForm(Form1);
}

void DemoTest::LoadAndShow() {
    Load();
    Form1->Show();
    Settle();
}
