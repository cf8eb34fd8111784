// The one-shot commands and the file names.
#include "control/glimra.h"

#include "capture_events.h"
#include "capture_state.h"

#include <algorithm>
#include <cstring>

namespace {

// File names shorter than this travel in a buffer of this size; longer ones in one that
// holds them whole, so that the capture window gets the name the user gave.
constexpr std::size_t FileNameBufferSize = 100;

} // namespace

// The value is recorded before the message goes out, so a callback that runs inside SendMessageA
// already reads the new state. It stays True afterwards; writing True again repeats the command.
bool TGlimra::RunCommand(bool& state, bool value, UINT message) {
    state = value;
    if (!value) return false;
    SendMessageA(CapWnd, message, 0, 0);
    return true;
}

void TGlimra::TakeElapsedTime() {
    GetStatus();
    if (status_) capTimeInMSec_ = static_cast<std::int32_t>(status_->dwCurrentTimeElapsedMS);
}

void TGlimra::RunSequence(bool& state, bool value, UINT message) {
    if (value) {
        // What the window will use: the file and the limit it was given last, by any control.
        CaptureEvents::Sequence sequence{message == WM_CAP_SEQUENCE
                                             ? (CapWndFile.empty() ? setDefaultFileName_ : CapWndFile)
                                             : std::string(),
                                         useTimeLimit_, timeLimit_, captureRate_};
        if (CurrentSetup) {
            sequence.timeLimited = CurrentSetup->fLimitEnabled != 0;
            sequence.limitSeconds = static_cast<std::int32_t>(CurrentSetup->wTimeLimit);
            if (const DWORD period = CurrentSetup->dwRequestMicroSecPerFrame)
                sequence.framesPerSecond = static_cast<std::int32_t>((1'000'000 + period / 2) / period);
        }
        events_->SequenceStarting(CapWnd, std::move(sequence));
    }
    if (RunCommand(state, value, message)) {
        TakeElapsedTime();
        events_->SequenceSent();
    }
}

void TGlimra::StartCapture(bool value) {
    if (!connectDriver_) return;
    RunSequence(startCapture_, value, WM_CAP_SEQUENCE);
}

void TGlimra::SequenceNoFile(bool value) {
    RunSequence(sequenceNoFile_, value, WM_CAP_SEQUENCE_NOFILE);
}

void TGlimra::VideoFormatDlg(bool value) {
    if (RunCommand(videoFormatDlg_, value, WM_CAP_DLG_VIDEOFORMAT)) {
        // FitToImageSize reads only the stored record, so the new image size has to be fetched
        // first.
        GetStatus();
        FitToImageSize();
    }
}

void TGlimra::CaptureStop(bool value) {
    // Noted before the message, because the end callback can arrive inside the send and HowItEnded
    // needs the request by then.
    if (value) events_->EndRequested(ceStopped);
    RunCommand(captureStop_, value, WM_CAP_STOP);
}
void TGlimra::CaptureAbort(bool value) {
    if (value) events_->EndRequested(ceAborted);
    RunCommand(captureAbort_, value, WM_CAP_ABORT);
}
void TGlimra::GrabFrame(bool value) {
    RunCommand(grabFrame_, value, WM_CAP_GRAB_FRAME);
}
void TGlimra::GrabFrameNoStop(bool value) {
    RunCommand(grabFrameNoStop_, value, WM_CAP_GRAB_FRAME_NOSTOP);
}
void TGlimra::EditCopy(bool value) {
    RunCommand(editCopy_, value, WM_CAP_EDIT_COPY);
}
void TGlimra::SingleFrameOpen(bool value) {
    RunCommand(singleFrameOpen_, value, WM_CAP_SINGLE_FRAME_OPEN);
}
void TGlimra::SingleFrame(bool value) {
    RunCommand(singleFrame_, value, WM_CAP_SINGLE_FRAME);
}
void TGlimra::SingleFrameClose(bool value) {
    RunCommand(singleFrameClose_, value, WM_CAP_SINGLE_FRAME_CLOSE);
}
void TGlimra::VideoSourceDlg(bool value) {
    RunCommand(videoSourceDlg_, value, WM_CAP_DLG_VIDEOSOURCE);
}
void TGlimra::VideoDisplayDlg(bool value) {
    RunCommand(videoDisplayDlg_, value, WM_CAP_DLG_VIDEODISPLAY);
}
void TGlimra::VideoCompressionDlg(bool value) {
    RunCommand(videoCompressionDlg_, value, WM_CAP_DLG_VIDEOCOMPRESSION);
}

template <class Send>
std::string TGlimra::ExchangeFileName(std::unique_ptr<TextBuffer>& buffer, const std::string& name,
                                      Send send) {
    // The added byte is the terminator: 99 characters need 100 bytes and use the standard size,
    // while 150 get 151. The buffer starts zero-filled, so copying the name alone leaves it
    // terminated.
    buffer = std::make_unique<TextBuffer>(std::max(FileNameBufferSize, name.size() + 1));
    std::memcpy(buffer->bytes.get(), name.data(), name.size());
    CurrentText = buffer.get();
    send(*buffer);
    const char* text = buffer->bytes.get();
    // The length is bounded by the buffer, in case the window leaves no terminator in it.
    std::string result(text, strnlen(text, buffer->size));
    ReleaseRecord(buffer);
    return result;
}

void TGlimra::SetDefaultFileName(const std::string& value) {
    setDefaultFileName_ = ExchangeFileName(fileNameBuffer_, value, [](TextBuffer& buffer) {
        const auto address = reinterpret_cast<LPARAM>(buffer.bytes.get());
        SendMessageA(CapWnd, WM_CAP_FILE_SET_CAPTURE_FILE, 0, address);
        SendMessageA(CapWnd, WM_CAP_FILE_GET_CAPTURE_FILE, buffer.size, address);
    });
    CapWndFile = setDefaultFileName_;
}

void TGlimra::SaveFileAs(const std::string& value) {
    ExchangeFileName(fileNameBuffer_, value, [](TextBuffer& buffer) {
        SendMessageA(CapWnd, WM_CAP_FILE_SAVEAS, 0, reinterpret_cast<LPARAM>(buffer.bytes.get()));
    });
    // Keeps the name as given; the buffer's text afterwards is not used.
    saveFileAs_ = value;
}

void TGlimra::SaveFileDIB(const std::string& value) {
    ExchangeFileName(dibFileNameBuffer_, value, [](TextBuffer& buffer) {
        SendMessageA(CapWnd, WM_CAP_FILE_SAVEDIB, 0, reinterpret_cast<LPARAM>(buffer.bytes.get()));
    });
    saveFileDIB_ = value;
}
