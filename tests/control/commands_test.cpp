// The command properties: each True performs the action, False only records.
#include "support/glimra_fixture.h"

#include <functional>

namespace glimra::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the boolean command properties from one table: each row pairs a property's setter and
// getter with the message that writing True must send and the trace lines that follow it. The
// parameterized tests put every row through repeated True writes, False writes and a control with
// no driver connected. The CommandSteps tests then follow the side effects on elapsed time, image
// size and an unactivated control. The results are judged by the lines collected in trace_ and by
// reading the properties back, so tests clear the trace where earlier steps would mix in.
struct Command {
    const char* name;
    void (TGlimra::*write)(bool);
    bool (TGlimra::*read)() const;
    const char* message;
    Lines then; // what follows the message, connected, with the driver's 160 x 120
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}

const Lines StatusRead = {"cap1 WM_CAP_GET_STATUS 76 buffer"};

// Fills the first three fields of a row. P names both a setter and a getter, and the type of the
// field being initialized picks the overload, so write must come before read as in the struct.
#define CMD(P) #P, &TGlimra::P, &TGlimra::P
// The table is built on the first call and copies StatusRead into its rows, so StatusRead must be
// initialized by then.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {CMD(StartCapture), "WM_CAP_SEQUENCE", StatusRead},
        {CMD(SequenceNoFile), "WM_CAP_SEQUENCE_NOFILE", StatusRead},
        {CMD(CaptureStop), "WM_CAP_STOP", {}},
        {CMD(CaptureAbort), "WM_CAP_ABORT", {}},
        {CMD(GrabFrame), "WM_CAP_GRAB_FRAME", {}},
        {CMD(GrabFrameNoStop), "WM_CAP_GRAB_FRAME_NOSTOP", {}},
        {CMD(EditCopy), "WM_CAP_EDIT_COPY", {}},
        {CMD(SingleFrameOpen), "WM_CAP_SINGLE_FRAME_OPEN", {}},
        {CMD(SingleFrame), "WM_CAP_SINGLE_FRAME", {}},
        {CMD(SingleFrameClose), "WM_CAP_SINGLE_FRAME_CLOSE", {}},
        {CMD(VideoFormatDlg), "WM_CAP_DLG_VIDEOFORMAT", StatusRead},
        {CMD(VideoSourceDlg), "WM_CAP_DLG_VIDEOSOURCE", {}},
        {CMD(VideoDisplayDlg), "WM_CAP_DLG_VIDEODISPLAY", {}},
        {CMD(VideoCompressionDlg), "WM_CAP_DLG_VIDEOCOMPRESSION", {}},
    };
    return commands;
}
#undef CMD

class Commands_ : public GlimraFixture, public ::testing::WithParamInterface<Command> {
  protected:
    void SetUp() override {
        GlimraFixture::SetUp();
        // A driver dialog that opens is closed at once.
        answerer_ = std::make_unique<DialogAnswerer>();
    }
    void TearDown() override {
        // Teardown mirrors SetUp: the answerer goes while the fixture beneath it is still up.
        answerer_.reset();
        GlimraFixture::TearDown();
    }
    // Builds the trace that one True write must leave. StartCapture gives "cap1 WM_CAP_SEQUENCE 0
    // 0" and then the status read; CaptureStop, with an empty then, gives its message line alone.
    Lines Once(const Command& c) {
        Lines lines{std::string("cap1 ") + c.message + " 0 0"};
        lines.insert(lines.end(), c.then.begin(), c.then.end());
        return lines;
    }
    std::unique_ptr<DialogAnswerer> answerer_;
};
using CommandWrites = Commands_;

TEST_P(CommandWrites, TrueSendsEachTimeAndReadsTrueWhileTheMessageRuns) {
    const Command& c = GetParam();
    TGlimra* glimra = ConnectedGlimra();
    std::vector<bool> duringMessage;
    // The hook is also called when a message has returned, so the returned check keeps one entry
    // per send. Reading the property inside the message shows that the setter stores True before
    // it sends, not after.
    const int hook = AddMessageHook([&](const HookedMessage& m) {
        if (!m.returned && CapMessageName(m.msg) == std::string(c.message))
            duringMessage.push_back((glimra->*c.read)());
    });
    (glimra->*c.write)(true);
    (glimra->*c.write)(true);
    // The hook refers to locals of this test, so it must be gone before they are.
    RemoveMessageHook(hook);
    // The second write must repeat the whole sequence, although the property already reads True.
    Lines twice = Once(c);
    const Lines once = Once(c);
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_THAT(trace_.Lines(), ElementsAreArray(twice));
    EXPECT_EQ(duringMessage, (std::vector<bool>{true, true}));
    EXPECT_TRUE((glimra->*c.read)());
}

TEST_P(CommandWrites, FalseOnlyRecords) {
    const Command& c = GetParam();
    TGlimra* glimra = ConnectedGlimra();
    (glimra->*c.write)(false);
    EXPECT_FALSE((glimra->*c.read)());
    (glimra->*c.write)(true);
    // Drops the lines of the True write, so that the trace shows only the change from True back to
    // False.
    trace_.Clear();
    (glimra->*c.write)(false);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    EXPECT_FALSE((glimra->*c.read)());
}

// Only StartCapture is guarded by ConnectDriver; the others send to the capture window anyway.
TEST_P(CommandWrites, NotConnected) {
    const Command& c = GetParam();
    TGlimra* glimra = ActiveGlimra();
    (glimra->*c.write)(true);
    if (std::string(c.name) == "StartCapture") {
        EXPECT_THAT(trace_.Lines(), IsEmpty());
        EXPECT_FALSE((glimra->*c.read)());
    } else {
        // Only the first line is compared, which leaves open what follows the message. An empty
        // trace makes at() throw, and that fails the test.
        EXPECT_EQ(trace_.Lines().at(0), std::string("cap1 ") + c.message + " 0 0");
        EXPECT_TRUE((glimra->*c.read)());
    }
}

// The row name becomes the test's suffix, as in Every/CommandWrites.FalseOnlyRecords/GrabFrame, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Every, CommandWrites, ::testing::ValuesIn(Commands()),
                         [](const auto& info) { return std::string(info.param.name); });

class CommandSteps : public GlimraFixture {};

TEST_F(CommandSteps, CapturesTakeTheElapsedTimeTheStatusReports) {
    driver_->captureElapsedMs = 4321;
    TGlimra* glimra = ConnectedGlimra();
    glimra->StartCapture(true);
    EXPECT_EQ(glimra->CapTimeInMSec(), 4321);
    // A smaller value than 4321 shows that each capture replaces the elapsed time rather than
    // adding to it or keeping the maximum.
    driver_->captureElapsedMs = 99;
    glimra->SequenceNoFile(true);
    EXPECT_EQ(glimra->CapTimeInMSec(), 99);
    trace_.Clear();
    glimra->CapTimeInMSec(7);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    EXPECT_EQ(glimra->CapTimeInMSec(), 7);
}

TEST_F(CommandSteps, StartCaptureWhileNotConnectedIsIgnoredEntirely) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->StartCapture(true);
    const std::int32_t elapsed = glimra->CapTimeInMSec();
    glimra->ConnectDriver(false);
    trace_.Clear();
    // One more than the stored time, so a status read during the ignored writes would show up in
    // CapTimeInMSec.
    driver_->captureElapsedMs = elapsed + 1;
    glimra->StartCapture(true);
    glimra->StartCapture(false);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    // True is left from the capture made while connected: without a driver even the False write is
    // not recorded.
    EXPECT_TRUE(glimra->StartCapture());
    EXPECT_EQ(glimra->CapTimeInMSec(), elapsed);
}

// The format dialog changed the image size: the capture window and the control follow it,
// with no scale message of the command's own.
TEST_F(CommandSteps, VideoFormatDlgFitsToTheNewImageSize) {
    TGlimra* glimra = ConnectedGlimra();
    // Changes the driver's image size while the dialog message is still running, so the status
    // read after it already reports 320 x 240.
    const int hook = AddMessageHook([&](const HookedMessage& m) {
        if (!m.returned && m.msg == WM_CAP_DLG_VIDEOFORMAT) {
            driver_->imageWidth = 320;
            driver_->imageHeight = 240;
        }
    });
    glimra->Stretch(true);
    glimra->VideoFormatDlg(true);
    RemoveMessageHook(hook);
    // The client width is set before the height, so with Stretch on the capture window passes
    // through the new width with the old height, 320 x 120, before it reaches 320 x 240.
    const std::string between = "cap1 size 320x120";
    EXPECT_THAT(trace_.Lines(),
                ElementsAreArray(Lines{"cap1 WM_CAP_DLG_VIDEOFORMAT 0 0",
                                       "cap1 WM_CAP_GET_STATUS 76 buffer", "cap1 size 320x240",
                                       between, "cap1 WM_CAP_SET_SCALE 1 0", "cap1 size 320x240",
                                       "cap1 WM_CAP_SET_SCALE 1 0"}));
    EXPECT_EQ(glimra->ClientWidth(), 320);
    EXPECT_EQ(glimra->ClientHeight(), 240);
}

// Before any activation there is no status record: the message goes, nothing is read.
TEST_F(CommandSteps, StatusStepsBeforeAnyActivationReadNothing) {
    TGlimra* glimra = NewGlimra();
    // A value that no capture has produced, so that any status read into the control would be
    // noticed.
    glimra->CapTimeInMSec(5);
    const int width = glimra->Width();
    trace_.Clear();
    glimra->SequenceNoFile(true);
    glimra->VideoFormatDlg(true);
    EXPECT_THAT(trace_.Lines(), ElementsAreArray(Lines{"null WM_CAP_SEQUENCE_NOFILE 0 0",
                                                       "null WM_CAP_DLG_VIDEOFORMAT 0 0"}));
    EXPECT_EQ(glimra->CapTimeInMSec(), 5);
    EXPECT_EQ(glimra->Width(), width);
    EXPECT_TRUE(glimra->SequenceNoFile());
    EXPECT_TRUE(glimra->VideoFormatDlg());
}

} // namespace
} // namespace glimra::test
