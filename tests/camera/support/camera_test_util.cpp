/*
 * Puts a fake camera behind driver 0, drives the capture window through its messages, and gathers
 * what the tests compare: frame numbers seen in the preview, packets of the captured file and the
 * camera's own JPEGs. A test calls SetUpCamera first, then ConnectAt, then SetUpCapture, since
 * each builds on the state the one before left. Frames are identified by the number drawn in their
 * strip, which DecodeFrameNumber reads from BGR pixels. The environment variables and the list of
 * shown frames belong to the whole process, so they are reset between tests.
 */
#include "camera/support/camera_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/drivers/v4l2_stream.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/engine/ffmpeg_handles.h"
#include "vfw/engine/frame_convert.h"

#include <linux/videodev2.h>

#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace glimra::vfw::camera_testing {

using window_testing::ErrorLog;

// Call it before connecting, so that the variables are in place when the driver looks for its
// source. The list of shown frames outlives a test, so it is emptied here.
void CameraTest::SetUpCamera(const std::string& settings, const std::string& source) {
    camera_ = std::make_unique<fakecam::ScopedCamera>(0, settings);
    setenv("GLIMRA_VIDEO_SOURCE", source.c_str(), 1);
    setenv("GLIMRA_DRIVE_C", folder_.Path().c_str(), 1);
    Shown().clear();
}

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; after a
// failure the caller still gets a header, zeroed unless the message filled it.
BITMAPINFOHEADER CameraTest::Header() {
    BITMAPINFOHEADER h{};
    EXPECT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h), LRESULT(sizeof h));
    return h;
}

// The order matters: the dialog answer goes first, as its captured locals are already gone, and
// the frame callback is removed while the window can still take the message. The camera is
// released only after the base class is done with the window.
void CameraTest::TearDown() {
    glimra::vfw::testing::OnDriverDialogShown({});
    SendMessageA(cap, WM_CAP_SET_CALLBACK_FRAME, 0, 0);
    CaptureWindowTest::TearDown();
    camera_.reset();
    unsetenv("GLIMRA_DRIVE_C");
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
}

// Starts from the header the driver states and changes only the two sizes, so compression and bit
// depth stay the camera's own. A failed ASSERT ends this helper, not the test that called it.
void CameraTest::ConnectAt(int width, int height) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    BITMAPINFOHEADER h{};
    ASSERT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h), LRESULT(sizeof h));
    h.biWidth = width;
    h.biHeight = height;
    ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
}

void CameraTest::SetUpCapture(int fps, int seconds, bool yield) {
    CAPTUREPARMS p{};
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    // The division drops the remainder: 15 fps becomes 66,666 microseconds, 30 fps 33,333. An fps
    // of 0 is not allowed.
    p.dwRequestMicroSecPerFrame = static_cast<DWORD>(1'000'000 / fps);
    p.fCaptureAudio = FALSE;
    p.fMakeUserHitOKToCapture = FALSE;
    // With 0 seconds there is no time limit, and the capture has to be ended by other means.
    p.fLimitEnabled = seconds > 0;
    p.wTimeLimit = static_cast<UINT>(seconds);
    p.fYield = yield;
    p.wPercentDropForError = 100; // drops are what these tests count, not what they report
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, CaptureFile().c_str()));
}

// Static because the frame callback is a plain function pointer, which carries no reference to the
// fixture.
std::vector<std::int64_t>& CameraTest::Shown() {
    static std::vector<std::int64_t> shown;
    return shown;
}

void CameraTest::RecordPreview() {
    const auto onFrame = [](HWND hwnd, VIDEOHDR* header) -> LRESULT {
        BITMAPINFOHEADER h{};
        SendMessageA(hwnd, WM_CAP_GET_VIDEOFORMAT, sizeof h, reinterpret_cast<LPARAM>(&h));
        // Rows of 24-bit pixels are padded to a multiple of four bytes: a width of 162 needs 486
        // bytes and gets (3888 + 31) / 32 * 4 = 488.
        const int stride = ((h.biWidth * 24 + 31) / 32) * 4;
        // A buffer too short for the whole image is passed over, since decoding it would read past
        // its end.
        if (header->dwBytesUsed < DWORD(stride) * DWORD(h.biHeight)) return 0;
        // DIB rows run bottom-up: seen from the last row with a negative stride they are upright.
        const std::uint8_t* top = header->lpData + std::ptrdiff_t(h.biHeight - 1) * stride;
        Shown().push_back(DecodeFrameNumber(top, h.biWidth, h.biHeight, -stride));
        return 0;
    };
    // The conversion to a function pointer works only while the lambda captures nothing.
    CAPVIDEOCALLBACK callback = onFrame;
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(callback)));
}

// Returns null when the feed does not open, with the reason already reported as a test failure, so
// callers must check before using it.
std::unique_ptr<VideoFeed> OpenJpegFeed(AVRational rate, int width, int height) {
    VideoFormat want;
    want.width = width;
    want.height = height;
    want.pixelFormat = kMotionJpeg;
    want.frameRate = rate;
    std::string error;
    auto feed = OpenVideoFeed("v4l2:/dev/video0", want, error);
    EXPECT_TRUE(feed) << error;
    if (feed) {
        EXPECT_EQ(feed->Format().pixelFormat, kMotionJpeg);
        EXPECT_EQ(feed->Format().width, width);
    }
    return feed;
}

// `opened` turns true only once a video stream is found; a file that cannot be read, or has none,
// comes back with it false and no packets.
VideoPackets ReadVideoPackets(const std::string& path) {
    VideoPackets out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return out;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        const int stream = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream >= 0) {
            out.opened = true;
            const AVStream* st = ctx->streams[stream];
            out.codec = avcodec_get_name(st->codecpar->codec_id);
            out.tag = st->codecpar->codec_tag;
            out.width = st->codecpar->width;
            out.height = st->codecpar->height;
            out.fps = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
            out.length = st->nb_frames;
            // The duration counts units of the time base: 75 units of 1/15 s make 5 s.
            out.seconds = st->duration != AV_NOPTS_VALUE ? st->duration * av_q2d(st->time_base) : 0;
            AVPacket* pkt = av_packet_alloc();
            while (av_read_frame(ctx, pkt) >= 0) {
                if (pkt->stream_index == stream) {
                    VideoPacket p;
                    // The bytes are copied because the unref below releases the packet's data. A
                    // packet of no bytes is kept as an empty entry, which lets tests tell filled
                    // slots from dropped ones.
                    p.bytes.assign(pkt->data, pkt->data + pkt->size);
                    p.slot = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                    out.packets.push_back(std::move(p));
                }
                av_packet_unref(pkt);
            }
            av_packet_free(&pkt);
        }
    }
    avformat_close_input(&ctx);
    return out;
}

std::shared_ptr<const AVFrame> DecodeJpeg(const std::vector<std::uint8_t>& jpeg) {
    CodecContextPtr dec(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_MJPEG)));
    if (!dec) return nullptr;
    // With frame threading the decoder holds frames back until more packets arrive; on one thread
    // the single packet sent here yields its frame at once.
    dec->thread_count = 1;
    if (avcodec_open2(dec.get(), dec->codec, nullptr) != 0) return nullptr;
    PacketPtr pkt(av_packet_alloc());
    std::vector<std::uint8_t> padded(jpeg);
    // libavcodec may read beyond the end of the data, so zeroed padding follows it; the packet's
    // size leaves the padding out.
    padded.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    pkt->data = padded.data();
    pkt->size = static_cast<int>(jpeg.size());
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!frame || avcodec_send_packet(dec.get(), pkt.get()) != 0 ||
        avcodec_receive_frame(dec.get(), frame.get()) != 0)
        return nullptr;
    return frame;
}

// Gives -1 for data that does not decode.
std::int64_t JpegFrameNumber(const std::vector<std::uint8_t>& jpeg) {
    const auto frame = DecodeJpeg(jpeg);
    if (!frame) return -1;
    const BgrImage bgr = FrameConverter().ToBgr(*frame);
    return DecodeFrameNumber(bgr.pixels.data(), bgr.width, bgr.height, bgr.stride);
}

// Collects one JPEG for each number of the strip, keyed by sequence modulo 30, so frame 75 lands
// under 15. It stops at 30 entries or after 300 attempts, timeouts and failed dequeues included,
// so the map may come back incomplete.
std::map<std::int64_t, std::vector<std::uint8_t>> ReferenceJpegs(int width, int height) {
    std::map<std::int64_t, std::vector<std::uint8_t>> ref;
    V4l2Settings s;
    s.fourcc = V4L2_PIX_FMT_MJPEG;
    s.width = width;
    s.height = height;
    V4l2Error error;
    auto stream = V4l2Stream::Open("/dev/video0", s, error);
    EXPECT_TRUE(stream) << error.text;
    for (int i = 0; stream && i < 300 && ref.size() < 30; ++i) {
        if (stream->Wait(std::chrono::milliseconds(1000), error) != V4l2Stream::WaitResult::Ready)
            continue;
        V4l2Buffer b;
        if (!stream->Dequeue(b, error)) continue;
        // Copied before the buffer is requeued, because the driver may then fill it with another
        // frame.
        ref[b.sequence % 30].assign(b.data, b.data + b.bytes);
        stream->Requeue(b.index);
    }
    return ref;
}

// Counts over the whole log, so repeated checks in one test see a running total.
int ErrorsWithId(int id) {
    int n = 0;
    for (const auto& e : ErrorLog::All())
        n += e.id == id;
    return n;
}

} // namespace glimra::vfw::camera_testing
