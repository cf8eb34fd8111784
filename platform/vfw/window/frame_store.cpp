/*
 * Waits for frames from a feed, reports why none came, and keeps a first frame for later callers.
 * Current goes through Await only while the buffer is empty; WithDib lends out a row buffer that
 * outlives the call.
 */
#include "vfw/window/frame_store.h"

#include "vfw/vfw.h"

namespace glimra::vfw {

std::optional<SourceFrame> FrameStore::Await(VideoFeed& feed, std::int64_t after,
                                             const FrameWanted& wanted, const Reporter& report) {
    if (auto frame = feed.WaitNewer(after, kWait)) return frame;
    const std::string failure = feed.Failure();
    const std::string seconds = std::to_string(kWait.count() / 1000);
    if (wanted.purpose)
        report(wanted.errorId,
               std::string("No frame to be ") + wanted.purpose + ": " +
                   (failure.empty() ? "the video source delivered none within " + seconds +
                                          " seconds."
                                    : failure));
    else if (failure.empty())
        report(IDS_CAP_NO_FRAME_CAP_ERROR,
               "No frame arrived from the video source within " + seconds + " seconds.");
    else
        report(IDS_CAP_DRIVER_ERROR, failure);
    return std::nullopt;
}

std::optional<SourceFrame> FrameStore::Current(VideoFeed& feed, const FrameWanted& wanted,
                                               const Reporter& report) {
    if (buffer_) return buffer_;
    if (auto frame = Await(feed, -1, wanted, report)) {
        buffer_ = frame;
        return frame;
    }
    // The buffer stays empty after a failed wait, so the next call waits again.
    return std::nullopt;
}

void FrameStore::WithDib(const SourceFrame& frame,
                         const std::function<void(std::vector<std::uint8_t>& rows)>& use) {
    // A nested call finds the member empty and fills rows of its own; the outer call returns last,
    // so its buffer is the one kept.
    std::vector<std::uint8_t> rows = std::move(dib_);
    if (converter_.ToDib(*frame.frame, rows)) use(rows);
    dib_ = std::move(rows);
}

} // namespace glimra::vfw
