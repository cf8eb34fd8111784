// How the program ends: closing the window, or Yes to the question after a driver error.
#include "demo/support/demo_fixture.h"

#include <QCoreApplication>
#include <QMetaObject>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace glimra::testing;

namespace {

// Runs `action` from inside the message loop that Run starts, as a posted event.
void WhenTheLoopRuns(std::function<void()> action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action),
                              Qt::QueuedConnection);
}

// Video packets in the AVI, read whole with FFmpeg's demuxer; -1 when it cannot be opened.
int VideoPackets(const std::filesystem::path& file) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return -1;
    int packets = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0) {
            packets = 0;
            AVPacket* packet = av_packet_alloc();
            int rc;
            while ((rc = av_read_frame(format, packet)) >= 0) {
                if (packet->stream_index == video) ++packets;
                av_packet_unref(packet);
            }
            if (rc != AVERROR_EOF) packets = -1; // a damaged file stops short
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&format);
    return packets;
}

} // namespace

TEST_F(DemoTest, ClosingTheWindowEndsTheProgramWithNoDialogAndNoHandler) {
    Load();
    HWND capture = static_cast<HWND>(Form1->Glimra1->CapWindowHandle());
    trace.Clear();
    WhenTheLoopRuns([] { Form1->Close(); });
    Application->Run();
    Form1 = nullptr; // Run destroyed the application's forms
    EXPECT_TRUE(modals.empty());
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_FALSE(IsWindow(capture));
    // The control goes still connected: at most its own disconnect, none of FormDestroy's writes.
    for (const std::string& line : trace.Calls())
        EXPECT_EQ(line, Line(WM_CAP_DRIVER_DISCONNECT, 0));
}

TEST_F(DemoTest, DriverErrorDuringACaptureAsksAndYesEndsTheProgramCleanly) {
    constexpr DWORD kFramesBeforeFailure = 10;
    driver->realFrames = true;
    driver->failDuringCapture = {
        {kFramesBeforeFailure, {IDS_CAP_DRIVER_ERROR, "The scripted camera stopped answering"}}};

    answers.push_back([](ModalWindow& w) { w.Click("OK"); });
    answers.push_back([](ModalWindow& w) { w.Click("&Yes"); });

    bool sequenceReturned = false, quitPendingWhenItReturned = false;
    std::optional<CAPSTATUS> statusAfterCapture;
    trace.onReturn = [&](const HookedMessage& m) {
        if (m.msg == WM_CAP_SEQUENCE) {
            sequenceReturned = true;
            quitPendingWhenItReturned = QuitRequested();
        } else if (m.msg == WM_CAP_GET_STATUS && sequenceReturned && !statusAfterCapture) {
            statusAfterCapture = *reinterpret_cast<const CAPSTATUS*>(m.lParam);
        }
    };

    Load();
    HWND capture = static_cast<HWND>(Form1->Glimra1->CapWindowHandle());
    trace.Clear();
    std::string label10;
    bool shownWhenClicked = false;
    WhenTheLoopRuns([&] {
        shownWhenClicked = IsWindowVisible(Form1->Handle());
        ClickOn(*Form1->Button5);
        label10 = Form1->Label10->Caption(); // the handler has run to its end
    });
    Application->Run();
    Form1 = nullptr; // Run destroyed the application's forms

    EXPECT_TRUE(shownWhenClicked);
    ASSERT_EQ(modals.size(), 2u);
    EXPECT_EQ(modals[0].caption, "Error");
    EXPECT_EQ(modals[0].text, "The scripted camera stopped answering418");
    EXPECT_EQ(modals[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(modals[1].caption, "Information");
    EXPECT_EQ(modals[1].text, "Terminate the application?");
    EXPECT_EQ(modals[1].buttons, (std::vector<std::string>{"&Yes", "&No"}));

    // Yes posted the quit request inside the capture message; that message still returned,
    // the handler finished, and only then did the loop end.
    EXPECT_TRUE(sequenceReturned);
    EXPECT_TRUE(quitPendingWhenItReturned);
    std::vector<std::string> lines = trace.Calls();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{Line(WM_CAP_FILE_SET_CAPTURE_FILE, 0),
                                        Line(WM_CAP_FILE_GET_CAPTURE_FILE, 100),
                                        Line(WM_CAP_SEQUENCE, 0), Line(WM_CAP_GET_STATUS, 76)}));
    ASSERT_TRUE(statusAfterCapture.has_value());
    EXPECT_EQ(label10, std::to_string(statusAfterCapture->dwCurrentTimeElapsedMS));

    // The program ended cleanly: every form and window gone.
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_FALSE(IsWindow(capture));

    // The capture file holds every frame the status reported captured.
    std::filesystem::path file = drive / "capture.avi";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(statusAfterCapture->dwCurrentVideoFrame, kFramesBeforeFailure);
    EXPECT_EQ(VideoPackets(file), static_cast<int>(statusAfterCapture->dwCurrentVideoFrame));
}
