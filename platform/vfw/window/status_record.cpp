/*
 * Builds a CAPSTATUS from the state held by the window, its driver connection, preview, frames,
 * capture and file. Out turns away a null or short buffer, lets the window settle its capture,
 * checks that driver and window are still there, and only then has Read gather the values and
 * copies them out.
 */
#include "vfw/window/status_record.h"

#include "vfw/settings/platform_settings.h"
#include "vfw/window/records.h"

#include <filesystem>

namespace glimra::vfw {

namespace {

// A named source counts as present without a look at the system. The error_code overloads make a
// path that can't be examined read as absent instead of throwing.
bool AudioHardwarePresent(const std::string& source) {
    if (!source.empty()) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const std::string runtime = settings::RuntimeDir(); !runtime.empty())
        return std::filesystem::exists(runtime + "/pulse/native", ec);
    return false;
}

} // namespace

CAPSTATUS StatusRecord::Read() const {
    CAPSTATUS s{};
    const VideoFormat format = connection_.Format();
    s.uiImageWidth = static_cast<UINT>(format.width);
    s.uiImageHeight = static_cast<UINT>(format.height);
    s.fLiveWindow = preview_.Previewing();
    s.fOverlayWindow = connection_.Overlay() || preview_.Overlaying();
    s.fScale = preview_.Scaled();
    s.ptScroll = preview_.Scroll();
    s.fUsingDefaultPalette = !frames_.HasPalette();
    s.fAudioHardware = AudioHardwarePresent(capture_.AudioSource());
    s.fCapFileExists = file_.Exists();
    const CaptureCounters& counters = capture_.Counters();
    s.dwCurrentVideoFrame = counters.frames;
    s.dwCurrentVideoFramesDropped = counters.dropped;
    s.dwCurrentWaveSamples = counters.waveSamples;
    s.dwCurrentTimeElapsedMS = counters.elapsedMs;
    s.hPalCurrent = frames_.HasPalette() ? static_cast<HPALETTE>(window_.Handle()) : 0;
    s.fCapturingNow = window_.Life().Capturing();
    s.dwReturn = callbacks_.LastError();
    const CAPTUREPARMS& setup = capture_.Setup();
    // Both buffer counts repeat the current setup's request, and read 0 until something has been
    // captured.
    s.wNumVideoAllocated = capture_.CapturedOnce() ? setup.wNumVideoRequested : 0;
    s.wNumAudioAllocated =
        capture_.CapturedOnce() && setup.fCaptureAudio ? setup.wNumAudioRequested : 0;
    return s;
}

LRESULT StatusRecord::Out(WPARAM size, LPARAM buffer) const {
    if (!buffer || size < sizeof(CAPSTATUS)) return FALSE;
    // Called for its effect, its answer unused: callbacks may run inside, so the checks below must
    // follow it.
    window_.Capturing();
    if (!connection_.Connected() || window_.Life().Destroyed()) return FALSE;
    const CAPSTATUS status = Read();
    CopyOut(&status, sizeof status, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

} // namespace glimra::vfw
