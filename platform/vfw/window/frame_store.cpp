/*
 * Holds the last frame and supplies frames to the grab, file, clipboard and palette messages.
 * Waits go through Newer, which blocks for up to kWait; Await adds the error report, and Current
 * first tries the buffer. Palette sampling goes to Newer directly and leaves the buffer alone.
 * Samples for a manual palette gather across calls until BuildSampledPalette uses them up.
 */
#include "vfw/window/frame_store.h"

#include "vfw/vfw.h"

namespace glimra::vfw {

std::optional<SourceFrame> FrameStore::Await(VideoFeed& feed, std::int64_t after,
                                             const Reporter& report, const char* purpose,
                                             int errorId) {
    if (auto frame = Newer(feed, after)) return frame;
    // The feed's failure is read after the wait, so one that arose during it is reported instead
    // of the plain timeout.
    const std::string failure = feed.Failure();
    const std::string seconds = std::to_string(kWait.count() / 1000);
    if (purpose)
        report(errorId, std::string("No frame to be ") + purpose + ": " +
                            (failure.empty()
                                 ? "the video source delivered none within " + seconds + " seconds."
                                 : failure));
    else if (failure.empty())
        report(IDS_CAP_NO_FRAME_CAP_ERROR,
               "No frame arrived from the video source within " + seconds + " seconds.");
    else
        report(IDS_CAP_DRIVER_ERROR, failure);
    return std::nullopt;
}

std::optional<SourceFrame> FrameStore::Current(VideoFeed& feed, const char* purpose, int errorId,
                                               const Reporter& report) {
    // A frame kept with only its smaller picture is decoded once and stored back. If that fails
    // the call ends here, without waiting for another frame.
    if (buffer_ && !buffer_->frame) {
        auto whole = feed.Completed(*buffer_);
        if (!whole) {
            report(errorId, std::string("No frame to be ") + (purpose ? purpose : "used") +
                                ": the current frame does not decode.");
            return std::nullopt;
        }
        buffer_ = std::move(whole);
    }
    if (buffer_) return buffer_;
    if (auto frame = Await(feed, -1, report, purpose, errorId)) {
        buffer_ = frame;
        return frame;
    }
    return std::nullopt;
}

std::optional<SourceFrame> FrameStore::Newer(VideoFeed& feed, std::int64_t after) {
    return feed.WaitNewer(after, kWait);
}

bool FrameStore::BuildPalette(const std::function<VideoFeed*()>& feed, std::size_t frames,
                              int colours, const Reporter& report) {
    std::vector<BgrImage> samples;
    std::int64_t after = -1;
    for (std::size_t i = 0; i < frames; ++i) {
        VideoFeed* from = feed();
        // A feed that has gone is treated like a timeout: if 10 frames were asked for and 4 came,
        // the palette is built from those 4.
        auto frame = from ? Newer(*from, after) : std::nullopt;
        if (!frame) {
            if (samples.empty()) {
                report(IDS_CAP_NO_FRAME_CAP_ERROR,
                       "No frame arrived from the video source to build a palette from.");
                return false;
            }
            break;
        }
        // Carrying the number forward keeps one frame from being sampled twice.
        after = frame->number;
        samples.push_back(converter_.ToBgr(*frame->frame));
    }
    palette_ = MedianCutPalette(samples, colours);
    return true;
}

// A failure is not reported and adds nothing, so a failed first sample leaves Sampling() false.
bool FrameStore::Sample(VideoFeed& feed) {
    auto frame = Newer(feed, -1);
    if (!frame) return false;
    manualSamples_.push_back(converter_.ToBgr(*frame->frame));
    return true;
}

bool FrameStore::BuildSampledPalette() {
    palette_ = MedianCutPalette(manualSamples_, manualColours_);
    manualSamples_.clear();
    return !palette_.empty();
}

void FrameStore::WithDib(const SourceFrame& frame,
                         const std::function<void(std::vector<std::uint8_t>& rows)>& use) {
    if (!frame.frame) return;
    // A nested call finds dib_ empty and allocates its own rows, leaving the outer call's pointers
    // valid. The outer call then puts its buffer back over the nested one's.
    std::vector<std::uint8_t> rows = std::move(dib_);
    if (converter_.ToDib(*frame.frame, rows)) use(rows);
    dib_ = std::move(rows);
}

} // namespace glimra::vfw
