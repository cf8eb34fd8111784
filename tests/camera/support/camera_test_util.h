// Shared pieces of the camera tests: a capture window on camera 0, its preview's frame numbers,
// and the packets of a capture file.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/support/window_test_util.h"

#include <fakecam/fakecam.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimra::vfw::camera_testing {

// A capture window whose driver 0 starts on camera 0 as `settings` configure it, with captures
// going to a folder of the test's own.
class CameraTest : public window_testing::CaptureWindowTest {
  protected:
    void SetUpCamera(const std::string& settings, const std::string& source = "v4l2:/dev/video0");
    // Also takes away a dialog answer the test left.
    void TearDown() override;
    // Connects driver 0 and sets the camera's frame size (it starts at the classic 160 x 120),
    // keeping its pixel format.
    void ConnectAt(int width, int height);
    // The window's video format, as WM_CAP_GET_VIDEOFORMAT gives it.
    BITMAPINFOHEADER Header();
    // Sets the sequence setup for a capture of `seconds` at `fps` without audio or dialogs.
    void SetUpCapture(int fps, int seconds, bool yield = false);
    // The frame numbers the preview showed (read from the frame callback), in order.
    static std::vector<std::int64_t>& Shown();
    void RecordPreview();
    std::string CaptureFile() const { return folder_.File("camera.avi"); }

    std::unique_ptr<fakecam::ScopedCamera> camera_;
    window_testing::TempFolder folder_;
};

// A four-character code as BITMAPINFOHEADER::biCompression holds it.
constexpr DWORD FourCC(const char (&s)[5]) {
    return DWORD(std::uint8_t(s[0])) | DWORD(std::uint8_t(s[1])) << 8 |
           DWORD(std::uint8_t(s[2])) << 16 | DWORD(std::uint8_t(s[3])) << 24;
}

struct VideoPacket {
    std::vector<std::uint8_t> bytes; // empty for a dropped slot
    std::int64_t slot = 0;
};
struct VideoPackets {
    bool opened = false;
    std::string codec;
    unsigned tag = 0;
    int width = 0, height = 0;
    double fps = 0;
    std::int64_t length = 0; // the stream's length in frames, empty ones included (the demuxer skips those)
    double seconds = 0;     // and in time
    std::vector<VideoPacket> packets;
};
// The camera at /dev/video0 opened as a feed of `width` x `height` Motion JPEG at `rate`
// ({15, 1} is the feed's default ask); null, with the test failed, when it does not open so.
std::unique_ptr<VideoFeed> OpenJpegFeed(AVRational rate = {15, 1}, int width = 320,
                                        int height = 240);
// Every video packet of a capture file, as FFmpeg's demuxer reads it.
VideoPackets ReadVideoPackets(const std::string& path);
// A JPEG decoded whole by FFmpeg's decoder; null when it does not decode.
std::shared_ptr<const AVFrame> DecodeJpeg(const std::vector<std::uint8_t>& jpeg);
// The strip number of a JPEG (-1 when it does not decode).
std::int64_t JpegFrameNumber(const std::vector<std::uint8_t>& jpeg);
// The JPEG the camera at /dev/video0 gives for each strip number at `width` x `height`, read
// from it directly (while nothing else has it open).
std::map<std::int64_t, std::vector<std::uint8_t>> ReferenceJpegs(int width, int height);
// The errors with `id` that the window reported.
int ErrorsWithId(int id);

} // namespace glimra::vfw::camera_testing
