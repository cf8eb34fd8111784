// A preview of a Motion JPEG camera costs no more than the size it shows: a frame shown small
// is decoded small, each new frame is painted once, and whatever leaves the window (a grab, the
// clipboard, a DIB file, the capture file) is still the camera's frame whole.
#include "camera/support/camera_test_util.h"

#include "vfw/drivers/shown_pictures.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/window/preview_widget.h"
#include "win/qt_bridge.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::testing::CountedJpegDecodes;
using glimra::vfw::window_testing::PumpFor;
using glimra::vfw::window_testing::PumpUntil;

namespace {

class CameraPreview : public CameraTest {
  protected:
    // The demo's window (160 x 120, scaled) previewing the connected 1280 x 720 camera every
    // `rateMs`, once its first picture is painted and the looks' rate is known.
    PreviewWidget* StartSmallPreview(int rateMs);
};

// An RGB32 picture as an image (a copy).
QImage ImageOf(const AVFrame& f) {
    return QImage(f.data[0], f.width, f.height, f.linesize[0], QImage::Format_RGB32).copy();
}

// How far apart two images of one size are: the mean of their channels' differences.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull()) return 1e9;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

struct ShownCase {
    const char* name;
    int shownWidth, shownHeight;     // 0 x 0: at the frame's own size
    int decodedWidth, decodedHeight; // of the reduced decode; 0 x 0: decoded whole
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class PreviewPictures : public CameraTest, public ::testing::WithParamInterface<ShownCase> {};

// A look at the size it shows frames gets each of them decoded no larger than the least of the
// JPEG's reduced sizes that covers it, made at exactly that size, and never decoded whole as
// well; the frame's full-size picture, asked for afterwards, is FFmpeg's decode of it.
TEST_P(PreviewPictures, ALookGetsFramesDecodedNoLargerThanItShowsThem) {
    const ShownCase& c = GetParam();
    SetUpCamera("format=mjpeg,size=1280x720,fps=30");
    auto feed = OpenJpegFeed({30, 1}, 1280, 720);
    ASSERT_TRUE(feed);
    const QSize want = c.shownWidth ? QSize(c.shownWidth, c.shownHeight) : QSize(1280, 720);
    const auto before = CountedJpegDecodes();
    std::optional<SourceFrame> shown;
    int looks = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
         std::chrono::steady_clock::now() < until;) {
        auto look = feed->LatestShown(c.shownWidth, c.shownHeight);
        if (look && (!shown || look->number != shown->number)) {
            ASSERT_TRUE(look->shown) << "frame " << look->number;
            EXPECT_FALSE(look->frame) << "frame " << look->number << " was decoded whole";
            EXPECT_EQ(QSize(look->shown->width, look->shown->height), want);
            EXPECT_EQ(look->shown->format, AV_PIX_FMT_RGB32);
            shown = look;
            ++looks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto after = CountedJpegDecodes();
    ASSERT_GE(looks, 25) << "a look every 10 ms of a camera at 30 frames a second";
    if (c.decodedWidth) {
        EXPECT_EQ(after.whole, before.whole) << "decoded whole";
        EXPECT_GE(after.reduced - before.reduced, looks);
        EXPECT_EQ(after.reducedWidth, c.decodedWidth);
        EXPECT_EQ(after.reducedHeight, c.decodedHeight);
    } else {
        EXPECT_EQ(after.reduced, before.reduced) << "decoded reduced";
        EXPECT_GE(after.whole - before.whole, looks);
    }

    const std::vector<std::uint8_t> jpeg(shown->packet->data,
                                         shown->packet->data + shown->packet->size);
    const auto reference = DecodeJpeg(jpeg);
    ASSERT_TRUE(reference);
    FrameConverter convert;
    // The picture shows that frame, in its colours.
    const QImage expected = convert.ToImage(*reference, want, QImage::Format_RGB32);
    EXPECT_LT(MeanDifference(ImageOf(*shown->shown), expected), 12.0); // swapped red and blue: 56
    EXPECT_EQ(window_testing::FrameNumberOf(ImageOf(*shown->shown)), JpegFrameNumber(jpeg));

    const auto whole = feed->Completed(*shown);
    ASSERT_TRUE(whole && whole->frame);
    EXPECT_EQ(whole->number, shown->number);
    const BgrImage full = convert.ToBgr(*whole->frame);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 720);
    EXPECT_TRUE(full.pixels == convert.ToBgr(*reference).pixels) << "not FFmpeg's decode";
}

const ShownCase kShown[] = {
    {"demo_window_160x120_from_a_quarter", 160, 120, 320, 180},
    {"half_exactly", 640, 360, 640, 360},
    {"an_eighth", 128, 72, 160, 90},
    {"more_than_half_decoded_whole", 960, 540, 0, 0},
    {"own_size", 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewPictures, ::testing::ValuesIn(kShown),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the preview widget's paints and what each showed.
class PaintCount : public QObject {
  public:
    explicit PaintCount(PreviewWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintCount() override {
        if (widget_) widget_->removeEventFilter(this);
    }
    struct Paint {
        qint64 image;
        std::int64_t number;
        QSize size;
    };
    std::vector<Paint> paints;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint && !widget_->Image().isNull())
            paints.push_back({widget_->Image().cacheKey(),
                              window_testing::FrameNumberOf(widget_->Image()),
                              widget_->Image().size()});
        return false;
    }

  private:
    QPointer<PreviewWidget> widget_;
};

PreviewWidget* CameraPreview::StartSmallPreview(int rateMs) {
    auto* widget = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(cap));
    EXPECT_TRUE(widget);
    if (!widget || !Send(WM_CAP_SET_SCALE, TRUE) || !Send(WM_CAP_SET_PREVIEWRATE, rateMs) ||
        !Send(WM_CAP_SET_PREVIEW, TRUE) ||
        !PumpUntil([&] { return widget->Image().size() == QSize(160, 120); })) {
        ADD_FAILURE() << "no small preview";
        return nullptr;
    }
    PumpFor(300);
    return widget;
}

// The demo's window: 160 x 120, scaled, of a 1280 x 720 camera, its timer three times as fast
// as the camera. Each frame is decoded at a quarter, none whole, and each paint shows a new
// one: the ticks between frames paint nothing.
TEST_F(CameraPreview, ASmallPreviewDecodesAQuarterAndPaintsEachNewFrameOnce) {
    SetUpCamera("format=mjpeg,size=1280x720,fps=30");
    ConnectAt(1280, 720);
    PreviewWidget* widget = StartSmallPreview(11);
    ASSERT_TRUE(widget);
    PaintCount count(widget);
    const auto before = CountedJpegDecodes();
    PumpFor(1500);
    const auto after = CountedJpegDecodes();
    EXPECT_EQ(after.whole, before.whole) << "a frame was decoded whole";
    EXPECT_GE(after.reduced - before.reduced, 30);
    EXPECT_EQ(after.reducedWidth, 320);
    EXPECT_EQ(after.reducedHeight, 180);

    const auto& paints = count.paints;
    ASSERT_GE(paints.size(), 30u) << "of about 45 frames";
    EXPECT_LE(std::int64_t(paints.size()), after.reduced - before.reduced + 1);
    for (std::size_t i = 0; i < paints.size(); ++i) {
        EXPECT_EQ(paints[i].size, QSize(160, 120));
        EXPECT_GE(paints[i].number, 0) << "paint " << i;
        if (i == 0) continue;
        EXPECT_NE(paints[i].image, paints[i - 1].image) << "paint " << i << " painted again";
        EXPECT_NE(paints[i].number, paints[i - 1].number) << "paint " << i << " shows no new frame";
    }
}

// Rows of a DIB file, bottom row first, as written (BITMAPFILEHEADER, BITMAPINFOHEADER, rows).
struct DibFile {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rows;
};

DibFile ReadDib(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    DibFile dib;
    if (bytes.size() < 54) return dib;
    BITMAPINFOHEADER h;
    std::memcpy(&h, &bytes[14], sizeof h);
    dib.width = h.biWidth;
    dib.height = h.biHeight;
    dib.rows.assign(bytes.begin() + 54, bytes.end());
    return dib;
}

// FFmpeg's whole decode of the camera's JPEG with strip number `n`, as DIB rows.
std::vector<std::uint8_t> ReferenceDib(const std::map<std::int64_t, std::vector<std::uint8_t>>& jpegs,
                                       std::int64_t n) {
    std::vector<std::uint8_t> rows;
    const auto it = jpegs.find(n);
    if (it == jpegs.end()) return rows;
    const auto frame = DecodeJpeg(it->second);
    if (frame) FrameConverter().ToDib(*frame, rows);
    return rows;
}

std::int64_t DibNumber(const std::vector<std::uint8_t>& rows, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    if (rows.size() < std::size_t(stride) * height) return -1;
    return DecodeFrameNumber(rows.data() + std::ptrdiff_t(height - 1) * stride, width, height,
                             -stride);
}

// While the preview shows 160 x 120, the clipboard, a DIB file, a grab's frame callback and a
// capture still get the 1280 x 720 frame, exactly as FFmpeg decodes the camera's JPEG (or, for
// the capture, its bytes).
TEST_F(CameraPreview, GrabsCopiesDibFilesAndCapturesOfASmallPreviewAreWholeFrames) {
    SetUpCamera("format=mjpeg,size=1280x720,fps=30");
    const auto jpegs = ReferenceJpegs(1280, 720);
    ASSERT_EQ(jpegs.size(), 30u);
    ConnectAt(1280, 720);
    PreviewWidget* widget = StartSmallPreview(15);
    ASSERT_TRUE(widget);
    // The frame the preview shows last stays the window's frame: shown small, never whole.
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, FALSE));
    PumpFor(50);
    const std::int64_t shown = window_testing::FrameNumberOf(widget->Image());
    ASSERT_GE(shown, 0);

    ASSERT_TRUE(Send(WM_CAP_EDIT_COPY));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(1280, 720));
    EXPECT_EQ(window_testing::FrameNumberOf(copied), shown) << "the frame shown";
    const auto reference = DecodeJpeg(jpegs.at(shown));
    ASSERT_TRUE(reference);
    EXPECT_TRUE(copied.convertToFormat(QImage::Format_RGB888) ==
                FrameConverter().ToImage(*reference))
        << "the clipboard's frame is not FFmpeg's decode";

    ASSERT_TRUE(Send(WM_CAP_FILE_SAVEDIB, 0, "c:\\Frame.dib"));
    const DibFile dib = ReadDib(folder_.File("Frame.dib"));
    ASSERT_EQ(dib.width, 1280);
    ASSERT_EQ(dib.height, 720);
    EXPECT_EQ(DibNumber(dib.rows, 1280, 720), shown);
    EXPECT_TRUE(dib.rows == ReferenceDib(jpegs, shown)) << "the DIB file is not FFmpeg's decode";

    // A grab while the small preview runs hands the frame callback whole rows.
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    PumpFor(200);
    static std::vector<std::uint8_t> grabbed;
    grabbed.clear();
    const auto onFrame = [](HWND, VIDEOHDR* header) -> LRESULT {
        grabbed.assign(header->lpData, header->lpData + header->dwBytesUsed);
        return 0;
    };
    CAPVIDEOCALLBACK callback = onFrame;
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(callback)));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, 0));
    const std::int64_t n = DibNumber(grabbed, 1280, 720);
    ASSERT_GE(n, 0) << grabbed.size() << " bytes grabbed";
    EXPECT_TRUE(grabbed == ReferenceDib(jpegs, n)) << "the grabbed frame is not FFmpeg's decode";

    // A capture beside it writes the camera's frames as they came.
    SetUpCapture(30, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.width, 1280);
    EXPECT_EQ(file.height, 720);
    int packets = 0;
    for (const VideoPacket& p : file.packets) {
        if (p.bytes.empty()) continue;
        ++packets;
        const auto it = jpegs.find(JpegFrameNumber(p.bytes));
        ASSERT_TRUE(it != jpegs.end()) << "packet " << packets;
        EXPECT_TRUE(p.bytes == it->second) << "packet " << packets;
    }
    EXPECT_GE(packets, 20);
    EXPECT_EQ(widget->Image().size(), QSize(160, 120)) << "the preview stayed small";
}

} // namespace
