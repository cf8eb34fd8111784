// Loads the demo's main window headless against the scripted driver, with the capture
// messages traced and modal windows answered by the test.
#pragma once

#include "support/cap_trace.h"
#include "demo/unit1.h"
#include "support/vcl/testing.h"
#include "support/vfw_drivers/scripted_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using glimra::test::CapMessage;
using glimra::test::CapTrace;
using glimra::test::Line;
using glimra::testing::ModalWindow;

struct SeenModal {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
};

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The program's start: Initialize, then CreateForm loads Form1 (not yet shown).
    void Load();
    // Load, then show the window as Run does, and let it settle.
    void LoadAndShow();

    std::shared_ptr<glimra::vfw::ScriptedDriver> driver =
        std::make_shared<glimra::vfw::ScriptedDriver>();
    CapTrace trace;
    std::filesystem::path drive; // what C:\ names map onto
    // Every modal window shown, in order.
    std::vector<SeenModal> modals;
    // The titles of the driver's dialogs shown (each is cancelled at once).
    std::vector<std::string> driverDialogs;
    // Answers for the next modal windows, in order; a window with none left is closed with its
    // close box (and stays recorded, so that a test sees the surprise).
    std::deque<std::function<void(ModalWindow&)>> answers;
};

// Lets queued events and messages run (repaints, focus changes).
void Settle();
