// A form with capture controls on it, the scripted driver and a trace of the capture windows.
#pragma once

#include "control/capture_state.h"
#include "control/glimra.h"
#include "support/cap_trace.h"
#include "vcl/forms.h"
#include "support/vfw_drivers/scripted_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace glimra::test {

using Lines = std::vector<std::string>;

class GlimraFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new control on the form, its window named `label` in the trace.
    TGlimra* NewGlimra(const std::string& label = "ctl");
    // Destroys a control made by NewGlimra.
    void Destroy(TGlimra* glimra);
    // Activated, and connected, with the trace cleared afterwards.
    TGlimra* ActiveGlimra(bool messages = false);
    TGlimra* ConnectedGlimra(bool messages = false);
    // The sequence setup the capture window holds now, as a trace line shows it.
    std::string SetupOf(HWND capWnd);

    std::shared_ptr<glimra::vfw::ScriptedDriver> driver_ =
        std::make_shared<glimra::vfw::ScriptedDriver>();
    CapTrace trace_;
    std::unique_ptr<TForm> form_;
};

// The control on the real driver (driver 0, the test pattern) with the form shown, and a
// scratch folder of the test's own that goes with it.
class RealDriverFixture : public GlimraFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new control with messages on, activated and connected to the real driver.
    TGlimra* ConnectedRealGlimra();
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// Answers each modal window with `answer` and records what it showed.
struct ShownDialog {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
};
class DialogAnswerer {
  public:
    // `answers` in turn; a window beyond them is closed by its close box.
    explicit DialogAnswerer(std::vector<std::string> answers = {});
    ~DialogAnswerer();
    const std::vector<ShownDialog>& Shown() const { return shown_; }

  private:
    std::vector<std::string> answers_;
    std::vector<ShownDialog> shown_;
};

} // namespace glimra::test
