// The frame, video-stream, wave-stream and yield callbacks of the capture window.
#include "vfw/capture_ext.h"
#include "vfw/support/capture_avi_probe.h"

#include "vfw/window/preview_widget.h"
#include "vfw/support/window_test_util.h"
#include "vfw/drivers/video_feed.h"
#include "win/qt_bridge.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;

namespace {

constexpr int kWidth = 160, kHeight = 120;
// DIB rows are padded to a multiple of 4 bytes. Here 160 * 3 = 480 already is one, so a frame
// takes 480 * 120 = 57600 bytes.
constexpr int kDibStride = (kWidth * 3 + 3) & ~3;
constexpr DWORD kDibBytes = DWORD(kDibStride) * kHeight;

// The frame number in DIB rows (bottom row first), read as top-down rows.
std::int64_t NumberInDib(const BYTE* rows, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> topDown(std::size_t(stride) * height);
    // Row 0 of the result comes from the last DIB row, which is the top of the picture.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows + std::size_t(height - 1 - y) * stride, stride,
                    topDown.begin() + std::ptrdiff_t(y) * stride);
    return DecodeFrameNumber(topDown.data(), width, height, stride);
}

// Holds copied values and no pointer into the header's data, so a test can look at it after the
// callback has returned.
struct VideoCall {
    HWND hwnd;
    DWORD length, used, timeMs, flags;
    std::int64_t number;
    bool rowsMatchImage; // for frame callbacks: the DIB rows are the previewed image's pixels
};

// What the callbacks of the current test received; the stream callbacks of a yield capture
// run on the capture's thread.
struct Received {
    // Guards the three vectors. The counters are atomic instead, because OnYield uses them without
    // the lock.
    std::mutex mutex;
    std::vector<VideoCall> frames, stream;
    std::vector<DWORD> waveBlocks;
    std::atomic<int> yields{0};
    std::atomic<int> yieldFalseAt{0}; // the yield call that returns FALSE (0: none)
    void Clear() {
        std::lock_guard lock(mutex);
        frames.clear();
        stream.clear();
        waveBlocks.clear();
        yields = 0;
        yieldFalseAt = 0;
    }
};
// Global because the callbacks are plain functions and get nothing but the window and a header to
// find their test by.
Received received;

// The number stays -1 when there is no data or the size is not that of a 160 x 120 frame, since
// NumberInDib reads exactly that many bytes.
VideoCall Describe(HWND hwnd, const VIDEOHDR* h) {
    VideoCall call{hwnd, h->dwBufferLength, h->dwBytesUsed, h->dwTimeCaptured, h->dwFlags, -1,
                   false};
    if (h->lpData && h->dwBytesUsed == kDibBytes)
        call.number = NumberInDib(h->lpData, kWidth, kHeight);
    return call;
}

LRESULT OnFrame(HWND hwnd, VIDEOHDR* h) {
    VideoCall call = Describe(hwnd, h);
    // The rows against the frame the preview shows (the callback comes after it is shown).
    if (auto* widget = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(hwnd))) {
        const QImage image = widget->Image().convertToFormat(QImage::Format_BGR888);
        // The sizes are settled first, because the loop below indexes both buffers by them and
        // runs only while this holds. It then sets image row y against DIB row 119 - y and stops
        // at the first difference.
        call.rowsMatchImage =
            image.width() == kWidth && image.height() == kHeight && h->dwBytesUsed == kDibBytes;
        for (int y = 0; call.rowsMatchImage && y < kHeight; ++y)
            call.rowsMatchImage =
                std::equal(image.constScanLine(y), image.constScanLine(y) + kWidth * 3,
                           h->lpData + std::size_t(kHeight - 1 - y) * kDibStride);
    }
    std::lock_guard lock(received.mutex);
    received.frames.push_back(call);
    return TRUE;
}

LRESULT OnVideoStream(HWND hwnd, VIDEOHDR* h) {
    const VideoCall call = Describe(hwnd, h);
    std::lock_guard lock(received.mutex);
    received.stream.push_back(call);
    return TRUE;
}

// A block without data is noted as 0 bytes, which the test's check for blocks above 0 then
// reports.
LRESULT OnWaveStream(HWND, WAVEHDR* h) {
    std::lock_guard lock(received.mutex);
    received.waveBlocks.push_back(h->lpData ? h->dwBytesRecorded : 0);
    EXPECT_EQ(h->dwBufferLength, h->dwBytesRecorded);
    EXPECT_TRUE(h->dwFlags & WHDR_DONE);
    return TRUE;
}

// Counting starts at 1, so a yieldFalseAt of 0 never matches. Only the one matching call returns
// FALSE; a capture that carried on regardless would raise the count further and be noticed.
LRESULT OnYield(HWND) {
    const int n = ++received.yields;
    return n == received.yieldFalseAt.load() ? FALSE : TRUE;
}

// The cast drops the signature, so the caller must pair each callback with the message that
// expects it.
template <class F> LPARAM AsParam(F* callback) {
    return reinterpret_cast<LPARAM>(callback);
}

// Gives each test a connected driver, a tone as audio source and a capture file in a scratch
// folder. The callbacks are left to the tests to register.
class WindowCallbacks : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        received.Clear();
        // Comes before the capture file is named: with this root, C:\Capture.avi is the
        // Capture.avi in the scratch folder where File() looks.
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone");
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    }
    void TearDown() override {
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    // Reads the current setup and changes only these fields. With 0 seconds there is no time
    // limit, and the capture runs until something stops it. A failed ASSERT here leaves this
    // helper but not the test that called it.
    void Setup(bool yield, int seconds, bool audio = false) {
        CAPTUREPARMS p;
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.fYield = yield;
        p.fLimitEnabled = seconds > 0;
        p.wTimeLimit = UINT(seconds);
        p.fCaptureAudio = audio;
        p.wPercentDropForError = 100; // a loaded test machine may drop a frame
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    }
    // Until the window has finished the capture, not only its thread (SET_USER_DATA is
    // refused until then).
    bool WaitForTheCaptureToEnd() {
        // The user-data message is sent only once the status shows no capture, and when accepted
        // it stores 0.
        return PumpUntil([&] { return !Status().fCapturingNow && Send(WM_CAP_SET_USER_DATA); });
    }
    // Returns a copy made under the lock, so a test can walk it while the capture's thread adds
    // more calls.
    std::vector<VideoCall> Stream() {
        std::lock_guard lock(received.mutex);
        return received.stream;
    }
    std::string File() const { return folder.File("Capture.avi"); }
    TempFolder folder;
};

// The frames are the pattern's, in order, with no more missing than the capture dropped.
void ExpectPatternFramesInOrder(const std::vector<VideoCall>& calls, DWORD dropped) {
    ASSERT_FALSE(calls.empty());
    std::int64_t missing = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_GE(calls[i].number, 0) << "frame " << i << " carries no frame number";
        if (i == 0) continue;
        ASSERT_GT(calls[i].number, calls[i - 1].number) << "frame " << i;
        // Numbers 4, 5, 8 leave gaps of 0 and 2, so 2 are missing.
        missing += calls[i].number - calls[i - 1].number - 1;
        EXPECT_GT(calls[i].timeMs, calls[i - 1].timeMs) << "frame " << i;
    }
    // One more than the drop count is tolerated: with 1 dropped, 2 missing numbers pass and 3
    // fail.
    EXPECT_LE(missing, std::int64_t(dropped) + 1);
}

struct SequenceCase {
    const char* name;
    UINT msg;
    bool yield;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowStreamCallback : public WindowCallbacks,
                             public ::testing::WithParamInterface<SequenceCase> {};

// Two seconds at 15 frames a second make the 30 frames. The same checks run for a capture inside
// the message and for one on its own thread, with and without a file.
TEST_P(WindowStreamCallback, ATwoSecondCaptureHandsEachOf30FramesOverAsDibRows) {
    const SequenceCase& c = GetParam();
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, AsParam(&OnVideoStream)));
    Setup(c.yield, 2);
    ASSERT_TRUE(Send(c.msg));
    // Without yield the capture is over when the message returns; with yield it has only begun,
    // and the status read below would be too early.
    ASSERT_TRUE(WaitForTheCaptureToEnd());
    const CAPSTATUS s = Status();
    const std::vector<VideoCall> calls = Stream();
    EXPECT_NEAR(double(s.dwCurrentVideoFrame), 30.0, 1.0);
    // The frame count includes the dropped ones, which never reach the callback: 30 frames with 1
    // dropped make 29 calls.
    EXPECT_EQ(calls.size(), std::size_t(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    EXPECT_GE(calls.size(), 25u);
    for (const VideoCall& call : calls) {
        EXPECT_EQ(call.hwnd, cap);
        EXPECT_EQ(call.used, kDibBytes);
        EXPECT_EQ(call.length, kDibBytes);
        EXPECT_EQ(call.flags, VHDR_DONE | VHDR_KEYFRAME);
    }
    ExpectPatternFramesInOrder(calls, s.dwCurrentVideoFramesDropped);
    if (!calls.empty()) {
        // The last of 30 frames starts one period, about 67 ms, before the end, so near 1933 ms.
        EXPECT_NEAR(double(calls.back().timeMs), 2000.0 - 67, 200.0);
    }
    if (c.msg == WM_CAP_SEQUENCE_NOFILE) {
        EXPECT_FALSE(std::filesystem::exists(File()));
    } else { // the callback saw what the file holds
        const auto info = glimra::vfw::testing::ProbeAvi(File(), DecodeFrameNumber);
        ASSERT_TRUE(info.opened) << info.error;
        std::vector<std::int64_t> numbers;
        for (const VideoCall& call : calls)
            numbers.push_back(call.number);
        // Compares the whole lists, so a frame that is missing, repeated or out of order on either
        // side fails.
        EXPECT_EQ(info.video.numbers, numbers);
    }
    // The window reports errors through its callback, so an otherwise good capture still fails
    // here if it reported one.
    for (const auto& e : ErrorLog::All())
        ADD_FAILURE() << e.id << " " << e.text;
}

INSTANTIATE_TEST_SUITE_P(Sequences, WindowStreamCallback,
                         ::testing::Values(SequenceCase{"NoFile", WM_CAP_SEQUENCE_NOFILE, false},
                                           SequenceCase{"NoFileOnItsThread", WM_CAP_SEQUENCE_NOFILE,
                                                        true},
                                           SequenceCase{"ToTheFile", WM_CAP_SEQUENCE, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowCallbacks, TheWaveStreamCallbackGetsAllTheAudioOfTheCapture) {
    // Mono at 22050 samples a second and 2 bytes a sample gives 44100 bytes a second and blocks of
    // 2.
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
    ASSERT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof pcm, &pcm));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_WAVESTREAM, 0, AsParam(&OnWaveStream)));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, AsParam(&OnVideoStream)));
    // Without yield the whole capture runs inside the message, so the status and the blocks are
    // complete without waiting.
    Setup(false, 2, true);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
    const CAPSTATUS s = Status();
    std::lock_guard lock(received.mutex);
    ASSERT_FALSE(received.waveBlocks.empty());
    std::uint64_t bytes = 0;
    for (DWORD block : received.waveBlocks) {
        EXPECT_GT(block, 0u);
        EXPECT_EQ(block % 2, 0u) << "whole 16-bit samples";
        bytes += block;
    }
    EXPECT_EQ(bytes, std::uint64_t(s.dwCurrentWaveSamples) * 2);
    const double seconds = s.dwCurrentVideoFrame / 15.0;
    // The sound must be as long as the picture: 30 frames are 2 seconds, so 88200 bytes, give or
    // take a tenth of a second (4410).
    EXPECT_NEAR(double(bytes), seconds * 44100, 44100 * 0.1);
    EXPECT_FALSE(received.stream.empty()) << "video and audio together";
}

TEST_F(WindowCallbacks, AYieldCallbackReturningFalseEndsTheCaptureWithACompleteFile) {
    for (const bool yield : {false, true}) {
        SCOPED_TRACE(yield ? "on the capture's thread" : "inside the message");
        received.Clear();
        // Set after Clear, which puts it back to 0.
        received.yieldFalseAt = 12;
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_YIELD, 0, AsParam(&OnYield)));
        Setup(yield, 10);
        ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
        ASSERT_TRUE(WaitForTheCaptureToEnd());
        const CAPSTATUS s = Status();
        EXPECT_EQ(received.yields.load(), 12) << "once per frame, none after FALSE";
        EXPECT_EQ(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped, 12u);
        // Twelve frames take about 0.8 seconds at 15 a second, so 5 seconds leaves room for a slow
        // machine and still rules out the time limit.
        EXPECT_LT(s.dwCurrentTimeElapsedMS, 5000u) << "well before the 10-second limit";
        const auto info = glimra::vfw::testing::ProbeAvi(File(), DecodeFrameNumber);
        ASSERT_TRUE(info.opened) << info.error;
        EXPECT_EQ(info.video.framesDecoded, 12);
    }
}

TEST_F(WindowCallbacks, CallbacksCannotChangeWhileACaptureRuns) {
    const UINT messages[] = {WM_CAP_SET_CALLBACK_ERROR,       WM_CAP_SET_CALLBACK_STATUS,
                             WM_CAP_SET_CALLBACK_YIELD,       WM_CAP_SET_CALLBACK_FRAME,
                             WM_CAP_SET_CALLBACK_VIDEOSTREAM, WM_CAP_SET_CALLBACK_WAVESTREAM};
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_YIELD, 0, AsParam(&OnYield)));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, AsParam(&OnVideoStream)));
    // Yield lets the start message return while frames keep coming, and with no limit the capture
    // cannot end before the refusals are tested.
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
    ASSERT_TRUE(PumpUntil([&] { return Stream().size() >= 3; }));
    for (UINT msg : messages)
        EXPECT_FALSE(Send(msg, 0, 0)) << CapMessageName(msg) << " during a yield capture";
    // More frames after the refused removals show that the stream callback was left in place.
    ASSERT_TRUE(PumpUntil([&] { return Stream().size() >= 6; })) << "the callback stays";
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(WaitForTheCaptureToEnd());
    // Compared only after the capture has ended, as its thread raises both counts, one yield for
    // each frame handed over.
    EXPECT_EQ(received.yields.load(), int(Stream().size()));

    // Single-frame capture refuses the changes for as long as it is open, even though no frame is
    // being taken.
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_OPEN));
    for (UINT msg : messages)
        EXPECT_FALSE(Send(msg, 0, 0)) << CapMessageName(msg) << " during single-frame capture";
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_CLOSE));

    for (UINT msg : messages) // lParam 0 removes
        EXPECT_TRUE(Send(msg, 0, 0)) << CapMessageName(msg) << " afterwards";
    // The loop above removed the fixture's error callback as well, so it is registered again.
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_ERROR, 0, AsParam(&ErrorLog::Callback)));
    received.Clear();
    Setup(false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
    // Shows that the capture did run, so the empty lists below mean removed callbacks and not a
    // capture without frames.
    EXPECT_GT(Status().dwCurrentVideoFrame, 5u);
    EXPECT_TRUE(Stream().empty());
    EXPECT_EQ(received.yields.load(), 0);
}

TEST_F(WindowCallbacks, GrabbingAFrameHandsItToTheFrameCallback) {
    for (const UINT msg : {WM_CAP_GRAB_FRAME, WM_CAP_GRAB_FRAME_NOSTOP}) {
        SCOPED_TRACE(CapMessageName(msg));
        received.Clear();
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, AsParam(&OnFrame)));
        ASSERT_TRUE(Send(msg));
        // Locked only after the message: OnFrame takes the same mutex during the grab, and it
        // cannot be locked twice by one thread.
        std::lock_guard lock(received.mutex);
        ASSERT_EQ(received.frames.size(), 1u);
        const VideoCall& call = received.frames[0];
        EXPECT_EQ(call.hwnd, cap);
        EXPECT_EQ(call.used, kDibBytes);
        EXPECT_EQ(call.length, kDibBytes);
        EXPECT_TRUE(call.flags & VHDR_DONE);
        EXPECT_GE(call.number, 0);
        EXPECT_TRUE(call.rowsMatchImage) << "the rows are the grabbed frame's, bottom-up";
    }
}

TEST_F(WindowCallbacks, EachFrameThePreviewShowsGoesToTheFrameCallback) {
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, AsParam(&OnFrame)));
    // The rate is in milliseconds. Asking every 15 ms is far more often than the 67 ms a frame
    // lasts at 15 a second, which gives the check for repeated frames below its point.
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 15));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    // Locks for each poll and lets go again, because OnFrame needs the mutex while the event loop
    // runs.
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(received.mutex);
        return received.frames.size() >= 8;
    }));
    // Preview is switched off before the lock is taken for good, so no frame callback has to wait
    // for it.
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, FALSE));
    std::lock_guard lock(received.mutex);
    for (std::size_t i = 0; i < received.frames.size(); ++i) {
        const VideoCall& call = received.frames[i];
        EXPECT_EQ(call.used, kDibBytes);
        EXPECT_TRUE(call.rowsMatchImage) << "frame " << i;
        ASSERT_GE(call.number, 0);
        if (i > 0) {
            EXPECT_GT(call.number, received.frames[i - 1].number) << "each frame once";
        }
    }
}

TEST_F(WindowCallbacks, WithoutAFrameCallbackAGrabStillWorks) {
    // Registered first and then removed with 0, so this covers a removed callback and not just one
    // that was never set.
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, AsParam(&OnFrame)));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, 0));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    // An image width in the status shows that the window holds a picture although no callback
    // received it.
    EXPECT_GE(Status().uiImageWidth, 1u);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.frames.empty());
}

} // namespace
