// The sequence setup, the status and the audio format.
#include "vfw/window/capture_window.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/settings/platform_settings.h"
#include "vfw/window/records.h"

#include <filesystem>

namespace glimra::vfw {

namespace {

// A chosen source counts as present without being looked for. Otherwise either ALSA's device
// directory or PulseAudio's socket is enough.
bool AudioHardwarePresent(const std::string& source) {
    if (!source.empty()) return true;
    std::error_code ec;
    // With an error code `exists` does not throw: a path that cannot be examined reads as absent.
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const std::string runtime = settings::RuntimeDir(); !runtime.empty())
        return std::filesystem::exists(runtime + "/pulse/native", ec);
    return false;
}

} // namespace

// Gathers the status afresh from the jobs at each call and changes nothing, so a capture that has
// to be finished first must be finished by the caller.
CAPSTATUS CaptureWindow::CurrentStatus() const {
    CAPSTATUS s{};
    const VideoFormat format = connection_.Format();
    s.uiImageWidth = static_cast<UINT>(format.width);
    s.uiImageHeight = static_cast<UINT>(format.height);
    s.fLiveWindow = preview_.Previewing();
    // Connected() has to come first, as the driver can only be asked while there is one.
    s.fOverlayWindow =
        (connection_.Connected() && connection_.Driver().OverlayInUse()) || preview_.Overlaying();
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
    // The window's own handle serves as a nonzero sign that a palette exists. It is not a GDI
    // palette and cannot be selected as one.
    s.hPalCurrent = frames_.HasPalette() ? static_cast<HPALETTE>(hwnd_) : 0;
    s.fCapturingNow = lifecycle_.Capturing();
    s.dwReturn = callbacks_.LastError();
    const CAPTUREPARMS& setup = capture_.Setup();
    // Buffers count as allocated once a capture has run: with 8 requested, this reads 0 before the
    // first capture and 8 after it.
    s.wNumVideoAllocated = capture_.CapturedOnce() ? setup.wNumVideoRequested : 0;
    s.wNumAudioAllocated =
        capture_.CapturedOnce() && setup.fCaptureAudio ? setup.wNumAudioRequested : 0;
    return s;
}

LRESULT CaptureWindow::GetStatus(WPARAM size, LPARAM buffer) {
    if (!connection_.Connected() || !buffer || size < sizeof(CAPSTATUS)) return FALSE;
    // A capture its worker ended is finished here, its errors told, so that no status reads
    // as ended before its errors do.
    Capturing();
    // Telling those errors runs the sender's callback, which may have disconnected the driver or
    // destroyed the window, so the earlier check no longer holds.
    if (!connection_.Connected() || lifecycle_.Destroyed()) return FALSE;
    const CAPSTATUS status = CurrentStatus();
    CopyOut(&status, sizeof status, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

LRESULT CaptureWindow::GetAudioFormat(WPARAM size, LPARAM buffer) {
    WAVEFORMATEX format = capture_.Audio();
    // A format the connected driver reports goes before the one kept by the capture.
    if (connection_.Connected())
        if (const auto own = connection_.Driver().AudioFormat()) format = *own;
    if (!buffer) return sizeof(WAVEFORMATEX); // the size the sender needs
    if (size < sizeof(PCMWAVEFORMAT)) return FALSE;
    return static_cast<LRESULT>(
        CopyOut(&format, sizeof format, reinterpret_cast<void*>(buffer), size));
}

LRESULT CaptureWindow::SetAudioFormat(WPARAM size, LPARAM buffer) {
    if (!buffer || size < sizeof(WAVEFORMAT) || Capturing()) return FALSE;
    // Zeroed first, so that fields missing from a shorter structure read as 0 and not as
    // leftovers.
    WAVEFORMATEX format{};
    CopyIn(&format, sizeof format, reinterpret_cast<const void*>(buffer), size);
    // A block of 4 bytes with 2 channels gives 4 * 8 / 2 = 16 bits. Zero channels are skipped, as
    // they would divide by zero.
    if (size < sizeof(PCMWAVEFORMAT) && format.nChannels) // a WAVEFORMAT: bits from the block
        format.wBitsPerSample = static_cast<WORD>(format.nBlockAlign * 8 / format.nChannels);
    if (size < sizeof(WAVEFORMATEX)) format.cbSize = 0;
    // A driver that handles the format itself has the last word, yes or no; an empty answer passes
    // the format on to the checks below.
    if (connection_.Connected())
        if (const auto taken = connection_.Driver().TakeAudioFormat(format))
            return *taken ? TRUE : FALSE;
    if (auto refused = CheckAudioFormat(format)) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    // Only the structure itself was copied, so it must not claim extra format bytes behind it.
    format.cbSize = 0;
    capture_.SetAudio(format);
    return TRUE;
}

} // namespace glimra::vfw
