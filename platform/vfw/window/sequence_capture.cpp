#include "vfw/window/sequence_capture.h"

#include "vfw/window/records.h"

#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

namespace glimra::vfw {

SequenceCapture::SequenceCapture() : setup(DefaultCaptureParms()), audio(DefaultAudioFormat()) {}
SequenceCapture::~SequenceCapture() = default;

AVRational SequenceCapture::Rate() const {
    AVRational rate{1'000'000, static_cast<int>(setup.dwRequestMicroSecPerFrame)};
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1'000'000);
    return rate;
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
    return QString("Capturing: %1 frames, %2 dropped, %3 s\n%4")
        .arg(counters.frames.load())
        .arg(counters.dropped.load())
        .arg(counters.elapsedMs.load() / 1000.0, 0, 'f', 1)
        .arg((setup.vKeyAbort & 0xFF) == VK_ESCAPE ? "Press Escape to stop"
                                                    : "Press the abort key to stop")
        .toStdString();
}

} // namespace glimra::vfw
