// A capture's progress lines over the preview: placed and painted as Qt's own word-wrapped text,
// numbers never laid out anew, painted a few times a second at most, and neither made nor
// painted while the window cannot be seen.
#include "vfw/support/window_test_util.h"
#include "vfw/window/preview_widget.h"
#include "vfw/window/progress_layout.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <gmock/gmock.h>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

struct LinesCase {
    const char* name;
    const char* text;
    int width, height, pixelSize; // the widget's size and the font the widget picks for it
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressLines : public ::testing::TestWithParam<LinesCase> {
  protected:
    static void SetUpTestSuite() { glimra::win::EnsureApplication(); }
    static QImage Blank(const LinesCase& c) {
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }
};

// The lines as the widget lays them out, against the same text laid out and drawn by Qt within
// the same rectangle: the same box and the same pixels, wrapping included.
TEST_P(ProgressLines, ArePlacedAndDrawnAsQtWrapsThem) {
    const LinesCase& c = GetParam();
    QFont font = QApplication::font();
    font.setPixelSize(c.pixelSize);
    const QRect inside = QRect(0, 0, c.width, c.height).adjusted(4, 4, -4, -4);
    const QString text = QString::fromUtf8(c.text);

    ProgressLayout lines;
    lines.SetFont(font);
    const QRect box = lines.Place(text, inside.topLeft(), inside.width());
    QImage ours = Blank(c);
    {
        QPainter painter(&ours);
        painter.setPen(Qt::white);
        lines.Draw(painter);
    }
    QImage qt = Blank(c);
    QRect qtBox;
    {
        QPainter painter(&qt);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(inside, kTextFlags, text, &qtBox);
    }
    EXPECT_EQ(box, QFontMetrics(font).boundingRect(inside, kTextFlags, text));
    EXPECT_EQ(box.height(), qtBox.height());
    EXPECT_TRUE(ours == qt) << "the lines are drawn differently from Qt's";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgressLines,
    ::testing::Values(
        LinesCase{"WrappedInTheClassicWindow",
                  "Capturing: 1234 frames, 5 dropped, 41.1 s\nPress Escape to stop", 160, 120, 12},
        LinesCase{"OneLineEachInALargeWindow",
                  "Capturing: 98765 frames, 10 dropped, 3292.2 s\nPress the abort key to stop", 640,
                  480, 14},
        LinesCase{"WithoutAnAbortKey", "Capturing: 7 frames, 0 dropped, 0.2 s", 320, 240, 14},
        LinesCase{"AWordPerLineInATinyWindow",
                  "Capturing: 60 frames, 0 dropped, 2.0 s\nPress Escape to stop", 64, 90, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressLinesCounts, AreMadeFromTheLayoutsKeptOfTheirDigits) {
    glimra::win::EnsureApplication();
    QFont font = QApplication::font();
    font.setPixelSize(12);
    ProgressLayout lines;
    lines.SetFont(font);
    const auto text = [](int frames) {
        return QString("Capturing: %1 frames, %2 dropped, %3 s\nPress Escape to stop")
            .arg(frames)
            .arg(frames / 7)
            .arg(frames / 30.0, 0, 'f', 1);
    };
    lines.Place(text(1234567890), QPoint(4, 4), 152); // every digit once
    const int kept = lines.KeptWords();
    QRect last;
    for (int frames = 0; frames < 2000; frames += 3)
        last = lines.Place(text(frames), QPoint(4, 4), 152);
    EXPECT_EQ(lines.KeptWords(), kept) << "counts were laid out as words of their own";
    EXPECT_FALSE(last.isEmpty());
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }

  private:
    QWidget* widget_;
};

int LitPixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 128;
    return lit;
}

enum class Unseen { No, Hidden, Minimised };

struct SeenCase {
    const char* name;
    Unseen how;
};

void PrintTo(const SeenCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressWhileCapturing : public CaptureWindowTest,
                               public ::testing::WithParamInterface<SeenCase> {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
        CAPTUREPARMS p;
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.fYield = TRUE;
        p.fLimitEnabled = FALSE;
        p.fCaptureAudio = FALSE;
        p.wPercentDropForError = 100;
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
        widget = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(cap));
        ASSERT_TRUE(widget);
    }
    void TearDown() override {
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    QWidget* TopWidget() const { return glimra::win::ClientWidget(top)->window(); }
    void HideAway(Unseen how) {
        if (how == Unseen::Hidden) ShowWindow(top, SW_HIDE);
        if (how == Unseen::Minimised) TopWidget()->showMinimized();
        PumpFor(50);
    }
    void BringBack(Unseen how) {
        if (how == Unseen::Hidden) ShowWindow(top, SW_SHOW);
        if (how == Unseen::Minimised) TopWidget()->showNormal();
    }
    TempFolder folder;
    PreviewWidget* widget = nullptr;
};

// Preview off, so that only the progress lines paint the window: their counts change with every
// frame, yet they are painted twice a second or so; unseen, they are neither made nor painted,
// and once the window is seen again they are there with the counts of the moment.
TEST_P(ProgressWhileCapturing, IsPaintedAFewTimesASecondAndOnlyWhenSeen) {
    const Unseen how = GetParam().how;
    HideAway(how);
    ASSERT_EQ(widget->Seen(), how == Unseen::No);
    PaintCounter counter(widget);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    PumpFor(1500);
    const CAPSTATUS during = Status();
    ASSERT_TRUE(during.fCapturingNow);
    ASSERT_GE(during.dwCurrentVideoFrame, 10u);
    if (how == Unseen::No) {
        EXPECT_GE(counter.paints, 2);
        EXPECT_LE(counter.paints, 5) << "in 1.5 s";
        EXPECT_THAT(widget->Progress().toStdString(), ::testing::HasSubstr("frames"));
    } else {
        EXPECT_EQ(counter.paints, 0);
        EXPECT_TRUE(widget->Progress().isEmpty()) << "made while nobody could see it";
        BringBack(how);
        ASSERT_TRUE(
            PumpUntil([&] { return !widget->Progress().isEmpty(); }, std::chrono::seconds(2)));
        EXPECT_TRUE(widget->Seen());
    }
    // Seen all along, the counts are those of the last half second; made once seen again, those
    // of the moment.
    const QString shown = widget->Progress();
    const int frames = shown.section(' ', 1, 1).toInt();
    EXPECT_GE(frames, how == Unseen::No ? 1 : int(during.dwCurrentVideoFrame))
        << shown.toStdString();
    EXPECT_GT(LitPixels(widget->grab().toImage().copy(0, 0, 100, 30)), 20) << "no text painted";

    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    EXPECT_TRUE(widget->Progress().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Windows, ProgressWhileCapturing,
                         ::testing::Values(SeenCase{"Seen", Unseen::No},
                                           SeenCase{"Hidden", Unseen::Hidden},
                                           SeenCase{"Minimised", Unseen::Minimised}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
