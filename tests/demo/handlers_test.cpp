// The handlers: each user action reaches the capture window as its row's writes, in order.
#include "demo/support/demo_fixture.h"

#include <functional>

using namespace glimra::testing;

namespace {

// One user action with everything expected to follow from it. The list in sent is complete, so an
// additional message fails the case as surely as a missing one.
struct HandlerCase {
    const char* name;
    std::function<void(TForm1&)> act; // what the user does
    std::vector<std::string> sent;    // the capture messages that follow, in order
    // Optional look at message contents and control state, left out where the message list says
    // enough.
    std::function<void(TForm1&, const CapTrace&)> check = nullptr;
    int driverDialogs = 0; // the driver's dialogs the action opens
};

// A changed setup property reads the whole setup from the capture window, alters one field and
// writes it all back, so each change shows up as this pair of messages.
std::vector<std::string> SetupPair() {
    return {Line(WM_CAP_GET_SEQUENCE_SETUP, 88), Line(WM_CAP_SET_SEQUENCE_SETUP, 88)};
}

// Flattens several message lists into one, keeping their order, so that expectations can be put
// together from shared pieces.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The setup fields each SET_SEQUENCE_SETUP carried, read by `field`.
template <class F> std::vector<long long> SetupField(const CapTrace& t, F field) {
    // Collected as long long so that flags, counts and durations of differing integer types can
    // share one comparison.
    std::vector<long long> values;
    for (const CapMessage& m : t.Of(WM_CAP_SET_SEQUENCE_SETUP))
        values.push_back(field(*m.setup));
    return values;
}

// Grabbing a frame stops the preview in the capture window, so both grab actions must end by
// switching it on again.
const std::vector<std::string> kPreviewOn = {Line(WM_CAP_SET_PREVIEW, 1),
                                             Line(WM_CAP_SET_PREVIEWRATE, 15)};

const HandlerCase kCases[] = {
    {"FormatButton",
     [](TForm1& f) { ClickOn(*f.Button2); },
     {Line(WM_CAP_DLG_VIDEOFORMAT, 0), Line(WM_CAP_GET_STATUS, 76)},
     [](TForm1& f, const CapTrace&) { EXPECT_TRUE(f.Glimra1->VideoFormatDlg()); },
     1},
    {"SourceButton",
     [](TForm1& f) { ClickOn(*f.Button3); },
     {Line(WM_CAP_DLG_VIDEOSOURCE, 0)},
     [](TForm1& f, const CapTrace&) { EXPECT_TRUE(f.Glimra1->VideoSourceDlg()); },
     1},
    {"CompressionButton",
     [](TForm1& f) { ClickOn(*f.Button4); },
     {Line(WM_CAP_DLG_VIDEOCOMPRESSION, 0)},
     [](TForm1& f, const CapTrace&) { EXPECT_TRUE(f.Glimra1->VideoCompressionDlg()); },
     1},
    {"StartButton",
     [](TForm1& f) { ClickOn(*f.Button5); },
     {Line(WM_CAP_FILE_SET_CAPTURE_FILE, 0), Line(WM_CAP_FILE_GET_CAPTURE_FILE, 100),
      Line(WM_CAP_SEQUENCE, 0), Line(WM_CAP_GET_STATUS, 76)},
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(t.Of(WM_CAP_FILE_SET_CAPTURE_FILE)[0].text, "c:\\capture.avi");
         EXPECT_EQ(f.Glimra1->CapTimeInMSec(), 4321);
         // The label shows the new time, so the handler must read it after the capture has ended;
         // read earlier it would still show 0, as in the case without a driver.
         EXPECT_EQ(f.Label10->Caption(), "4321");
     }},
    {"StartButtonNamesWhatEdit4HoldsAtTheClick",
     [](TForm1& f) {
         // Changing the edit adds no message to the expected list: the name is picked up when the
         // button is clicked.
         f.Edit4->Text("c:\\other.avi");
         ClickOn(*f.Button5);
     },
     {Line(WM_CAP_FILE_SET_CAPTURE_FILE, 0), Line(WM_CAP_FILE_GET_CAPTURE_FILE, 100),
      Line(WM_CAP_SEQUENCE, 0), Line(WM_CAP_GET_STATUS, 76)},
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(t.Of(WM_CAP_FILE_SET_CAPTURE_FILE)[0].text, "c:\\other.avi");
         EXPECT_EQ(f.Glimra1->SetDefaultFileName(), "c:\\other.avi");
     }},
    {"StartButtonWithoutADriverOnlyNamesTheFile",
     [](TForm1& f) {
         // This sends the disconnect at the head of the expected list; the click accounts for the
         // two messages after it.
         f.Glimra1->ConnectDriver(false);
         ClickOn(*f.Button5);
     },
     {Line(WM_CAP_DRIVER_DISCONNECT, 0), Line(WM_CAP_FILE_SET_CAPTURE_FILE, 0),
      Line(WM_CAP_FILE_GET_CAPTURE_FILE, 100)},
     [](TForm1& f, const CapTrace&) {
         // With no driver the start is refused and reads back False, so neither the sequence nor a
         // status request follows, though the file name is still set.
         EXPECT_FALSE(f.Glimra1->StartCapture());
         EXPECT_EQ(f.Label10->Caption(), "0") << "the earlier capture time, none yet";
     }},
    {"StopButton", [](TForm1& f) { ClickOn(*f.Button6); }, {Line(WM_CAP_STOP, 0)}},
    {"AbortButton", [](TForm1& f) { ClickOn(*f.Button7); }, {Line(WM_CAP_ABORT, 0)}},
    {"EnableTickedThenCleared",
     [](TForm1& f) {
         // Each click writes the setup once, giving two pairs whose limit flag goes 1 and then 0.
         ClickOn(*f.CheckBox1);
         ClickOn(*f.CheckBox1);
     },
     Join({SetupPair(), SetupPair()}),
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.fLimitEnabled; }),
                   (std::vector<long long>{1, 0}));
         EXPECT_FALSE(f.Glimra1->UseTimeLimit());
     }},
    {"CaptureRateSteppedUp", [](TForm1& f) { ClickSpinButton(*f.SpinEdit1, true); }, SetupPair(),
     [](TForm1& f, const CapTrace& t) {
         // The setup holds the time per frame, not the rate: stepping from 15 to 16 gives 1000000
         // / 16 = 62500 microseconds.
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.dwRequestMicroSecPerFrame; }),
                   (std::vector<long long>{62500}));
         EXPECT_EQ(f.Glimra1->CaptureRate(), 16);
     }},
    {"PreviewRateSteppedFrom15To16",
     [](TForm1& f) { ClickSpinButton(*f.SpinEdit2, true); },
     {Line(WM_CAP_SET_PREVIEWRATE, 62)},
     [](TForm1& f, const CapTrace&) {
         // The preview message takes milliseconds per frame in whole numbers, so 1000 / 16 = 62.5
         // is sent as 62. The property still reads 16, so it is not worked out back from the
         // rounded interval.
         EXPECT_EQ(f.SpinEdit2->Value(), 16);
         EXPECT_EQ(f.Glimra1->PreviewRate(), 16);
     }},
    {"TimeLimitSteppedUp", [](TForm1& f) { ClickSpinButton(*f.SpinEdit3, true); }, SetupPair(),
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.wTimeLimit; }),
                   (std::vector<long long>{1}));
         // The edit starts at 0, so a single step up gives 1.
         EXPECT_EQ(f.Glimra1->TimeLimit(), 1);
     }},
    {"ClipboardGrab", [](TForm1& f) { ClickOn(*f.Button1); },
     Join({{Line(WM_CAP_GRAB_FRAME, 0), Line(WM_CAP_EDIT_COPY, 0)}, kPreviewOn})},
    {"DibGrab",
     [](TForm1& f) {
         // As with the capture file, the name is read at the click and setting it sends nothing.
         f.Edit1->Text("c:\\frame.dib");
         ClickOn(*f.Button8);
     },
     Join({{Line(WM_CAP_GRAB_FRAME, 0), Line(WM_CAP_FILE_SAVEDIB, 0)}, kPreviewOn}),
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(t.Of(WM_CAP_FILE_SAVEDIB)[0].text, "c:\\frame.dib");
         EXPECT_EQ(f.Glimra1->SaveFileDIB(), "c:\\frame.dib");
     }},
    // An empty capture-rate edit spells no number: its Value is MinValue, 1.
    {"CaptureRateCleared", [](TForm1& f) { ClearText(*f.SpinEdit1); }, SetupPair(),
     [](TForm1& f, const CapTrace& t) {
         // A rate of 1 makes 1000000 / 1 microseconds per frame.
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.dwRequestMicroSecPerFrame; }),
                   (std::vector<long long>{1000000}));
         EXPECT_EQ(f.Glimra1->CaptureRate(), 1);
     }},
    // An empty time-limit edit writes 0, which differs from the 1 stepped to first.
    {"TimeLimitCleared",
     [](TForm1& f) {
         ClickSpinButton(*f.SpinEdit3, true);
         ClearText(*f.SpinEdit3);
     },
     Join({SetupPair(), SetupPair()}),
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.wTimeLimit; }),
                   (std::vector<long long>{1, 0}));
         EXPECT_EQ(f.Glimra1->TimeLimit(), 0);
     }},
    // A typed 0 passes through the spin edit; the control refuses a rate below 1.
    {"ZeroTypedAsPreviewRate",
     [](TForm1& f) {
         // Clearing already lowers the rate to 1, which sends 1000 / 1 = 1000. The 0 typed next
         // leaves the rate at 1, so no second message follows.
         ClearText(*f.SpinEdit2);
         Type(*f.SpinEdit2, "0");
     },
     {Line(WM_CAP_SET_PREVIEWRATE, 1000)},
     [](TForm1& f, const CapTrace&) {
         EXPECT_EQ(f.SpinEdit2->Text(), "0");
         EXPECT_EQ(f.SpinEdit2->Value(), 0);
         EXPECT_EQ(f.Glimra1->PreviewRate(), 1);
     }},
    {"ZeroTypedAsCaptureRateThenCorrectedOnLeaving",
     [](TForm1& f) {
         ClearText(*f.SpinEdit1);
         Type(*f.SpinEdit1, "0");
         // Moving the focus away is what makes the spin edit correct its text.
         Focus(*f.Edit4);
         Settle();
     },
     Join({SetupPair(), SetupPair()}),
     [](TForm1& f, const CapTrace& t) {
         EXPECT_EQ(f.SpinEdit1->Text(), "1") << "corrected to MinValue";
         // The text changes three times, to empty, to 0 and to 1, but two writes follow, both
         // carrying the interval for a rate of 1.
         EXPECT_EQ(SetupField(t, [](const CAPTUREPARMS& s) { return s.dwRequestMicroSecPerFrame; }),
                   (std::vector<long long>{1000000, 1000000}));
         EXPECT_EQ(f.Glimra1->CaptureRate(), 1);
     }},
    {"NegativePreviewRateCorrectedToMinValueOnLeaving",
     [](TForm1& f) {
         ClickSpinButton(*f.SpinEdit2, true); // 16
         ClearText(*f.SpinEdit2);             // empty: 1
         Type(*f.SpinEdit2, "-5");            // "-": 1, "-5": refused
         Focus(*f.Edit1);                     // corrected to 1, as held
         Settle();
     },
     {Line(WM_CAP_SET_PREVIEWRATE, 62), Line(WM_CAP_SET_PREVIEWRATE, 1000)},
     [](TForm1& f, const CapTrace&) {
         // The step sends 1000 / 16 = 62 and the emptied edit 1000 / 1 = 1000. The rate stays at 1
         // through the remaining changes, so there is no third message.
         EXPECT_EQ(f.SpinEdit2->Text(), "1");
         EXPECT_EQ(f.Glimra1->PreviewRate(), 1);
     }},
};

void PrintTo(const HandlerCase& c, std::ostream* os) {
    *os << c.name;
}

class Handlers : public DemoTest, public ::testing::WithParamInterface<HandlerCase> {};

} // namespace

TEST_P(Handlers, SendTheirWritesInOrder) {
    LoadAndShow();
    // Loading sends messages of its own, which must not be counted as the action's.
    trace.Clear();
    GetParam().act(*Form1);
    // Lets everything the action set off be processed before the trace is compared.
    Settle();
    EXPECT_EQ(trace.Calls(), GetParam().sent);
    // An empty std::function tests as false, so rows without a check stop at the message list.
    if (GetParam().check) GetParam().check(*Form1, trace);
    // Dialogs opened by the driver are recorded apart from the application's modal windows, so a
    // driver dialog does not trip the check on modals.
    EXPECT_EQ(driverDialogs.size(), static_cast<std::size_t>(GetParam().driverDialogs));
    // The streamed text is evaluated when the check fails, and then the list has a first element
    // to name.
    EXPECT_TRUE(modals.empty()) << "unexpected window: " << modals.front().caption;
}

INSTANTIATE_TEST_SUITE_P(Demo, Handlers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The command values stay True once clicked, and every further click acts again.
TEST_F(DemoTest, ASecondClickActsAgain) {
    LoadAndShow();
    // The first click sets the command values to True, and its messages are then cleared. If
    // writing True over True were ignored, the second trace would be empty.
    ClickOn(*Form1->Button1);
    trace.Clear();
    ClickOn(*Form1->Button1);
    Settle();
    EXPECT_EQ(trace.Calls(),
              Join({{Line(WM_CAP_GRAB_FRAME, 0), Line(WM_CAP_EDIT_COPY, 0)}, kPreviewOn}));
    EXPECT_TRUE(Form1->Glimra1->GrabFrame());
    EXPECT_TRUE(Form1->Glimra1->EditCopy());
}

// The shutdown handler is published but bound to nothing; called, it takes the chain down.
TEST_F(DemoTest, FormDestroyTakesTheCaptureChainDown) {
    LoadAndShow();
    trace.Clear();
    // Kept beforehand, because the property reads 0 after the shutdown and the window could no
    // longer be asked about.
    HWND capture = static_cast<HWND>(Form1->Glimra1->CapWindowHandle());
    Form1->FormDestroy(Form1);
    // The preview is switched off while the driver is still connected; the window goes last, after
    // both messages have reached it.
    EXPECT_EQ(trace.Calls(), (std::vector<std::string>{Line(WM_CAP_SET_PREVIEW, 0),
                                                       Line(WM_CAP_DRIVER_DISCONNECT, 0)}));
    EXPECT_FALSE(IsWindow(capture));
    EXPECT_EQ(Form1->Glimra1->CapWindowHandle(), 0);
}
