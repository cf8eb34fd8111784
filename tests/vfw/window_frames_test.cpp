// Frames: grabbing, DIB files, the clipboard, palettes.
#include "vfw/support/window_test_util.h"
#include "win/qt_bridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace glimra::vfw::window_testing;
using ::testing::HasSubstr;

namespace {

// Follows frames out of the capture window: onto the display, into BMP files, onto the clipboard
// and into palettes. The fixture maps drive C to a temporary folder, connects driver 0 and starts
// the preview, so names beginning with c: land where the test can look. FrameNumberOf reads the
// number drawn into the test pattern back from grabbed pixels, which tells a newer frame from an
// unchanged one. The saving and copying tests grab a frame first, because that stops the preview
// and holds one frame still for the comparison.
class Frames : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, 1));
        // The interval is in milliseconds.
        Send(WM_CAP_SET_PREVIEWRATE, 15);
    }
    void TearDown() override {
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    // Handles waiting messages first, so that the widget shows its latest state, and converts to
    // one pixel format so that images from different places compare equal.
    QImage Shown() {
        ProcessPendingMessages();
        return glimra::win::ClientWidget(cap)->grab().toImage().convertToFormat(
            QImage::Format_RGB888);
    }
    std::vector<std::string> FilesIn(const std::string& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code a folder that cannot be read gives an empty list instead of an
        // exception. The order of entries is unspecified, which is harmless while callers expect
        // one name at most.
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    TempFolder folder;
};

TEST_F(Frames, GrabFrameShowsOneFrameAndStopsThePreview) {
    // Until a frame is painted no number can be read, so this waits for the first one.
    ASSERT_TRUE(PumpUntil([&] { return FrameNumberOf(Shown()) >= 0; }));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    EXPECT_EQ(Status().fLiveWindow, FALSE);
    const std::int64_t grabbed = FrameNumberOf(Shown());
    ASSERT_GE(grabbed, 0);
    // Long enough for a preview still running to have moved on to later frames.
    PumpFor(400);
    EXPECT_EQ(FrameNumberOf(Shown()), grabbed) << "the display stays on the grabbed frame";

    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    // The preview is off at this point, so only the grab itself can have brought a higher number.
    EXPECT_GT(FrameNumberOf(Shown()), grabbed) << "a newer frame";
    EXPECT_EQ(Status().fLiveWindow, FALSE) << "NOSTOP leaves the preview as it was";
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, 1));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_EQ(Status().fLiveWindow, TRUE);
}

TEST_F(Frames, SaveDibWritesTheGrabbedFrameAsAStandardBmp) {
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    const QImage shown = Shown();
    ASSERT_TRUE(Send(WM_CAP_FILE_SAVEDIB, 0, "c:\\Frame.dib"));
    const std::string path = folder.File("Frame.dib");
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // 14 bytes of file header, 40 of info header and 120 rows of 480 bytes make 57654. A row of
    // 480 is already a multiple of four and needs no padding.
    ASSERT_EQ(bytes.size(), 14u + 40u + 160u * 3 * 120);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Copied out because the size field sits at offset 2, which is not aligned for a 32-bit read.
    std::uint32_t fileSize, offBits;
    std::memcpy(&fileSize, &bytes[2], 4);
    std::memcpy(&offBits, &bytes[10], 4);
    EXPECT_EQ(fileSize, bytes.size());
    // The pixels follow both headers directly, 14 + 40, with no colour table between.
    EXPECT_EQ(offBits, 54u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, &bytes[14], sizeof h);
    EXPECT_EQ(h.biWidth, 160);
    EXPECT_EQ(h.biHeight, 120) << "bottom-up";
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);

    // Qt's BMP reader serves as an independent check, and the pixels must equal those on the
    // display.
    QImage read(QString::fromStdString(path), "BMP");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), shown);
    // The list must hold this file alone, so a temporary file left by the save would fail here.
    EXPECT_THAT(FilesIn(folder.Path()), ::testing::ElementsAre("Frame.dib"));
}

TEST_F(Frames, AWidthThatNeedsRowPaddingGivesPaddedRows) {
    BITMAPINFOHEADER h{};
    // Starting from the current format leaves the size as the only change.
    Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h);
    h.biWidth = 150; // 450 bytes a row, padded to 452
    h.biHeight = 100;
    ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    ASSERT_TRUE(Send(WM_CAP_FILE_SAVEDIB, 0, "c:\\odd.bmp"));
    EXPECT_EQ(std::filesystem::file_size(folder.File("odd.bmp")), 54u + 452u * 100);
    QImage read(QString::fromStdString(folder.File("odd.bmp")));
    EXPECT_EQ(read.size(), QSize(150, 100));
    // A number that still reads back shows that the padding did not shift the rows against each
    // other.
    EXPECT_GE(FrameNumberOf(read), 0);
}

TEST_F(Frames, SaveDibFailuresAreReportedAndLeaveNoFile) {
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    // The owner may list and enter the folder but not create files in it; listing is needed for
    // the check at the end.
    std::filesystem::create_directory(folder.File("locked"));
    std::filesystem::permissions(folder.File("locked"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    struct Case {
        std::string name;
        std::string reason;
        bool skip;
    };
    const std::vector<Case> cases{
        {"c:\\missing\\x.dib", "No such file or directory", false},
        {folder.File("locked") + "/x.dib", "Permission denied", geteuid() == 0},
        {"", "No file name", false},
    };
    for (const Case& c : cases) {
        if (c.skip) continue; // root writes anywhere
        SCOPED_TRACE(c.name);
        ErrorLog::Clear();
        EXPECT_FALSE(Send(WM_CAP_FILE_SAVEDIB, 0, c.name.c_str()));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_CANTOPEN);
        EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr(c.reason));
        // The message quotes the name as the sender wrote it, backslashes included, and not the
        // path it was mapped to.
        if (!c.name.empty()) {
            EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr(c.name));
        }
    }
    EXPECT_THAT(FilesIn(folder.File("locked")), ::testing::IsEmpty());
    // Neither a partly written file nor the missing folder may have been created.
    EXPECT_THAT(FilesIn(folder.Path()), ::testing::ElementsAre("locked"));
}

// Names of any length work when the sender's buffer holds them (deep folders make them long).
TEST_F(Frames, SaveDibTakesNamesOfAnyLength) {
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    for (std::size_t length : {99u, 100u, 300u}) {
        SCOPED_TRACE(length);
        std::string name = "c:";
        std::string dir = folder.Path();
        // Adds folders of 40 letters, 41 characters with the separator, while another one still
        // leaves room for the file name. For length 99 the name grows from 2 to 43 to 84 and
        // stops, as 84 + 45 is not below 99. Folders are used because a single file name on Linux
        // is limited to 255 bytes.
        while (name.size() + 1 + 40 + 4 < length) {
            const std::string part(40, 'd');
            name += "\\" + part;
            dir += "/" + part;
            std::filesystem::create_directories(dir);
        }
        // What remains after the separator and the extension: 10 letters for length 99, 11 for 100
        // and 6 for 300.
        const std::size_t rest = length - name.size() - 1 - 4;
        name += "\\" + std::string(rest, 'f') + ".dib";
        ASSERT_EQ(name.size(), length);
        EXPECT_TRUE(Send(WM_CAP_FILE_SAVEDIB, 0, name.c_str()));
        // Opening the file under the full expected path shows that the name was not cut on the
        // way.
        EXPECT_EQ(QImage(QString::fromStdString(dir + "/" + std::string(rest, 'f') + ".dib"), "BMP")
                      .size(),
                  QSize(160, 120));
    }
    EXPECT_TRUE(ErrorLog::All().empty());
}

TEST_F(Frames, EditCopyPutsTheCurrentFrameOnTheClipboard) {
    // An image found later can then only come from this copy.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME));
    const QImage shown = Shown();
    ASSERT_TRUE(Send(WM_CAP_EDIT_COPY));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(160, 120));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB888), shown);
}

TEST_F(Frames, PalAutoCreateBuildsAPaletteOfTheGivenColours) {
    // wParam is the number of frames to sample and lParam the number of colours.
    EXPECT_TRUE(Send(WM_CAP_PAL_AUTOCREATE, 3, LPARAM(16)));
    const CAPSTATUS s = Status();
    EXPECT_NE(s.hPalCurrent, 0u);
    EXPECT_EQ(s.fUsingDefaultPalette, FALSE);
    // Just outside what a palette can hold, which is 1 to 256 entries.
    for (LPARAM colours : {LPARAM(0), LPARAM(257)})
        EXPECT_FALSE(Send(WM_CAP_PAL_AUTOCREATE, 3, colours)) << colours;
    EXPECT_FALSE(Send(WM_CAP_PAL_AUTOCREATE, 0, LPARAM(16)));

    // wParam 1 adds a sample and 0 finishes the palette. The second sample is accepted with a
    // count of 0, which a first sample is not, so the count comes from the first.
    EXPECT_TRUE(Send(WM_CAP_PAL_MANUALCREATE, 1, LPARAM(8)));
    EXPECT_TRUE(Send(WM_CAP_PAL_MANUALCREATE, 1, LPARAM(0)));
    EXPECT_TRUE(Send(WM_CAP_PAL_MANUALCREATE, 0, LPARAM(0)));
}

// More frames than a palette samples at once are refused at once, before any is waited for,
// and the palette in use stays.
TEST_F(Frames, PalAutoCreateRefusesMoreFramesThanItSamples) {
    // Gives the window a palette whose survival the loop can check after each refusal.
    ASSERT_TRUE(Send(WM_CAP_PAL_AUTOCREATE, 2, LPARAM(16)));
    // 31 is one too many, -1 becomes the largest unsigned value, and 1 shifted by 40 has nothing
    // in its low 32 bits.
    for (WPARAM frames : {WPARAM(31), WPARAM(-1), WPARAM(1) << 40}) {
        SCOPED_TRACE(frames);
        ErrorLog::Clear();
        ASSERT_FALSE(Send(WM_CAP_PAL_AUTOCREATE, frames, LPARAM(16)));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_NO_PALETTE_WARN);
        EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("1 to 30 frames"));
        EXPECT_NE(Status().hPalCurrent, 0u);
    }
    ErrorLog::Clear();
    EXPECT_TRUE(Send(WM_CAP_PAL_AUTOCREATE, 30, LPARAM(16))) << "the most it samples";
    EXPECT_TRUE(ErrorLog::All().empty());
}

// The colour count is read whole, not cut to 32 bits, and sampling stops at the same maximum.
TEST_F(Frames, PalManualCreateRefusesColourCountsOutOfRangeAndEndlessSampling) {
    // The first value would become a valid 16 if cut to 32 bits; the error text must show it
    // whole, as 4294967312.
    for (LPARAM colours : {(LPARAM(1) << 32) + 16, LPARAM(-1), LPARAM(257), LPARAM(0)}) {
        SCOPED_TRACE(colours);
        ErrorLog::Clear();
        EXPECT_FALSE(Send(WM_CAP_PAL_MANUALCREATE, 1, colours));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_NO_PALETTE_WARN);
        EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr(std::to_string(colours)));
    }
    ErrorLog::Clear();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Send(WM_CAP_PAL_MANUALCREATE, 1, LPARAM(8))) << "sample " << i;
    // The 31st sample is refused, but the 30 collected before it are kept and can still be
    // finished.
    EXPECT_FALSE(Send(WM_CAP_PAL_MANUALCREATE, 1, LPARAM(8)));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("1 to 30 frames"));
    EXPECT_TRUE(Send(WM_CAP_PAL_MANUALCREATE, 0, LPARAM(0))) << "the 30 samples make a palette";
    EXPECT_NE(Status().hPalCurrent, 0u);
}

} // namespace
