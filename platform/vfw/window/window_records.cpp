// The sequence setup, the status and the audio format.
#include "vfw/window/capture_window.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/files/file_names.h"
#include "vfw/window/records.h"

#include <cstdlib>
#include <filesystem>

namespace glimra::vfw {

namespace {

// Exchanges the setup, status and audio records with buffers whose size the sender states. The
// setters fill a local record and store it only once it is accepted, so a refusal leaves the old
// values in force. The status is put together afresh for each request from the window's members,
// the file system and the audio probe, which tries an environment variable, then the sound
// devices, then the PulseAudio socket. A scripted driver's audio format takes the place of audio_
// in both directions.
bool AudioHardwarePresent() {
    if (const char* source = std::getenv("GLIMRA_AUDIO_SOURCE"); source && *source) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::exists(std::string(runtime) + "/pulse/native", ec);
    return false;
}

} // namespace

LRESULT CaptureWindow::GetSequenceSetup(WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return FALSE;
    CopyOut(&setup_, sizeof setup_, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

LRESULT CaptureWindow::SetSequenceSetup(WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0 || Capturing()) return FALSE;
    CAPTUREPARMS next = setup_; // fields past the sender's size keep their values
    CopyIn(&next, sizeof next, reinterpret_cast<const void*>(buffer), size);
    // The merged record is checked, so the sender's fields are judged together with those kept
    // from setup_.
    if (!SetupAccepted(next)) return FALSE;
    setup_ = next;
    return TRUE;
}

// The counters are read one by one, so during a capture they may belong to slightly different
// moments.
CAPSTATUS CaptureWindow::CurrentStatus() const {
    CAPSTATUS s{};
    const VideoFormat format = CurrentFormat();
    s.uiImageWidth = static_cast<UINT>(format.width);
    s.uiImageHeight = static_cast<UINT>(format.height);
    s.fLiveWindow = preview_;
    s.fOverlayWindow =
        connection_ && connection_->scripted ? connection_->scripted->overlayInUse : overlay_;
    s.fScale = scale_;
    s.ptScroll = scroll_;
    s.fUsingDefaultPalette = palette_.empty();
    s.fAudioHardware = AudioHardwarePresent();
    // A file of zero bytes is reported as not existing. The error_code overloads keep a missing
    // path from throwing.
    std::error_code ec;
    s.fCapFileExists = std::filesystem::is_regular_file(MapFileName(captureFile_), ec) &&
                       std::filesystem::file_size(MapFileName(captureFile_), ec) > 0;
    s.dwCurrentVideoFrame = counters_.frames;
    s.dwCurrentVideoFramesDropped = counters_.dropped;
    s.dwCurrentWaveSamples = counters_.waveSamples;
    s.dwCurrentTimeElapsedMS = counters_.elapsedMs;
    // The window's own handle doubles as the palette handle, which makes it non-zero exactly while
    // palette_ has entries.
    s.hPalCurrent = palette_.empty() ? 0 : static_cast<HPALETTE>(hwnd_);
    // FinishCapture clears the capturing flag after joining the session, so a capture whose work
    // has ended can still count as running until then.
    s.fCapturingNow = counters_.capturing || (session_ && session_->Running());
    s.dwReturn = lastError_;
    // Buffer counts are the requested numbers, reported once a capture has taken place; before
    // that they are 0.
    s.wNumVideoAllocated = capturedOnce_ ? setup_.wNumVideoRequested : 0;
    s.wNumAudioAllocated = capturedOnce_ && setup_.fCaptureAudio ? setup_.wNumAudioRequested : 0;
    return s;
}

LRESULT CaptureWindow::GetStatus(WPARAM size, LPARAM buffer) {
    // Unlike the sequence setup, a partial status is refused; the buffer must hold the whole
    // record.
    if (!connection_ || !buffer || size < sizeof(CAPSTATUS)) return FALSE;
    const CAPSTATUS status = CurrentStatus();
    CopyOut(&status, sizeof status, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

// A null buffer asks for the size needed; otherwise the result is what CopyOut returns. A buffer
// of PCMWAVEFORMAT size is enough, and then cbSize is left out.
LRESULT CaptureWindow::GetAudioFormat(WPARAM size, LPARAM buffer) {
    WAVEFORMATEX format = audio_;
    if (connection_ && connection_->scripted) {
        const PCMWAVEFORMAT& p = connection_->scripted->audio;
        format = {p.wf.wFormatTag,
                  p.wf.nChannels,
                  p.wf.nSamplesPerSec,
                  p.wf.nAvgBytesPerSec,
                  p.wf.nBlockAlign,
                  p.wBitsPerSample,
                  0};
    }
    if (!buffer) return sizeof(WAVEFORMATEX); // the size the sender needs
    if (size < sizeof(PCMWAVEFORMAT)) return FALSE;
    return static_cast<LRESULT>(
        CopyOut(&format, sizeof format, reinterpret_cast<void*>(buffer), size));
}

// Takes a WAVEFORMAT, a PCMWAVEFORMAT or a WAVEFORMATEX, told apart by size alone. Zero-filling
// first gives fields past the sender's size a known value.
LRESULT CaptureWindow::SetAudioFormat(WPARAM size, LPARAM buffer) {
    if (!buffer || size < sizeof(WAVEFORMAT) || Capturing()) return FALSE;
    WAVEFORMATEX format{};
    CopyIn(&format, sizeof format, reinterpret_cast<const void*>(buffer), size);
    // A block of 4 bytes with 2 channels gives 4 * 8 / 2 = 16 bits. The channel test prevents a
    // division by zero.
    if (size < sizeof(PCMWAVEFORMAT) && format.nChannels) // a WAVEFORMAT: bits from the block
        format.wBitsPerSample = static_cast<WORD>(format.nBlockAlign * 8 / format.nChannels);
    if (size < sizeof(WAVEFORMATEX)) format.cbSize = 0;
    if (connection_ && connection_->scripted) {
        // A scripted driver accepts or refuses by its flag alone: CheckAudioFormat is not
        // consulted and audio_ stays unchanged.
        if (!connection_->scripted->acceptsAudioFormat) return FALSE;
        connection_->scripted->audio = {{format.wFormatTag, format.nChannels, format.nSamplesPerSec,
                                         format.nAvgBytesPerSec, format.nBlockAlign},
                                        format.wBitsPerSample};
        return TRUE;
    }
    if (auto refused = CheckAudioFormat(format)) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    // Only the fixed fields are stored, so no extra bytes may be announced.
    format.cbSize = 0;
    audio_ = format;
    return TRUE;
}

} // namespace glimra::vfw
