// The capture window's records: defaults, byte-exact exchange, short and missing buffers.
#include "vfw/support/window_test_util.h"

#include <gmock/gmock.h>

#include <array>
#include <climits>
#include <cstring>

using namespace glimra::vfw::window_testing;

namespace {

// Exchanges the capture window's records by message and compares them field by field or byte by
// byte. wParam gives the size of the sender's buffer and lParam its address, but the size rules
// differ: the sequence setup is cut to the size given, while the status, the formats and the
// driver capabilities are refused when the buffer is too small. Marker bytes filled in beforehand
// show which bytes were written. A refused change must leave the stored settings as they were,
// which the tests confirm by reading them back.
class Records : public CaptureWindowTest {};

TEST_F(Records, SequenceSetupStartsWithTheClassicDefaults) {
    CAPTUREPARMS p;
    // Many defaults are zero, so the fill keeps a field that was never written from passing as one
    // of them.
    std::memset(&p, 0xCC, sizeof p);
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    // 15 frames a second: 1,000,000 / 15, rounded up.
    EXPECT_EQ(p.dwRequestMicroSecPerFrame, 66667u);
    EXPECT_EQ(p.fMakeUserHitOKToCapture, FALSE);
    EXPECT_EQ(p.wPercentDropForError, 10u);
    EXPECT_EQ(p.fYield, FALSE);
    EXPECT_EQ(p.dwIndexSize, 34952u);
    EXPECT_EQ(p.wChunkGranularity, 0u);
    EXPECT_EQ(p.fCaptureAudio, FALSE);
    EXPECT_EQ(p.wNumAudioRequested, 4u);
    EXPECT_EQ(p.vKeyAbort, VK_ESCAPE);
    EXPECT_EQ(p.fAbortLeftMouse, TRUE);
    EXPECT_EQ(p.fAbortRightMouse, TRUE);
    EXPECT_EQ(p.fLimitEnabled, FALSE);
    EXPECT_EQ(p.wTimeLimit, 0u);
    EXPECT_EQ(p.fMCIControl, FALSE);
    EXPECT_EQ(p.dwAudioBufferSize, 0u);
    EXPECT_EQ(p.AVStreamMaster, AVSTREAMMASTER_AUDIO);
}

TEST_F(Records, SequenceSetupIsReadAndWrittenOnlyWithinTheSendersSize) {
    CAPTUREPARMS defaults;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof defaults, &defaults));
    // 4 covers one field, 10 ends in the middle of the third, 88 leaves out the last two, 96 is
    // the whole record and 200 is more than there is.
    for (WPARAM size : {WPARAM(4), WPARAM(10), WPARAM(88), WPARAM(96), WPARAM(200)}) {
        SCOPED_TRACE(size);
        std::array<unsigned char, 256> buffer;
        buffer.fill(0xCC);
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, size, buffer.data()));
        // For size 200 only 96 bytes are written, and the other 160 of the buffer must keep their
        // marker.
        const std::size_t written = std::min<std::size_t>(size, sizeof(CAPTUREPARMS));
        EXPECT_EQ(std::memcmp(buffer.data(), &defaults, written), 0);
        for (std::size_t i = written; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
    }
}

TEST_F(Records, ASetupOf88BytesLeavesTheLastTwoFieldsAsTheyWere) {
    std::array<unsigned char, 96> buffer;
    buffer.fill(0x77); // bytes past 88 must not be read
    CAPTUREPARMS first;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, 88, &first));
    first.dwRequestMicroSecPerFrame = 33333;
    first.fYield = TRUE;
    first.fCaptureAudio = TRUE;
    first.fLimitEnabled = TRUE;
    first.wTimeLimit = 7;
    // The last 8 bytes stay 0x77. If they were read, the two final fields would come back as
    // 0x77777777.
    std::memcpy(buffer.data(), &first, 88);
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, 88, buffer.data()));

    CAPTUREPARMS now;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof now, &now));
    EXPECT_EQ(now.dwRequestMicroSecPerFrame, 33333u);
    EXPECT_EQ(now.fYield, TRUE);
    EXPECT_EQ(now.fCaptureAudio, TRUE);
    EXPECT_EQ(now.fLimitEnabled, TRUE);
    EXPECT_EQ(now.wTimeLimit, 7u);
    // These two lie past byte 88 and must still have their defaults.
    EXPECT_EQ(now.fDisableWriteCache, FALSE);
    EXPECT_EQ(now.AVStreamMaster, AVSTREAMMASTER_AUDIO);
}

TEST_F(Records, AnInvalidSetupIsRefusedWhole) {
    CAPTUREPARMS p;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    // An interval of zero makes the record invalid. The change to fYield is valid by itself and
    // shows that no part of a refused record is taken over.
    p.dwRequestMicroSecPerFrame = 0;
    p.fYield = TRUE;
    EXPECT_FALSE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    // Reads over the values just sent, so the checks below see what the window has stored.
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    EXPECT_EQ(p.dwRequestMicroSecPerFrame, 66667u);
    EXPECT_EQ(p.fYield, FALSE);
}

TEST_F(Records, StatusIs76BytesAndTellsTheWindowsState) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    std::array<unsigned char, 100> buffer;
    buffer.fill(0xCC);
    // One byte short is refused without writing anything, whereas a short sequence setup would be
    // filled in part.
    EXPECT_FALSE(Send(WM_CAP_GET_STATUS, 75, buffer.data()));
    EXPECT_EQ(buffer[0], 0xCC);

    EXPECT_TRUE(Send(WM_CAP_SET_PREVIEW, 1));
    EXPECT_TRUE(Send(WM_CAP_SET_SCALE, 1));
    EXPECT_FALSE(Send(WM_CAP_SET_OVERLAY, 1)) << "no source overlays";
    // The sender claims 76 of its 100 bytes, so the last 24 must stay untouched.
    ASSERT_TRUE(Send(WM_CAP_GET_STATUS, 76, buffer.data()));
    for (std::size_t i = 76; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
    CAPSTATUS s;
    std::memcpy(&s, buffer.data(), sizeof s);
    EXPECT_EQ(s.uiImageWidth, 160u);
    EXPECT_EQ(s.uiImageHeight, 120u);
    EXPECT_EQ(s.fLiveWindow, TRUE);
    EXPECT_EQ(s.fOverlayWindow, FALSE);
    EXPECT_EQ(s.fScale, TRUE);
    EXPECT_EQ(s.fCapturingNow, FALSE);
    // Nothing has been captured yet, so the counters are zero; the running preview does not move
    // them.
    EXPECT_EQ(s.dwCurrentVideoFrame, 0u);
    EXPECT_EQ(s.dwCurrentTimeElapsedMS, 0u);

    EXPECT_TRUE(Send(WM_CAP_SET_PREVIEW, 0));
    EXPECT_TRUE(Send(WM_CAP_SET_SCALE, 0));
    EXPECT_EQ(Status().fLiveWindow, FALSE);
    EXPECT_EQ(Status().fScale, FALSE);
}

TEST_F(Records, AudioFormatDefaultsToPcm11025Hz8BitMonoIn16Or18Bytes) {
    std::array<unsigned char, 32> buffer;
    buffer.fill(0xCC);
    // The result is the number of bytes written: 0 below 16, 16 for a PCMWAVEFORMAT, and 18 once
    // there is room for a WAVEFORMATEX with its cbSize.
    EXPECT_EQ(Send(WM_CAP_GET_AUDIOFORMAT, 15, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0xCC);
    EXPECT_EQ(Send(WM_CAP_GET_AUDIOFORMAT, 16, buffer.data()), 16);
    EXPECT_EQ(buffer[16], 0xCC);
    PCMWAVEFORMAT pcm;
    std::memcpy(&pcm, buffer.data(), sizeof pcm);
    EXPECT_EQ(pcm.wf.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm.wf.nChannels, 1);
    EXPECT_EQ(pcm.wf.nSamplesPerSec, 11025u);
    // 11025 samples of one channel at one byte each, which also gives the block size of 1.
    EXPECT_EQ(pcm.wf.nAvgBytesPerSec, 11025u);
    EXPECT_EQ(pcm.wf.nBlockAlign, 1);
    EXPECT_EQ(pcm.wBitsPerSample, 8);

    EXPECT_EQ(Send(WM_CAP_GET_AUDIOFORMAT, 32, buffer.data()), 18);
    WAVEFORMATEX ex;
    std::memcpy(&ex, buffer.data(), sizeof ex);
    EXPECT_EQ(ex.cbSize, 0);
    EXPECT_EQ(buffer[18], 0xCC);
    EXPECT_EQ(Send(WM_CAP_GET_AUDIOFORMAT, 0, static_cast<void*>(nullptr)), 18)
        << "a null buffer asks for the size";
}

TEST_F(Records, AudioFormatTakesWhatCanBeRecordedAndReportsTheRest) {
    // The derived fields have to agree: 2 channels of 16 bits make a block of 4 bytes, and 22050
    // blocks a second make 88200.
    PCMWAVEFORMAT good{{WAVE_FORMAT_PCM, 2, 22050, 88200, 4}, 16};
    EXPECT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof good, &good));
    PCMWAVEFORMAT back{};
    Send(WM_CAP_GET_AUDIOFORMAT, sizeof back, &back);
    EXPECT_EQ(std::memcmp(&back, &good, sizeof good), 0);

    // Only the sample size is out of the ordinary here, and the error text must name it.
    PCMWAVEFORMAT twelveBits{{WAVE_FORMAT_PCM, 1, 11025, 11025, 1}, 12};
    EXPECT_FALSE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof twelveBits, &twelveBits));
    Send(WM_CAP_GET_AUDIOFORMAT, sizeof back, &back);
    EXPECT_EQ(std::memcmp(&back, &good, sizeof good), 0) << "the previous format stays";
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_WAVE_OPEN_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, ::testing::HasSubstr("12 bits"));
}

// Every message that takes a buffer fails cleanly on a null one.
TEST_F(Records, NullBuffersFailCleanly) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    // The check after the loop is then about the null buffers alone.
    ErrorLog::Clear();
    struct Case {
        UINT msg;
        WPARAM wParam;
    };
    // The record messages state their full sizes, so the null address is the only reason left to
    // refuse them.
    for (Case c : {Case{WM_CAP_GET_SEQUENCE_SETUP, 88}, Case{WM_CAP_SET_SEQUENCE_SETUP, 88},
                   Case{WM_CAP_GET_STATUS, 76}, Case{WM_CAP_DRIVER_GET_NAME, 80},
                   Case{WM_CAP_DRIVER_GET_VERSION, 80}, Case{WM_CAP_DRIVER_GET_CAPS, 44},
                   Case{WM_CAP_FILE_SET_CAPTURE_FILE, 0}, Case{WM_CAP_FILE_GET_CAPTURE_FILE, 100},
                   Case{WM_CAP_FILE_SAVEAS, 0}, Case{WM_CAP_FILE_SAVEDIB, 0},
                   Case{WM_CAP_SET_AUDIOFORMAT, 16}, Case{WM_CAP_SET_VIDEOFORMAT, 40},
                   Case{WM_CAP_SET_SCROLL, 0}}) {
        EXPECT_EQ(Send(c.msg, c.wParam, 0), FALSE) << CapMessageName(c.msg);
    }
    // A null buffer is answered by the result alone and does not reach the error callback.
    EXPECT_TRUE(ErrorLog::All().empty());
    // Here a null address is a question for the size needed, so the answer is 40 and not a
    // failure.
    EXPECT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, 0, 0), LRESULT(sizeof(BITMAPINFOHEADER)));
}

TEST_F(Records, RecordsSmallerThanTheirLayoutAreRefusedUntouched) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    struct Case {
        UINT msg;
        WPARAM size;
    };
    // Each size is one byte below the record's smallest layout of 76, 44, 40 or 16 bytes. The
    // sequence setup accepts even 4 bytes, so its refused size is 0.
    for (Case c : {Case{WM_CAP_GET_STATUS, 75}, Case{WM_CAP_DRIVER_GET_CAPS, 43},
                   Case{WM_CAP_GET_VIDEOFORMAT, 39}, Case{WM_CAP_GET_AUDIOFORMAT, 15},
                   Case{WM_CAP_GET_SEQUENCE_SETUP, 0}}) {
        std::array<unsigned char, 128> buffer;
        buffer.fill(0xCC);
        EXPECT_EQ(Send(c.msg, c.size, buffer.data()), 0) << CapMessageName(c.msg);
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0xCC; }))
            << CapMessageName(c.msg);
    }
}

TEST_F(Records, VideoFormatIsA24BitBottomUpHeaderOfTheImageSize) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    BITMAPINFOHEADER h{};
    // On success the result is the number of bytes written, not just TRUE.
    ASSERT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h), LRESULT(sizeof h));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 160);
    EXPECT_EQ(h.biHeight, 120);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    // 480 bytes a row over 120 rows, 57600 in all, with no padding needed.
    EXPECT_EQ(h.biSizeImage, 160u * 3 * 120);

    h.biWidth = 320;
    h.biHeight = 240;
    EXPECT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
    EXPECT_EQ(Status().uiImageWidth, 320u);
    EXPECT_EQ(Status().uiImageHeight, 240u);
    // The header still holds the 320 by 240 just accepted, so the bit count is the only thing
    // wrong with it.
    h.biBitCount = 7;
    EXPECT_FALSE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
    EXPECT_EQ(Status().uiImageWidth, 320u);
}

// A size out of bounds is refused with the driver's error and leaves the format as it was;
// the height of a top-down header is negated only once it is known to have a counterpart.
TEST_F(Records, AVideoFormatOfAnImpossibleSizeIsRefusedAndReported) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    BITMAPINFOHEADER good{};
    ASSERT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof good, &good), LRESULT(sizeof good));
    struct Case {
        LONG width, height;
        WORD planes;
    };
    // INT_MIN has no positive counterpart, as negating it overflows an int. -8193 can be negated
    // but is still too tall, and the last case has a good size but no planes.
    for (const Case c : {Case{160, INT_MIN, 1}, Case{INT_MIN, 120, 1}, Case{160, -8193, 1},
                         Case{INT_MAX, 120, 1}, Case{160, 120, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        ErrorLog::Clear();
        // A fresh copy for each case, so no bad value carries over to the next.
        BITMAPINFOHEADER h = good;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = c.planes;
        EXPECT_FALSE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_VIDEO_OPEN_ERROR);
        // The text quotes the height as it was sent, sign included, for example -8193.
        EXPECT_THAT(ErrorLog::All()[0].text, ::testing::HasSubstr(std::to_string(c.height)));
        EXPECT_EQ(Status().uiImageWidth, 160u);
        EXPECT_EQ(Status().uiImageHeight, 120u);
    }
    ErrorLog::Clear();
    good.biHeight = -240; // top-down rows of a size the source offers
    good.biWidth = 320;
    EXPECT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof good, &good));
    // A negative height only gives the row order; the status reports the plain size, 240 for -240.
    EXPECT_EQ(Status().uiImageHeight, 240u);
    EXPECT_TRUE(ErrorLog::All().empty());
}

TEST_F(Records, DriverCapsTellTheDialogsThereAre) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    CAPDRIVERCAPS caps;
    // Fields expected to be FALSE must have been written to pass, since the fill leaves them
    // nonzero.
    std::memset(&caps, 0xCC, sizeof caps);
    ASSERT_TRUE(Send(WM_CAP_DRIVER_GET_CAPS, sizeof caps, &caps));
    // The index is the number that was given to the connect message.
    EXPECT_EQ(caps.wDeviceIndex, 0u);
    EXPECT_EQ(caps.fHasOverlay, FALSE);
    EXPECT_EQ(caps.fHasDlgVideoSource, TRUE);
    EXPECT_EQ(caps.fHasDlgVideoFormat, TRUE);
    EXPECT_EQ(caps.fHasDlgVideoDisplay, FALSE);
    EXPECT_EQ(caps.fCaptureInitialized, TRUE);
}

} // namespace
