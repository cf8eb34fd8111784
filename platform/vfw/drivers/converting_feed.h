// A feed in a layout its source does not deliver: 24-bit RGB made from a YUYV camera's frames.
// It offers the source's formats and, for each YUYV one, the same in 24-bit RGB. Internal to
// platform/vfw.
//
// Threads: as the feed it wraps; a frame is converted on the thread that asks for it, under
// `mutex_`, once however many ask.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/engine/ffmpeg_handles.h"

#include <memory>
#include <mutex>

namespace glimra::vfw {

class ConvertingFeed final : public VideoFeed {
  public:
    explicit ConvertingFeed(std::unique_ptr<VideoFeed> source);

    // `formats` with a 24-bit RGB twin of each YUYV format that has none.
    static std::vector<VideoFormat> WithRgbFromYuyv(std::vector<VideoFormat> formats);

    std::string SourceId() const override { return source_->SourceId(); }
    VideoFormat Format() const override;
    std::vector<VideoFormat> OfferedFormats() const override;
    std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                         std::chrono::milliseconds timeout) override;
    // Raw frames have no packets: the same as WaitNewer.
    std::optional<SourceFrame> WaitNewerPacket(std::int64_t after,
                                               std::chrono::milliseconds timeout) override;
    std::optional<SourceFrame> Latest() const override;
    std::string Failure() const override;
    std::int64_t Returns() const override { return source_->Returns(); }
    bool Away() const override { return source_->Away(); }

  private:
    // The frame in 24-bit RGB; nullopt for none, or a failure noted in Failure().
    std::optional<SourceFrame> Converted(std::optional<SourceFrame> frame) const;

    std::unique_ptr<VideoFeed> source_;
    mutable std::mutex mutex_;
    mutable SwsPtr scaler_;
    mutable std::optional<SourceFrame> last_; // the newest frame converted
    mutable std::string failure_;
};

} // namespace glimra::vfw
