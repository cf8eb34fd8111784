// The frame buffer (the last frame shown or grabbed), the one way of waiting for a frame, the
// conversions for grabs, files and the clipboard, and the palette built from frames.
// Window thread only.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/engine/palette.h"
#include "vfw/window/window_context.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

class Preview;

class FrameStore {
  public:
    // Waits for a frame newer than `after` (-1: any); nullopt after reporting why not: as no
    // frame captured (or the driver's failure, with its own id), or, `purpose` given, as
    // "No frame to be <purpose>" with `errorId`.
    static std::optional<SourceFrame> Await(VideoFeed& feed, std::int64_t after,
                                            const Reporter& report, const char* purpose = nullptr,
                                            int errorId = 0);
    // The frame buffer with its full-size picture, waiting for a first frame when there is
    // none yet (told as Await tells it for `purpose`), and decoding it whole where the preview
    // showed it smaller.
    std::optional<SourceFrame> Current(VideoFeed& feed, const char* purpose, int errorId,
                                       const Reporter& report);
    void Keep(const SourceFrame& frame) { buffer_ = frame; }
    const std::optional<SourceFrame>& Buffer() const { return buffer_; }
    // A new feed or none: its frames are not those of the last one.
    void Forget() { buffer_.reset(); }

    // The frame as DIB rows in a buffer reused between calls, for `use`. Taken from the member
    // while in use, so that a grab from within `use` gets rows of its own.
    void WithDib(const SourceFrame& frame,
                 const std::function<void(std::vector<std::uint8_t>& rows)>& use);

    // Paints `frame` in `preview` and keeps it as the frame buffer.
    void Show(const SourceFrame& frame, Preview& preview);
    // Paints the frame buffer again (the preview's scaling changed), decoded whole from `feed`
    // first where it was shown smaller.
    void ShowAgain(VideoFeed* feed, Preview& preview);
    // Hands `frame` to the frame callback of `hwnd` as DIB rows, when one is registered.
    void CallBack(const SourceFrame& frame, CAPVIDEOCALLBACK callback, HWND hwnd);

    // The frame messages, once the window has let them through. `feed` null: a driver without
    // frames in memory, which answers and does nothing.
    // GRAB_FRAME and GRAB_FRAME_NOSTOP: a new frame shown and handed to the frame callback.
    LRESULT Grab(VideoFeed* feed, bool stopPreview, Preview& preview, CAPVIDEOCALLBACK callback,
                 const WindowContext& window);
    // EDIT_COPY: the frame buffer to the clipboard.
    LRESULT CopyOut(VideoFeed* feed, const Reporter& report);
    // FILE_SAVEDIB, the name read first; `connected` false refuses it once read.
    LRESULT SaveDib(LPARAM name, bool connected, VideoFeed* feed, const std::string& capturePath,
                    const Reporter& report);
    // PAL_AUTOCREATE: the feed asked for anew after the status callback.
    LRESULT AutoPalette(WPARAM frames, LPARAM colours, const std::function<VideoFeed*()>& feed,
                        const WindowContext& window);
    // PAL_MANUALCREATE.
    LRESULT ManualPalette(WPARAM sampleThisFrame, LPARAM colours, VideoFeed* feed,
                          const Reporter& report);

    // PAL_AUTOCREATE: a palette of `colours` from `frames` new frames of the feed `feed` gives,
    // asked before each frame (a callback may have ended the driver meanwhile); false with
    // the error reported when no frame came at all.
    bool BuildPalette(const std::function<VideoFeed*()>& feed, std::size_t frames, int colours,
                      const Reporter& report);
    bool HasPalette() const { return !palette_.empty(); }

  private:
    // How long a frame is waited for.
    static constexpr std::chrono::milliseconds kWait{3000};
    // PAL_MANUALCREATE: frames sampled one at a time, then the palette built from them.
    bool Sampling() const { return !manualSamples_.empty(); }
    bool Sample(VideoFeed& feed);
    bool BuildSampledPalette();
    // A frame newer than `after`, or nullopt when none comes in time; nothing reported.
    static std::optional<SourceFrame> Newer(VideoFeed& feed, std::int64_t after);

    std::optional<SourceFrame> buffer_;
    std::vector<PaletteEntry> palette_;
    std::vector<BgrImage> manualSamples_;
    int manualColours_ = 0;
    FrameConverter converter_;
    std::vector<std::uint8_t> dib_;
};

} // namespace glimra::vfw
