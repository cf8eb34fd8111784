// Loading the main window: the capture chain built in stored order before the window shows.
#include "control/about_box.h"
#include "demo/support/demo_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstring>

namespace {

// One driver image size for the load test, with the number of scale messages that size must cause.
struct ImageCase {
    UINT width, height;
    int scaleMessages; // one WM_CAP_SET_SCALE per change of the control's client size
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ImageCase. Failures then name the case as "160x240" and not as raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

// DemoTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LoadSequence : public DemoTest, public ::testing::WithParamInterface<ImageCase> {};

// Builds the whole expected trace: five messages for connecting and querying the driver, then the
// scale messages, then twelve for preview, setup and file name. With scaleMessages 2 that gives 19
// lines. The test compares the complete list, so an extra, missing or reordered message fails it.
std::vector<std::string> ExpectedLoad(int scaleMessages) {
    std::vector<std::string> lines = {
        Line(WM_CAP_SET_CALLBACK_ERROR, 0), Line(WM_CAP_DRIVER_CONNECT, 0),
        Line(WM_CAP_GET_STATUS, 76),        Line(WM_CAP_DRIVER_GET_NAME, 80),
        Line(WM_CAP_GET_AUDIOFORMAT, 16),
    };
    for (int i = 0; i < scaleMessages; ++i)
        lines.push_back(Line(WM_CAP_SET_SCALE, 1));
    // The number beside each name is the message's wParam: a rate, a flag or a buffer size. A
    // setup change is a pair, reading the whole structure and then writing it back, and the
    // capture file name goes between the first and second pair.
    for (const auto& more :
         {Line(WM_CAP_SET_PREVIEW, 1), Line(WM_CAP_SET_PREVIEWRATE, 15),
          Line(WM_CAP_SET_PREVIEW, 1), Line(WM_CAP_SET_PREVIEWRATE, 15),
          Line(WM_CAP_GET_SEQUENCE_SETUP, 88), Line(WM_CAP_SET_SEQUENCE_SETUP, 88),
          Line(WM_CAP_FILE_SET_CAPTURE_FILE, 0), Line(WM_CAP_FILE_GET_CAPTURE_FILE, 100),
          Line(WM_CAP_GET_SEQUENCE_SETUP, 88), Line(WM_CAP_SET_SEQUENCE_SETUP, 88),
          Line(WM_CAP_GET_SEQUENCE_SETUP, 88), Line(WM_CAP_SET_SEQUENCE_SETUP, 88)})
        lines.push_back(more);
    return lines;
}

} // namespace

TEST_P(LoadSequence, SendsExactlyTheStoredChainBeforeTheWindowIsShown) {
    // The image size has to be set before Load, because the driver is connected and queried during
    // it.
    driver->imageWidth = GetParam().width;
    driver->imageHeight = GetParam().height;
    // The conditions run left to right, so Handle is asked for only when a form with an allocated
    // handle exists. Messages sent earlier than that are noted as "hidden".
    trace.probe = [](const HookedMessage&) -> std::string {
        bool shown = Form1 && Form1->HandleAllocated() && IsWindowVisible(Form1->Handle());
        return shown ? "shown" : "hidden";
    };
    Load();
    EXPECT_EQ(trace.Calls(), ExpectedLoad(GetParam().scaleMessages));
    for (const CapMessage& m : trace.Messages()) {
        EXPECT_EQ(m.note, "hidden") << CapMessageName(m.msg);
        EXPECT_EQ(m.hwnd, static_cast<HWND>(Form1->Glimra1->CapWindowHandle()))
            << CapMessageName(m.msg);
    }
    ASSERT_FALSE(trace.Of(WM_CAP_SET_CALLBACK_ERROR).empty());
    // The lParam carries the callback's address; zero would mean that no error callback is
    // installed.
    EXPECT_NE(trace.Of(WM_CAP_SET_CALLBACK_ERROR)[0].lParam, 0);
    ASSERT_EQ(trace.Of(WM_CAP_FILE_SET_CAPTURE_FILE).size(), 1u);
    EXPECT_EQ(trace.Of(WM_CAP_FILE_SET_CAPTURE_FILE)[0].text, "C:\\Capture.avi");

    // The control and its capture window take the image size; the window stays as designed.
    RECT client{};
    // A client rectangle starts at 0,0, so right and bottom are the width and the height.
    GetClientRect(Form1->Glimra1->Handle(), &client);
    EXPECT_EQ(client.right, static_cast<LONG>(GetParam().width));
    EXPECT_EQ(client.bottom, static_cast<LONG>(GetParam().height));
    GetClientRect(static_cast<HWND>(Form1->Glimra1->CapWindowHandle()), &client);
    EXPECT_EQ(client.right, static_cast<LONG>(GetParam().width));
    EXPECT_EQ(client.bottom, static_cast<LONG>(GetParam().height));
    EXPECT_EQ(Form1->ClientWidth(), 613);
    EXPECT_EQ(Form1->ClientHeight(), 345);

    // The load's messages are dropped first, so whatever is listed afterwards was caused by
    // showing the window. Settle lets queued work run, which catches messages that come late.
    trace.Clear();
    Form1->Show();
    Settle();
    EXPECT_TRUE(trace.Calls().empty()) << "showing the window sent " << trace.Calls().size();
}

// The cases cover neither, one or both dimensions changing: 160x120 needs no resize, 160x240
// changes the height alone, and 320x240 changes width and height as two separate steps, hence two
// messages.
INSTANTIATE_TEST_SUITE_P(ImageSizes, LoadSequence,
                         ::testing::Values(ImageCase{160, 120, 0}, ImageCase{160, 240, 1},
                                           ImageCase{320, 240, 2}));

TEST_F(DemoTest, LoadingLeavesTheControlConnectedWithTheDriversValues) {
    // This name differs from the "C:\Capture.avi" that the load sends, so finding it in
    // SetDefaultFileName below shows that the property holds what the driver answered.
    driver->reportedCaptureFile = "C:\\Reported.avi";
    Load();
    TGlimra& g = *Form1->Glimra1;
    EXPECT_TRUE(g.ActivateWindow());
    EXPECT_TRUE(g.ConnectDriver());
    EXPECT_TRUE(g.EnablePreview());
    EXPECT_FALSE(g.EnableOverLay());
    EXPECT_EQ(g.Drivername(), "Demo test driver");
    // These three match the audio format that SetUp gives the scripted driver.
    EXPECT_EQ(g.AudioBits(), 16);
    EXPECT_EQ(g.AudioChannels(), 2);
    EXPECT_EQ(g.AudioRate(), 44100);
    EXPECT_NE(g.CapWindowHandle(), 396);
    EXPECT_TRUE(IsWindow(static_cast<HWND>(g.CapWindowHandle())));
    EXPECT_EQ(GetParent(static_cast<HWND>(g.CapWindowHandle())), g.Handle());
    EXPECT_EQ(g.CaptureRate(), 15);
    EXPECT_EQ(g.PreviewRate(), 15);
    EXPECT_FALSE(g.Yield());
    EXPECT_FALSE(g.About());
    EXPECT_EQ(g.CapTimeInMSec(), 0);
    EXPECT_EQ(g.SetDefaultFileName(), "C:\\Reported.avi");
    EXPECT_EQ(g.Caption(), "Glimra1");
    EXPECT_TRUE(g.Stretch());
    EXPECT_TRUE(g.Messages());

    // The three setup flags are each written once, in stored order, and end up 0.
    std::vector<CapMessage> puts = trace.Of(WM_CAP_SET_SEQUENCE_SETUP);
    ASSERT_EQ(puts.size(), 3u);
    for (const CapMessage& put : puts)
        ASSERT_TRUE(put.setup.has_value());
    EXPECT_EQ(puts[0].setup->fMakeUserHitOKToCapture, 0);
    EXPECT_EQ(puts[1].setup->fLimitEnabled, 0);
    EXPECT_EQ(puts[2].setup->fCaptureAudio, 0);
    // Each write above was checked for one flag. Reading the setup straight from the capture
    // window shows that no later write brought an earlier flag back.
    CAPTUREPARMS now{};
    SendMessageA(static_cast<HWND>(g.CapWindowHandle()), WM_CAP_GET_SEQUENCE_SETUP, 88,
                 reinterpret_cast<LPARAM>(&now));
    EXPECT_EQ(now.fMakeUserHitOKToCapture, 0);
    EXPECT_EQ(now.fLimitEnabled, 0);
    EXPECT_EQ(now.fCaptureAudio, 0);

    // The preview runs.
    CAPSTATUS status{};
    SendMessageA(static_cast<HWND>(g.CapWindowHandle()), WM_CAP_GET_STATUS, 76,
                 reinterpret_cast<LPARAM>(&status));
    EXPECT_TRUE(status.fLiveWindow);
}

TEST_F(DemoTest, TheWindowIsShownCentredFixedAndCaptioned) {
    LoadAndShow();
    HWND w = Form1->Handle();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowTextString(w), "Glimra Demo 32bit");
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 613);
    EXPECT_EQ(client.bottom, 345);

    DWORD style = GetWindowStyle(w);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    RECT outer{};
    GetWindowRect(w, &outer);
    // The tolerance of two pixels absorbs rounding: QRect::center gives whole pixels, so a screen
    // 1920 wide starting at 0 has its centre at 959, while the edges of a centred window average
    // 960.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR((outer.left + outer.right) / 2.0, screen.center().x(), 2.0);
    EXPECT_NEAR((outer.top + outer.bottom) / 2.0, screen.center().y(), 2.0);

    // The user cannot resize it: the window's widget has one fixed size.
    QWidget* top = nullptr;
    // The widget is looked up by visibility and title, so the window must already be shown and
    // must carry exactly this caption.
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->isVisible() && candidate->windowTitle() == "Glimra Demo 32bit")
            top = candidate;
    ASSERT_NE(top, nullptr);
    // Qt treats a widget as fixed in size when its minimum and maximum sizes are equal.
    EXPECT_EQ(top->minimumSize(), top->maximumSize());
    EXPECT_FALSE(top->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(top->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(DemoTest, TheControlsShowTheirStoredContentsAndNothingElseExists) {
    LoadAndShow();
    EXPECT_EQ(Form1->SpinEdit1->Value(), 15);
    EXPECT_EQ(Form1->SpinEdit2->Value(), 15);
    EXPECT_EQ(Form1->SpinEdit3->Value(), 0);
    EXPECT_EQ(Form1->SpinEdit1->Text(), "15");
    EXPECT_EQ(Form1->SpinEdit3->Text(), "0");
    EXPECT_FALSE(Form1->CheckBox1->Checked());
    EXPECT_EQ(Form1->Edit4->Text(), "c:\\capture.avi");
    EXPECT_EQ(Form1->Edit1->Text(), "c:\\capture.dib");
    EXPECT_EQ(Form1->Label10->Caption(), "");
    EXPECT_TRUE(Form1->Edit4->OEMConvert());
    EXPECT_TRUE(Form1->Edit1->OEMConvert());
    // A MaxLength of 0 sets no limit, as in the VCL, while 5 stops typing after five characters.
    EXPECT_EQ(Form1->Edit4->MaxLength(), 0);
    EXPECT_EQ(Form1->SpinEdit3->MaxLength(), 5);

    // The main window is the program's only form; no About box was made.
    EXPECT_EQ(AboutBox, nullptr);
    // This one is an ASSERT because the next line reads component 0.
    ASSERT_EQ(Application->ComponentCount(), 1);
    EXPECT_EQ(Application->Components(0), Form1);
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_TRUE(modals.empty());
}
