// The frame buffer (the last frame shown or grabbed), the one way of waiting for a frame, the
// conversions for grabs, files and the clipboard, and the palette built from frames.
// Window thread only.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/engine/palette.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// How a frame that does not come is reported: `purpose` given, as "No frame to be <purpose>"
// with `errorId`; else as no frame captured (or the driver's failure, with its own id).
struct FrameWanted {
    int errorId = 0;
    const char* purpose = nullptr;
};

class FrameStore {
  public:
    static constexpr std::chrono::milliseconds kWait{3000};
    using Reporter = std::function<void(int id, const std::string& text)>;

    // Waits for a frame newer than `after` (-1: any); nullopt after reporting why not.
    static std::optional<SourceFrame> Await(VideoFeed& feed, std::int64_t after,
                                            const FrameWanted& wanted, const Reporter& report);
    // The frame buffer, waiting for a first frame when there is none yet.
    std::optional<SourceFrame> Current(VideoFeed& feed, const FrameWanted& wanted,
                                       const Reporter& report);
    void Keep(const SourceFrame& frame) { buffer_ = frame; }
    const std::optional<SourceFrame>& Buffer() const { return buffer_; }
    // A new feed or none: its frames are not those of the last one.
    void Forget() { buffer_.reset(); }

    FrameConverter& Converter() { return converter_; }
    // The frame as DIB rows in a buffer reused between calls, for `use`. Taken from the member
    // while in use, so that a grab from within `use` gets rows of its own.
    void WithDib(const SourceFrame& frame,
                 const std::function<void(std::vector<std::uint8_t>& rows)>& use);

    std::vector<PaletteEntry> palette;
    std::vector<BgrImage> manualSamples; // frames sampled for PAL_MANUALCREATE
    int manualColours = 0;

  private:
    std::optional<SourceFrame> buffer_;
    FrameConverter converter_;
    std::vector<std::uint8_t> dib_;
};

} // namespace glimra::vfw
