// CaptureWidget in a Qt host: widgets on two userspace cameras capturing at once, two on one
// camera, the host's clicks, and the lists.
#include "widgets/support/file_probe.h"

#include "glimra/capture_widget.h"
#include "vfw/vfw.h" // the error ids

#include <fakecam/fakecam.h>
#include <gmock/gmock.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace glimra {
namespace {

using widgets_testing::ProbeVideo;
using ::testing::HasSubstr;
using State = CaptureWidget::State;

// Puts CaptureWidgets on emulated cameras and checks, as a host would, what they preview, record
// and signal. The fixture gives each test a folder, a host window and two cameras; Add makes a
// widget in that window and ties a Heard to its signals. Whatever takes time is awaited with
// PumpUntil, which runs Qt's events until a condition holds or a limit passes. Tests wait for the
// preview before they start a capture, and for its end or the widget's deletion before they open
// the file with ProbeVideo.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks once more after the deadline, so a condition met in the last round still counts and
    // false means that the time ran out.
    return done();
}

// Lets events and signals through for the given time, which a plain sleep would hold back. The
// condition ends the wait at the deadline; the doubled limit, 1400 ms for a wait of 700, is only a
// backstop.
void PumpFor(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, time * 2);
}

// What one widget told its host, each signal checked to come on the GUI thread.
struct Heard {
    // The signal's three values in the order given; the first is the frame count, which the tests
    // compare with the result's.
    std::vector<std::array<quint32, 3>> progress;
    std::vector<CaptureResult> ended;
    std::vector<std::pair<int, QString>> errors;
    bool offThread = false;

    void Listen(CaptureWidget& widget) {
        // The connections below name no receiver object, so Qt runs each lambda on the thread that
        // emits the signal. With a receiver living on the GUI thread the calls would be queued to
        // it, and this check could not fail.
        const auto onGuiThread = [this] {
            if (QThread::currentThread() != qApp->thread()) offThread = true;
        };
        QObject::connect(&widget, &CaptureWidget::progress, [this, onGuiThread](quint32 f, quint32 d, quint32 ms) {
            onGuiThread();
            progress.push_back({f, d, ms});
        });
        QObject::connect(&widget, &CaptureWidget::captureEnded, [this, onGuiThread](const CaptureResult& r) {
            onGuiThread();
            ended.push_back(r);
        });
        QObject::connect(&widget, &CaptureWidget::errorOccurred, [this, onGuiThread](int id, const QString& t) {
            onGuiThread();
            errors.push_back({id, t});
        });
    }
};

class CaptureWidgets : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side, and the tests of one run, out
        // of each other's files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("glimra-widgets-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        host_ = std::make_unique<QWidget>();
        host_->resize(700, 300);
        new QHBoxLayout(host_.get());
    }
    void TearDown() override {
        // Deleting the host deletes the widgets that are its children, so this has to come before
        // the folder with their recordings is removed.
        host_.reset();
        QCoreApplication::processEvents();
        std::filesystem::remove_all(folder_);
    }
    // A widget in the host's layout, on `source`, recording into `file` of the test's folder.
    CaptureWidget* Add(const QString& source, const std::string& file, Heard& heard) {
        // The host owns the widget; the pointer returned is for use only, until the test deletes
        // the widget or TearDown deletes the host.
        auto* widget = new CaptureWidget(host_.get());
        host_->layout()->addWidget(widget);
        widget->setSource(source);
        widget->setOutputFile(QString::fromStdString(Path(file)));
        widget->setFrameRate(15);
        // Connected after the setters, so only signals sent from here on are heard. The busy test
        // relies on the failure to open the source being told later than this.
        heard.Listen(*widget);
        return widget;
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    static bool Previewing(const CaptureWidget* w) { return w->state() == State::Previewing; }

    // Camera 0 gives Motion JPEG, camera 1 YUYV; both start at 320 x 240. Named after the
    // test, they start anew in each (a camera keeps the format it was last set to).
    static std::string TestName() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // As fixture members the cameras are there before SetUp and go only after TearDown, when the
    // widgets using them are deleted.
    fakecam::ScopedCamera camera0_{
        0, "node=/dev/video0,format=mjpeg,size=320x240,fps=15,card=Zero " + TestName()};
    fakecam::ScopedCamera camera1_{
        1, "node=/dev/video1,format=yuyv,size=320x240,fps=15,card=One " + TestName()};
    std::filesystem::path folder_;
    std::unique_ptr<QWidget> host_;
};

TEST_F(CaptureWidgets, TwoCamerasCaptureAtOnceEachWithItsOwnSignalsAndFile) {
    Heard heard0, heard1;
    CaptureWidget* w0 = Add("v4l2:/dev/video0", "zero.avi", heard0);
    CaptureWidget* w1 = Add("v4l2:/dev/video1", "one.avi", heard1);
    host_->show();
    ASSERT_TRUE(PumpUntil([&] { return Previewing(w0) && Previewing(w1); }));
    // Each takes its camera's own size, and asks its layout for it.
    EXPECT_EQ(w0->videoSize(), QSize(320, 240));
    EXPECT_EQ(w1->sizeHint(), QSize(320, 240));
    EXPECT_EQ(w0->pixelFormat(), "mjpeg");
    EXPECT_EQ(w1->pixelFormat(), "yuyv422");

    // The YUYV camera's frames go through a codec of the host's choosing.
    w1->setCodec("mpeg4");
    w1->setQuality(60);
    EXPECT_EQ(w1->codec(), "mpeg4");
    EXPECT_EQ(w1->quality(), 60);

    const auto before = std::chrono::steady_clock::now();
    w0->start();
    w1->start();
    // Covers both start() calls; the states checked next have to be Capturing without any event
    // having been processed in between.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "start() blocks";
    EXPECT_EQ(w0->state(), State::Capturing);
    EXPECT_EQ(w1->state(), State::Capturing);
    // Makes sure both captures are well under way before the first is stopped, and that the
    // progress lists read below are not empty.
    ASSERT_TRUE(PumpUntil([&] { return heard0.progress.size() >= 4 && heard1.progress.size() >= 4; }));
    w0->stop();
    // The other goes on alone for a while.
    PumpFor(std::chrono::milliseconds(700));
    EXPECT_EQ(w1->state(), State::Capturing);
    w1->stop();
    ASSERT_TRUE(PumpUntil([&] { return !heard0.ended.empty() && !heard1.ended.empty(); }));
    // Leaves time for a second end signal to arrive, which the check for exactly one would then
    // catch.
    PumpFor(std::chrono::milliseconds(200));

    // No codec was set on the first widget, so its file is expected to hold the camera's own
    // Motion JPEG; the second has the codec chosen above.
    for (const auto& [heard, file, codec] :
         {std::tuple{&heard0, Path("zero.avi"), "mjpeg"}, std::tuple{&heard1, Path("one.avi"), "mpeg4"}}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(heard->offThread);
        ASSERT_EQ(heard->ended.size(), 1u);
        const CaptureResult& end = heard->ended[0];
        EXPECT_EQ(end.how, CaptureResult::Ending::Stopped);
        EXPECT_EQ(end.file.toStdString(), file);
        EXPECT_GT(end.frames, 10u);
        // Counts may repeat from one signal to the next but not fall; the last has to match the
        // result.
        for (std::size_t i = 1; i < heard->progress.size(); ++i)
            EXPECT_GE(heard->progress[i][0], heard->progress[i - 1][0]);
        EXPECT_EQ(heard->progress.back()[0], end.frames);
        const auto probed = ProbeVideo(file);
        ASSERT_TRUE(probed.opened);
        EXPECT_EQ(probed.codec, codec);
        EXPECT_EQ(probed.width, 320);
        // A dropped frame still takes a chunk, an empty one: 30 frames with 2 dropped make about
        // 30 chunks and 28 pictures, each within one.
        EXPECT_NEAR(probed.chunks, int(end.frames), 1) << "a chunk per frame slot";
        EXPECT_NEAR(probed.pictures, int(end.frames - end.dropped), 1) << "empty ones dropped";
        EXPECT_TRUE(heard->errors.empty()) << heard->errors.front().second.toStdString();
    }
    // The second ran at least 700 ms longer, about 10 frames at 15 a second, so equal counts would
    // mean that the captures share a counter.
    EXPECT_GT(heard1.ended[0].frames, heard0.ended[0].frames) << "each counted its own capture";
}

TEST_F(CaptureWidgets, ASecondWidgetOnTheSameCameraIsToldItIsBusyAndNothingHangs) {
    Heard first, second, third;
    CaptureWidget* w0 = Add("v4l2:/dev/video0", "first.avi", first);
    // Starts on another source, so that there is something to fall back on when the switch to the
    // busy camera fails.
    CaptureWidget* w1 = Add("testpattern", "second.avi", second);
    ASSERT_TRUE(PumpUntil([&] { return Previewing(w0) && Previewing(w1); }));
    const auto before = std::chrono::steady_clock::now();
    // Switched to it, it keeps the source it had; made on it, it opens nothing.
    w1->setSource("v4l2:/dev/video0");
    CaptureWidget* w2 = Add("v4l2:/dev/video0", "third.avi", third);
    ASSERT_TRUE(PumpUntil([&] { return !second.errors.empty() && !third.errors.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    for (const Heard* heard : {&second, &third}) {
        EXPECT_EQ(heard->errors[0].first, IDS_CAP_VIDEO_OPEN_ERROR);
        EXPECT_THAT(heard->errors[0].second.toStdString(), HasSubstr("busy"));
    }
    EXPECT_EQ(w1->source(), "testpattern");
    EXPECT_EQ(w1->state(), State::Previewing);
    EXPECT_EQ(w2->state(), State::Closed);

    // The first captures as if nothing had happened.
    w0->setTimeLimit(1);
    // Nobody calls stop(), so the capture has to end by its limit of one second and say so in the
    // result.
    w0->start();
    ASSERT_TRUE(PumpUntil([&] { return !first.ended.empty(); }));
    EXPECT_EQ(first.ended[0].how, CaptureResult::Ending::TimeLimit);
    EXPECT_TRUE(first.errors.empty());
    EXPECT_TRUE(ProbeVideo(Path("first.avi")).opened);
}

TEST_F(CaptureWidgets, TheHostsClicksAndKeysNeverEndACapture) {
    Heard heard0, heard1;
    CaptureWidget* w0 = Add("v4l2:/dev/video0", "zero.avi", heard0);
    CaptureWidget* w1 = Add("v4l2:/dev/video1", "one.avi", heard1);
    auto* start1 = new QPushButton("Start", host_.get());
    host_->layout()->addWidget(start1);
    QObject::connect(start1, &QPushButton::clicked, w1, &CaptureWidget::start);
    host_->show();
    ASSERT_TRUE(PumpUntil([&] { return Previewing(w0) && Previewing(w1); }));
    w0->start();
    PumpFor(std::chrono::milliseconds(300));

    const QPointF centre(start1->width() / 2.0, start1->height() / 2.0);
    // A button reports a click on the release that follows a press inside it, so both events are
    // sent. The buttons argument is the state after the event: left held for the press, none for
    // the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, start1->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(start1, &click);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    // Sent straight to the capturing widget, so the test does not depend on which widget has the
    // keyboard focus.
    QApplication::sendEvent(w0, &escape);
    PumpFor(std::chrono::milliseconds(700));
    EXPECT_EQ(w1->state(), State::Capturing) << "the click started the second";
    EXPECT_EQ(w0->state(), State::Capturing) << "and ended neither";
    EXPECT_TRUE(heard0.ended.empty());
    w0->stop();
    w1->stop();
    ASSERT_TRUE(PumpUntil([&] { return !heard0.ended.empty() && !heard1.ended.empty(); }));
    EXPECT_EQ(heard0.ended[0].how, CaptureResult::Ending::Stopped);
    // The waits of 300 and 700 ms add up to 1000, which leaves 200 for the capture to get going.
    EXPECT_GT(heard0.ended[0].elapsedMs, 800u);
}

TEST_F(CaptureWidgets, AWidgetDeletedMidCaptureLeavesItsFileWholeAndTellsNothing) {
    Heard heard;
    CaptureWidget* widget = Add("v4l2:/dev/video1", "gone.avi", heard);
    ASSERT_TRUE(PumpUntil([&] { return Previewing(widget); }));
    widget->start();
    ASSERT_TRUE(PumpUntil([&] { return heard.progress.size() >= 3; }));
    // Read before the deletion; frames may still be written after this signal, so the file is
    // checked for at least this many chunks.
    const quint32 seen = heard.progress.back()[0];
    // A deleted child leaves its parent's list, so TearDown does not delete it a second time.
    delete widget;
    PumpFor(std::chrono::milliseconds(300));
    // The wait before this gives a late signal the chance to show up; the deletion itself must not
    // report an end.
    EXPECT_TRUE(heard.ended.empty());
    const auto probed = ProbeVideo(Path("gone.avi"));
    ASSERT_TRUE(probed.opened);
    EXPECT_GE(probed.chunks, int(seen));
    // The camera is free again for another widget.
    Heard next;
    CaptureWidget* again = Add("v4l2:/dev/video1", "again.avi", next);
    ASSERT_TRUE(PumpUntil([&] { return Previewing(again); }));
    EXPECT_TRUE(next.errors.empty());
}

TEST_F(CaptureWidgets, ACameraThatGoesAwayIsReportedAsLost) {
    fakecam::ScopedCamera unplugged{2, "node=/dev/video2,fps=15,fault=unplug@10,card=Lost " + TestName()};
    Heard heard;
    CaptureWidget* widget = Add("v4l2:/dev/video2", "lost.avi", heard);
    QStringList lost;
    QObject::connect(widget, &CaptureWidget::sourceLost, [&](const QString& why) { lost << why; });
    ASSERT_TRUE(PumpUntil([&] { return !lost.isEmpty(); }));
    // Time for a repeated signal to arrive before the count is checked.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(lost.size(), 1) << "told once";
    ASSERT_FALSE(heard.errors.empty());
    EXPECT_EQ(heard.errors.back().first, IDS_CAP_DRIVER_ERROR);
    // The host hears the same reason twice, as the last error's text and with the lost signal.
    EXPECT_EQ(heard.errors.back().second, lost[0]);
}

TEST_F(CaptureWidgets, ACameraThatComesBackIsToldReturnedAndPreviewsAgain) {
    fakecam::ScopedCamera unplugged{2, "node=/dev/video2,fps=15,fault=unplug@10:1000,card=Back " + TestName()};
    Heard heard;
    CaptureWidget* widget = Add("v4l2:/dev/video2", "back.avi", heard);
    std::vector<std::string> told;
    QObject::connect(widget, &CaptureWidget::sourceLost, [&] { told.push_back("lost"); });
    QObject::connect(widget, &CaptureWidget::sourceReturned, [&] { told.push_back("returned"); });
    ASSERT_TRUE(PumpUntil([&] { return told.size() >= 2; }, std::chrono::seconds(10)));
    PumpFor(std::chrono::milliseconds(300));
    // Compares the whole list after a further wait, so a wrong order or a second loss fails as
    // well.
    EXPECT_EQ(told, (std::vector<std::string>{"lost", "returned"}));
}

TEST_F(CaptureWidgets, ThePictureKeepsItsAspectRatioOrItsOwnSize) {
    Heard heard;
    // A window of its own rather than a child in the host's layout, which would override the sizes
    // set below. Declared after heard, it is also destroyed before it.
    auto widget = std::make_unique<CaptureWidget>();
    heard.Listen(*widget);
    widget->setSource("v4l2:/dev/video0");
    widget->resize(640, 240);
    widget->show();
    ASSERT_TRUE(PumpUntil([&] { return Previewing(widget.get()); }));
    const auto children = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    const QWidget* picture = children[0];
    // At 640 x 240 the height is the limit: the picture stays 320 x 240, and the 320 pixels left
    // over are split into 160 on each side.
    EXPECT_EQ(picture->geometry(), QRect(160, 0, 320, 240)) << "scaled into the middle";
    widget->setPreviewScaled(false);
    // Unscaled, the child covers the whole widget, so its geometry no longer tells the picture's
    // size.
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 640, 240)) << "at its own size from the corner";
    widget->resize(320, 480);
    widget->setPreviewScaled(true);
    PumpFor(std::chrono::milliseconds(50));
    // Now the width is the limit: 320 x 240 in 320 x 480 leaves 240 pixels, 120 of them above.
    EXPECT_EQ(picture->geometry(), QRect(0, 120, 320, 240));
    EXPECT_TRUE(heard.errors.empty());
}

TEST_F(CaptureWidgets, TheListsNameTheCamerasTheirFormatsAndTheCodecs) {
    const QList<VideoSourceInfo> sources = Sources();
    // The fixture's two cameras and the test pattern; further sources may be listed, so only the
    // first two and the last are checked.
    ASSERT_GE(sources.size(), 3);
    EXPECT_EQ(sources[0].id, "v4l2:/dev/video0");
    EXPECT_EQ(sources[0].kind, VideoSourceInfo::Kind::Camera);
    EXPECT_EQ(sources[0].node, "/dev/video0");
    // One of the 32 bytes is the terminating null, so 31 characters remain. "Zero " and this
    // test's name make 51, cut to "Zero TheListsNameTheCamerasThei".
    const auto card = [](const std::string& name) { return name.substr(0, 31); }; // V4L2's 32 bytes
    EXPECT_EQ(sources[0].card.toStdString(), card("Zero " + TestName()));
    EXPECT_EQ(sources[0].label.toStdString(), card("Zero " + TestName()) + " (/dev/video0)");
    EXPECT_EQ(sources[0].ownSize, QSize(320, 240));
    EXPECT_EQ(sources[1].card.toStdString(), card("One " + TestName()));
    EXPECT_EQ(sources.back().kind, VideoSourceInfo::Kind::TestPattern);
    // Stays false if the format is not listed at all; if it is, its rates have to be exactly these
    // two, in this order.
    bool mjpegVga = false;
    for (const VideoFormatInfo& f : sources[0].formats)
        if (f.pixelFormat == "mjpeg" && f.size == QSize(640, 480))
            mjpegVga = f.frameRates == QList<double>{30, 15};
    EXPECT_TRUE(mjpegVga) << "Motion JPEG 640 x 480 at 30 and 15 fps";

    const QList<CodecInfo> codecs = Codecs();
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(codecs[0].encoder, "rawvideo");
    EXPECT_EQ(codecs[0].name, "Uncompressed frames (DIB)");
}

} // namespace
} // namespace glimra
