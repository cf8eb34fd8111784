#include "vfw/window/sequence_capture.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/settings/platform_settings.h"
#include "vfw/window/records.h"

#include <QString>

namespace glimra::vfw {

namespace {

// The codec a capture window starts with: GLIMRA_VIDEO_CODEC names an encoder as the Compression
// dialog lists them, so a program without dialogs can choose one; an encoder that is not
// there is reported when a capture needs it.
VideoCodecChoice InitialCodec() {
    VideoCodecChoice codec;
    if (std::string name = settings::VideoCodec(); !name.empty()) codec.encoder = name;
    return codec;
}

} // namespace

SequenceCapture::SequenceCapture()
    : setup(DefaultCaptureParms()), audio(DefaultAudioFormat()), codec(InitialCodec()),
      audioSource(settings::AudioSource()) {}
SequenceCapture::~SequenceCapture() = default;

AVRational SequenceCapture::Rate() const {
    return FrameRateInEffect(setup.dwRequestMicroSecPerFrame);
}

void SequenceCapture::Begin(std::unique_ptr<CaptureSession> session, bool here) {
    session_ = std::move(session);
    inputFilter_ = std::make_unique<CaptureInputFilter>(setup, here);
    capturedOnce = true;
}

std::vector<CaptureError> SequenceCapture::End() {
    if (!session_) return {};
    auto session = std::move(session_);
    session->Join();
    // The capture is over: its input filter must not hold back the answers to the error dialogs.
    inputFilter_.reset();
    auto errors = session->TakeErrors();
    session.reset();
    counters.capturing = false;
    return errors;
}

std::string SequenceCapture::ProgressText() const {
    const UINT key = setup.vKeyAbort & 0xFF;
    // Without an abort key only the program ends the capture: nothing to tell the user.
    const char* howToStop = key == VK_ESCAPE ? "\nPress Escape to stop"
                            : key            ? "\nPress the abort key to stop"
                                             : "";
    return QString("Capturing: %1 frames, %2 dropped, %3 s%4")
        .arg(counters.frames.load())
        .arg(counters.dropped.load())
        .arg(counters.elapsedMs.load() / 1000.0, 0, 'f', 1)
        .arg(howToStop)
        .toStdString();
}

} // namespace glimra::vfw
