// A capture driver whose answers a test scripts, for tests of the layers above the capture
// window. Registered as driver 0 by a test program only; the product has no such driver.
#pragma once

#include "vfw/drivers/capture_driver.h"
#include "vfw/vfw.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace glimra::vfw {

struct ScriptedFailure {
    int id;           // error id passed to the error callback
    std::string text; // error text passed with it
};

struct ScriptedDriver {
    std::string name = "Scripted capture driver";
    std::string version = "1.0";
    UINT imageWidth = 160;
    UINT imageHeight = 120;
    bool overlayInUse = false; // fOverlayWindow reported by the status
    // The format GET_AUDIOFORMAT reports; SET_AUDIOFORMAT replaces it only when
    // acceptsAudioFormat is true.
    PCMWAVEFORMAT audio{{WAVE_FORMAT_PCM, 1, 22050, 22050, 1}, 8};
    bool acceptsAudioFormat = true;
    // When set, GET_CAPTURE_FILE reports this name instead of the one last set.
    std::optional<std::string> reportedCaptureFile;
    // The elapsed time the status reports after a sequence capture ends.
    DWORD captureElapsedMs = 1234;
    // Messages that fail: the error callback (when registered) gets the id and text while the
    // message is handled, and the message returns FALSE with no other effect.
    std::map<UINT, ScriptedFailure> failures;
    // When true, frames come from the real test pattern, so captures, grabs and files are real
    // (only the answers above are scripted). When false, no file or frame is produced.
    bool realFrames = false;
    // With realFrames: after this many captured frames of a sequence capture the driver fails
    // with this error (the capture then ends, keeping every frame captured so far).
    std::optional<std::pair<DWORD, ScriptedFailure>> failDuringCapture;
};

// From now on, driver 0 of every capture window connects to `driver` (shared: a test may change
// it while windows use it). nullptr restores the product's driver.
void UseScriptedDriver(std::shared_ptr<ScriptedDriver> driver);

} // namespace glimra::vfw
