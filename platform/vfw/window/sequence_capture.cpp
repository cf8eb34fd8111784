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

SequenceCapture::SequenceCapture(const WindowContext& window, DriverConnection& connection,
                                 Preview& preview, FrameStore& frames, CaptureFile& file,
                                 WindowCallbacks& callbacks, std::function<void()> tick,
                                 std::function<void(WindowState asked)> ended)
    : window_(window), connection_(connection), preview_(preview), frames_(frames), file_(file),
      callbacks_(callbacks), tick_(std::move(tick)), ended_(std::move(ended)),
      setup_(DefaultCaptureParms()), period_(setup_.dwRequestMicroSecPerFrame),
      audio_(DefaultAudioFormat()), codec_(InitialCodec()), audioSource_(settings::AudioSource()) {}
SequenceCapture::~SequenceCapture() = default;

void SequenceCapture::Begin(std::unique_ptr<CaptureSession> session, bool here) {
    session_ = std::move(session);
    inputFilter_ = std::make_unique<CaptureInputFilter>(setup_, here);
    capturedOnce_ = true;
    failed_ = false;
}

CaptureRequest SequenceCapture::Request(const std::string& path, const VideoFormat& format) const {
    CaptureRequest request;
    request.setup = setup_;
    request.period = period_;
    request.path = path;
    request.audioFormat = audio_;
    request.audioSource = audioSource_;
    request.codec = codec_;
    // A camera's Motion JPEG is kept as it comes unless another codec was chosen.
    if (!codecChosen_ && format.pixelFormat == kMotionJpeg)
        request.codec = VideoCodecChoice{"mjpeg", codec_.quality};
    return request;
}

LRESULT SequenceCapture::SetupOut(WPARAM size, LPARAM buffer) const {
    if (!buffer || size == 0) return FALSE;
    CopyOut(&setup_, sizeof setup_, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

LRESULT SequenceCapture::SetupIn(WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0 || window_.Capturing()) return FALSE;
    CAPTUREPARMS next = setup_;
    CopyIn(&next, sizeof next, reinterpret_cast<const void*>(buffer), size);
    if (!SetupAccepted(next)) return FALSE;
    setup_ = next;
    period_ = FramePeriod(setup_.dwRequestMicroSecPerFrame);
    return TRUE;
}

void SequenceCapture::ChooseCodec(VideoCodecChoice codec) {
    codec_ = std::move(codec);
    codecChosen_ = true;
}

void SequenceCapture::CaptureNothing(DWORD elapsedMs) {
    counters_.Reset(elapsedMs);
    capturedOnce_ = true;
}

std::vector<CaptureError> SequenceCapture::Join(std::vector<CaptureError>& notices) {
    if (!session_) return {};
    auto session = std::move(session_);
    session->Join();
    // The capture is over: its input filter must not hold back the answers to the error dialogs.
    inputFilter_.reset();
    notices = session->TakeNotices();
    auto errors = session->TakeErrors();
    session.reset();
    counters_.capturing = false;
    return errors;
}

std::string SequenceCapture::ProgressText() const {
    const UINT key = setup_.vKeyAbort & 0xFF;
    // Without an abort key only the program ends the capture: nothing to tell the user.
    const char* howToStop = key == VK_ESCAPE ? "\nPress Escape to stop"
                            : key            ? "\nPress the abort key to stop"
                                             : "";
    return QString("Capturing: %1 frames, %2 dropped, %3 s%4")
        .arg(counters_.frames.load())
        .arg(counters_.dropped.load())
        .arg(counters_.elapsedMs.load() / 1000.0, 0, 'f', 1)
        .arg(howToStop)
        .toStdString();
}

} // namespace glimra::vfw
