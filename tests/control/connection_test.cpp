// Connecting and disconnecting the driver; the preview and overlay switches in every state.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Checks what connecting and disconnecting a driver leaves in the trace, in the control's
// properties and in the shared globals, then runs the preview and overlay switches through tables
// of cases. The fixture gives the driver a name, an image size and an audio format before any
// control connects, because connecting is what reads them. Tests start from a control that is new,
// active with a capture window, or connected, and compare whole message sequences, so the order of
// the steps is part of what is checked.
class Connection : public GlimraFixture {
  protected:
    void SetUp() override {
        GlimraFixture::SetUp();
        driver_->name = "Bench camera";
        driver_->imageWidth = 320;
        driver_->imageHeight = 240;
        // The PCM fields must agree with each other: 2 channels of 16 bits make a block of 4
        // bytes, and 44100 blocks a second make 176400 bytes.
        driver_->audio = {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4}, 16};
    }
};

TEST_F(Connection, WithoutStretchConnectsReadsFitsAndPreviews) {
    TGlimra* glimra = ActiveGlimra();
    glimra->ConnectDriver(true);
    // ElementsAre fixes both order and count. The driver's data is read before the window is
    // sized, and preview starts last. The height change runs inside the handling of the width
    // change, which is why two status reads stand together ahead of the two scale messages.
    // Stretch is off, so the scale messages carry 0.
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("cap1 WM_CAP_DRIVER_CONNECT 0 0", "cap1 WM_CAP_GET_STATUS 76 buffer",
                            "cap1 WM_CAP_DRIVER_GET_NAME 80 buffer",
                            "cap1 WM_CAP_GET_AUDIOFORMAT 16 buffer", "cap1 size 320x240",
                            // client width, then the nested client height
                            "cap1 WM_CAP_GET_STATUS 76 buffer", "cap1 WM_CAP_GET_STATUS 76 buffer",
                            "cap1 WM_CAP_SET_SCALE 0 0", "cap1 WM_CAP_SET_SCALE 0 0",
                            "cap1 WM_CAP_SET_PREVIEW 1 0", "cap1 WM_CAP_SET_PREVIEWRATE 15 0"));
    EXPECT_TRUE(glimra->ConnectDriver());
    // Nothing here wrote EnablePreview: connecting turned it on.
    EXPECT_TRUE(glimra->EnablePreview());
    EXPECT_EQ(glimra->Drivername(), "Bench camera");
    EXPECT_EQ(glimra->AudioBits(), 16);
    EXPECT_EQ(glimra->AudioChannels(), 2);
    EXPECT_EQ(glimra->AudioRate(), 44100);
    EXPECT_EQ(glimra->ClientWidth(), 320);
    EXPECT_EQ(glimra->ClientHeight(), 240);
    EXPECT_EQ(glimra->PreviewRate(), 15);
    RECT cap{};
    // CapWnd is a global holding the capture window's handle. The window must sit at the origin
    // and have exactly the driver's image size.
    GetWindowRect(CapWnd, &cap);
    EXPECT_EQ(cap.left, 0);
    EXPECT_EQ(cap.top, 0);
    EXPECT_EQ(cap.right, 320);
    EXPECT_EQ(cap.bottom, 240);
    EXPECT_NE(CurrentAudio, nullptr);
}

TEST_F(Connection, WithStretchTheCaptureWindowFollowsEachClientChange) {
    TGlimra* glimra = ActiveGlimra();
    glimra->Stretch(true);
    // Taken before connecting, because the connection changes the client height and the
    // intermediate size needs the old one.
    const int heightBefore = glimra->ClientHeight();
    glimra->ConnectDriver(true);
    // The width is applied first, so the capture window is briefly 320 wide at the old height.
    // Unlike the run without Stretch, each client change here resizes the capture window and sends
    // scale 1, with no further status read.
    const std::string between = "cap1 size 320x" + std::to_string(heightBefore);
    EXPECT_THAT(trace_.Lines(),
                ElementsAreArray(Lines{
                    "cap1 WM_CAP_DRIVER_CONNECT 0 0", "cap1 WM_CAP_GET_STATUS 76 buffer",
                    "cap1 WM_CAP_DRIVER_GET_NAME 80 buffer",
                    "cap1 WM_CAP_GET_AUDIOFORMAT 16 buffer", "cap1 size 320x240", between,
                    "cap1 WM_CAP_SET_SCALE 1 0", "cap1 size 320x240", "cap1 WM_CAP_SET_SCALE 1 0",
                    "cap1 WM_CAP_SET_PREVIEW 1 0", "cap1 WM_CAP_SET_PREVIEWRATE 15 0"}));
    EXPECT_EQ(glimra->ClientWidth(), 320);
    EXPECT_EQ(glimra->ClientHeight(), 240);
}

TEST_F(Connection, DriverNameLongerThanTheBufferIsCutAtItsEnd) {
    // The name is read into a buffer of 80, so 79 characters and the terminator fit and the other
    // 41 of the 120 are cut.
    driver_->name = std::string(120, 'n');
    TGlimra* glimra = ActiveGlimra();
    glimra->ConnectDriver(true);
    EXPECT_EQ(glimra->Drivername(), std::string(79, 'n'));
    EXPECT_EQ(CurrentText, nullptr);
}

TEST_F(Connection, ConnectingAgainRunsTheWholeConnectionWithTheDriversNewValues) {
    TGlimra* glimra = ConnectedGlimra();
    driver_->name = "Second";
    // Differs from the fixture's format in channels, rate and bits, so values kept from the first
    // connection would be noticed. One channel of 8 bits is a block of 1 byte, hence 8000 bytes a
    // second.
    driver_->audio = {{WAVE_FORMAT_PCM, 1, 8000, 8000, 1}, 8};
    glimra->ConnectDriver(true);
    // There was no disconnect in between, yet the sequence starts with the connect message and
    // runs through to the preview rate. Only the two ends are compared; the properties below show
    // that the reads between them took place.
    EXPECT_EQ(trace_.Lines().front(), "cap1 WM_CAP_DRIVER_CONNECT 0 0");
    EXPECT_EQ(trace_.Lines().back(), "cap1 WM_CAP_SET_PREVIEWRATE 15 0");
    EXPECT_EQ(glimra->Drivername(), "Second");
    EXPECT_EQ(glimra->AudioRate(), 8000);
    EXPECT_EQ(glimra->AudioChannels(), 1);
    EXPECT_EQ(glimra->AudioBits(), 8);
}

TEST_F(Connection, TrueWhileInactiveIsTakenAsFalse) {
    TGlimra* glimra = NewGlimra();
    // Construction itself sends a message, which must not count here.
    trace_.Clear();
    glimra->ConnectDriver(true);
    // Without activation the write takes the path of False: a disconnect goes to the null window
    // and no driver data is read.
    EXPECT_THAT(trace_.Lines(), ElementsAre("null WM_CAP_DRIVER_DISCONNECT 0 0"));
    EXPECT_FALSE(glimra->ConnectDriver());
    EXPECT_EQ(glimra->Drivername(), "");
}

TEST_F(Connection, FalseDisconnectsAndLeavesThePreviewValue) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->ConnectDriver(false);
    // Disconnecting sends this one message and no preview message, so EnablePreview still reads
    // True and CurrentAudio stays set.
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap1 WM_CAP_DRIVER_DISCONNECT 0 0"));
    EXPECT_FALSE(glimra->ConnectDriver());
    EXPECT_TRUE(glimra->EnablePreview());
    EXPECT_NE(CurrentAudio, nullptr);
}

// The steps a control goes through: no capture window yet, a capture window without a driver, and
// a driver connected.
enum class State { Inactive, Active, Connected };

// One write to a switch and its outcome. The value read back can differ from the one written:
// ActiveTrue writes true and expects false. Only the overlay test uses overlayInUse; the preview
// rows leave it false.
struct SwitchCase {
    const char* name;
    State state;
    bool overlayInUse;
    bool before; // the value written first, with the trace cleared after it
    bool write;
    Lines expected;
    bool after;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class Switches : public Connection, public ::testing::WithParamInterface<SwitchCase> {
  protected:
    // Brings a control to the wanted state through the fixture's helpers. A new control's trace is
    // cleared here because construction sends a message.
    TGlimra* InState(State state) {
        if (state == State::Connected) return ConnectedGlimra();
        if (state == State::Active) return ActiveGlimra();
        TGlimra* glimra = NewGlimra();
        trace_.Clear();
        return glimra;
    }
};

// Each switch has a class of its own, so that its table is instantiated for its own test only.
class PreviewSwitch : public Switches {};
class OverlaySwitch : public Switches {};

TEST_P(PreviewSwitch, SendsAndRecords) {
    const SwitchCase& c = GetParam();
    TGlimra* glimra = InState(c.state);
    // Connecting has already turned preview on, so a row that starts from False needs this write
    // to turn it off.
    glimra->EnablePreview(c.before);
    trace_.Clear();
    glimra->EnablePreview(c.write);
    EXPECT_THAT(trace_.Lines(), ElementsAreArray(c.expected));
    EXPECT_EQ(glimra->EnablePreview(), c.after);
}

// Preview sends in every state, but True counts only with a driver: otherwise the message carries
// 0, no rate follows and the property reads False. ConnectedTrueAgain shows that writing the
// current value still sends both messages.
INSTANTIATE_TEST_SUITE_P(EveryState, PreviewSwitch,
                         ::testing::Values(SwitchCase{"InactiveTrue",
                                                      State::Inactive,
                                                      false,
                                                      false,
                                                      true,
                                                      {"null WM_CAP_SET_PREVIEW 0 0"},
                                                      false},
                                           SwitchCase{"InactiveFalse",
                                                      State::Inactive,
                                                      false,
                                                      false,
                                                      false,
                                                      {"null WM_CAP_SET_PREVIEW 0 0"},
                                                      false},
                                           SwitchCase{"ActiveTrue",
                                                      State::Active,
                                                      false,
                                                      false,
                                                      true,
                                                      {"cap1 WM_CAP_SET_PREVIEW 0 0"},
                                                      false},
                                           SwitchCase{"ConnectedTrue",
                                                      State::Connected,
                                                      false,
                                                      false,
                                                      true,
                                                      {"cap1 WM_CAP_SET_PREVIEW 1 0",
                                                       "cap1 WM_CAP_SET_PREVIEWRATE 15 0"},
                                                      true},
                                           SwitchCase{"ConnectedTrueAgain",
                                                      State::Connected,
                                                      false,
                                                      true,
                                                      true,
                                                      {"cap1 WM_CAP_SET_PREVIEW 1 0",
                                                       "cap1 WM_CAP_SET_PREVIEWRATE 15 0"},
                                                      true},
                                           SwitchCase{"ConnectedFalse",
                                                      State::Connected,
                                                      false,
                                                      true,
                                                      false,
                                                      {"cap1 WM_CAP_SET_PREVIEW 0 0"},
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OverlaySwitch, SendsAndRecords) {
    const SwitchCase& c = GetParam();
    // Set before the control reaches its state, so that any status read from then on reports it.
    driver_->overlayInUse = c.overlayInUse;
    TGlimra* glimra = InState(c.state);
    glimra->EnableOverLay(c.before);
    trace_.Clear();
    glimra->EnableOverLay(c.write);
    EXPECT_THAT(trace_.Lines(), ElementsAreArray(c.expected));
    EXPECT_EQ(glimra->EnableOverLay(), c.after);
}

// Overlay sends only for True on a connected control. It reads the status first and passes on what
// the driver reports: with overlay not in use, the message carries 0 and the property stays False
// even though True was written.
INSTANTIATE_TEST_SUITE_P(
    EveryState, OverlaySwitch,
    ::testing::Values(
        SwitchCase{"InactiveTrue", State::Inactive, true, false, true, {}, false},
        SwitchCase{"ActiveTrue", State::Active, true, false, true, {}, false},
        SwitchCase{"ConnectedFalse", State::Connected, true, false, false, {}, false},
        SwitchCase{"ConnectedTrueNotInUse",
                   State::Connected,
                   false,
                   false,
                   true,
                   {"cap1 WM_CAP_GET_STATUS 76 buffer", "cap1 WM_CAP_SET_OVERLAY 0 0"},
                   false},
        SwitchCase{"ConnectedTrueInUse",
                   State::Connected,
                   true,
                   false,
                   true,
                   {"cap1 WM_CAP_GET_STATUS 76 buffer", "cap1 WM_CAP_SET_OVERLAY 1 0"},
                   true},
        // False neither sends nor changes the value, also when it was True.
        SwitchCase{"ConnectedFalseAfterTrue", State::Connected, true, true, false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glimra::test
