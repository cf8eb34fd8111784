// Single-frame capture: one frame per Append into an AVI that Close finishes.
#include "vfw/engine/avi_writer.h"
#include "vfw/engine/capture_engine.h"

namespace glimra::vfw {

namespace {

// Owns the writer from opening until Close; a null writer_ is what marks the file as closed.
class SingleFrameAvi final : public SingleFrameFile {
  public:
    explicit SingleFrameAvi(std::unique_ptr<engine::AviWriter> writer)
        : writer_(std::move(writer)) {}
    // Finishes a file the caller did not close. The error is lost here, so a caller who needs it
    // must call Close first.
    ~SingleFrameAvi() override {
        CaptureError ignored;
        Close(ignored);
    }

    bool Append(const SourceFrame& frame, CaptureError& error) override {
        if (!writer_) {
            error = {IDS_CAP_FILE_WRITE_ERROR, "The single-frame capture file is closed"};
            return false;
        }
        if (!frame.frame) {
            error = {IDS_CAP_NO_FRAME_CAP_ERROR, "No frame to capture"};
            return false;
        }
        // The running count serves as the slot number, so frames lie one slot apart whenever they
        // were taken. A failed write leaves the count alone, and the next frame gets the same
        // slot.
        if (!writer_->WriteVideo(*frame.frame, frames_, error)) return false;
        ++frames_;
        return true;
    }

    bool Close(CaptureError& error) override {
        if (!writer_) return true;
        bool ok = writer_->Finish(error);
        // Dropped even when Finish fails: a second Close then returns true without retrying, and
        // Append reports a closed file.
        writer_.reset();
        return ok;
    }

    DWORD Frames() const override { return frames_; }

  private:
    std::unique_ptr<engine::AviWriter> writer_;
    DWORD frames_ = 0;
};

} // namespace

std::unique_ptr<SingleFrameFile> OpenSingleFrameFile(const std::string& path,
                                                     const VideoFormat& format,
                                                     const VideoCodecChoice& codec,
                                                     CaptureError& error) {
    if (path.empty()) {
        error = {IDS_CAP_FILE_OPEN_ERROR, "No capture file is named"};
        return nullptr;
    }
    engine::VideoSpec video;
    video.width = format.width;
    video.height = format.height;
    video.sourceFormat = format.pixelFormat;
    // A rate without a positive numerator and denominator falls back to 15 frames a second. The
    // slot is its inverse, so 30/1 becomes 1/30 of a second.
    AVRational rate =
        format.frameRate.num > 0 && format.frameRate.den > 0 ? format.frameRate : AVRational{15, 1};
    video.slot = av_inv_q(rate);
    video.codec = codec;
    auto writer = engine::AviWriter::Create(path, video, std::nullopt, false, error);
    if (!writer) return nullptr;
    return std::make_unique<SingleFrameAvi>(std::move(writer));
}

} // namespace glimra::vfw
