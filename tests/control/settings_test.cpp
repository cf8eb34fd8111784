// The settings: dropped while not connected, written through when connected.
#include "support/glimra_fixture.h"

#include <functional>

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One sequence-setup setting: how it is written, read, and where it lands in the record.
struct SetupSetting {
    // More than a label for failures: two tests compare it with "CaptureRate" and "TimeLimit" to
    // pick a different expectation, so renaming an entry changes what they check.
    const char* name;
    std::function<void(TGlimra&)> write;
    std::function<std::string(TGlimra&)> read;
    std::string readAfter;                   // the value read after a connected write
    std::function<void(SetupBuf&)> expected; // the change to the record
};

// Num and Bool turn values into text so that settings of different types can share one table and
// one comparison.
std::string Num(std::int64_t v) {
    return std::to_string(v);
}
std::string Bool(bool v) {
    return v ? "True" : "False";
}

// Shared by the connected, unconnected and repeated-write tests; a setting added here is put
// through all three. Each entry changes a single field of the record, for example CaptureRate 30
// sets the period to 33333 microseconds.
const std::vector<SetupSetting>& SetupSettings() {
    static const std::vector<SetupSetting> settings = {
        {"CaptureRate", [](TGlimra& g) { g.CaptureRate(30); },
         [](TGlimra& g) { return Num(g.CaptureRate()); }, "30",
         [](SetupBuf& s) { s.dwRequestMicroSecPerFrame = 33333; }},
        {"Yield", [](TGlimra& g) { g.Yield(true); }, [](TGlimra& g) { return Bool(g.Yield()); },
         "True", [](SetupBuf& s) { s.fYield = 1; }},
        {"CaptureAudio", [](TGlimra& g) { g.CaptureAudio(true); },
         [](TGlimra& g) { return Bool(g.CaptureAudio()); }, "True",
         [](SetupBuf& s) { s.fCaptureAudio = 1; }},
        {"HitOkToCaptureDlg", [](TGlimra& g) { g.HitOkToCaptureDlg(true); },
         [](TGlimra& g) { return Bool(g.HitOkToCaptureDlg()); }, "True",
         [](SetupBuf& s) { s.fMakeUserHitOKToCapture = 1; }},
        {"UseTimeLimit", [](TGlimra& g) { g.UseTimeLimit(true); },
         [](TGlimra& g) { return Bool(g.UseTimeLimit()); }, "True",
         [](SetupBuf& s) { s.fLimitEnabled = 1; }},
        {"TimeLimit", [](TGlimra& g) { g.TimeLimit(7); },
         [](TGlimra& g) { return Num(g.TimeLimit()); }, "7", [](SetupBuf& s) { s.wTimeLimit = 7; }},
    };
    return settings;
}

class Settings : public GlimraFixture {
  protected:
    SetupBuf SetupNow() {
        SetupBuf setup{};
        SendMessageA(CapWnd, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                     reinterpret_cast<LPARAM>(&setup));
        // Removes the helper's own query, so that a test sees only the messages sent by the
        // control.
        trace_.Clear();
        return setup;
    }
};

TEST_F(Settings, SetupSettingsConnectedReadModifyWriteTheSetup) {
    for (const SetupSetting& s : SetupSettings()) {
        SCOPED_TRACE(s.name);
        TGlimra* glimra = ConnectedGlimra();
        // The expected record starts from what the window holds now and gets one change. Comparing
        // the whole record then also proves that the write kept the other fields.
        SetupBuf expected = SetupNow();
        s.expected(expected);
        s.write(*glimra);
        const std::string cap = trace_.Label(CapWnd);
        EXPECT_THAT(trace_.Lines(),
                    ElementsAre(cap + " WM_CAP_GET_SEQUENCE_SETUP 88 buffer",
                                cap + " WM_CAP_SET_SEQUENCE_SETUP 88 " + DescribeSetup(&expected)));
        EXPECT_EQ(s.read(*glimra), s.readAfter);
        // Asks the window again, to show that the record was stored and not merely sent.
        EXPECT_EQ(DescribeSetup(&expected), SetupOf(CapWnd));
        Destroy(glimra);
    }
}

TEST_F(Settings, SetupAndAudioSettingsNotConnectedAreDropped) {
    for (const SetupSetting& s : SetupSettings()) {
        SCOPED_TRACE(s.name);
        TGlimra* glimra = ActiveGlimra();
        // Must be read before the write, since for most settings the test expects this same value
        // afterwards.
        const std::string before = s.read(*glimra);
        s.write(*glimra);
        EXPECT_THAT(trace_.Lines(), IsEmpty());
        // CaptureRate alone changes: to 15, whatever was written.
        EXPECT_EQ(s.read(*glimra), std::string(s.name) == "CaptureRate" ? "15" : before);
        Destroy(glimra);
    }
    TGlimra* glimra = ActiveGlimra();
    glimra->AudioBits(16);
    glimra->AudioChannels(2);
    glimra->AudioRate(44100);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    // Without a connection no audio format has been read from the driver, so the three values stay
    // at 0.
    EXPECT_EQ(glimra->AudioBits(), 0);
    EXPECT_EQ(glimra->AudioChannels(), 0);
    EXPECT_EQ(glimra->AudioRate(), 0);
}

TEST_F(Settings, SameValueTwiceSendsTwoPairsExceptTimeLimit) {
    for (const SetupSetting& s : SetupSettings()) {
        SCOPED_TRACE(s.name);
        TGlimra* glimra = ConnectedGlimra();
        s.write(*glimra);
        s.write(*glimra);
        // TimeLimit skips a write that does not change its value; the others send their get and
        // set pair again.
        const std::size_t pairs = std::string(s.name) == "TimeLimit" ? 1 : 2;
        EXPECT_EQ(trace_.Lines().size(), 2 * pairs);
        Destroy(glimra);
    }
}

// Where the value changes relative to the two messages, as read while each is handled.
struct ValueOrderCase {
    const char* name;
    std::function<void(TGlimra&, bool)> write;
    std::function<bool(TGlimra&)> read;
    bool value;
    // The value the property shows while the get message is being handled; atSet is the same for
    // the set message. Together they place the change before, between or after the two.
    bool atGet;
    bool atSet;
};

void PrintTo(const ValueOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class SetupValueOrder : public Settings, public ::testing::WithParamInterface<ValueOrderCase> {};

TEST_P(SetupValueOrder, ValueChangesWhereItShould) {
    const ValueOrderCase& c = GetParam();
    TGlimra* glimra = ConnectedGlimra();
    // Starts from the opposite value, so that the write under test is a real change and old and
    // new can be told apart.
    c.write(*glimra, !c.value);
    std::vector<std::pair<UINT, bool>> seen;
    const int hook = AddMessageHook([&](const HookedMessage& m) {
        // Looks only at the call made before the window handles the message, which gives one entry
        // for each of the two messages.
        if (!m.returned &&
            (m.msg == WM_CAP_GET_SEQUENCE_SETUP || m.msg == WM_CAP_SET_SEQUENCE_SETUP))
            seen.emplace_back(m.msg, c.read(*glimra));
    });
    c.write(*glimra, c.value);
    RemoveMessageHook(hook);
    EXPECT_THAT(seen, ElementsAre(std::pair{WM_CAP_GET_SEQUENCE_SETUP, c.atGet},
                                  std::pair{WM_CAP_SET_SEQUENCE_SETUP, c.atSet}));
    EXPECT_EQ(c.read(*glimra), c.value);
}

// Expands to two initializers, the write and read members of ValueOrderCase, for one property
// name.
#define FLAG(P) [](TGlimra& g, bool v) { g.P(v); }, [](TGlimra& g) { return g.P(); }
// Yield still shows the old value during both messages. CaptureAudio depends on the direction:
// true is visible from the get on, while false shows true at the get and false at the set.
INSTANTIATE_TEST_SUITE_P(
    Flags, SetupValueOrder,
    ::testing::Values(ValueOrderCase{"YieldAfterPut", FLAG(Yield), true, false, false},
                      ValueOrderCase{"HitOkFirst", FLAG(HitOkToCaptureDlg), true, true, true},
                      ValueOrderCase{"UseTimeLimitFirst", FLAG(UseTimeLimit), true, true, true},
                      ValueOrderCase{"CaptureAudioTrueFirst", FLAG(CaptureAudio), true, true, true},
                      ValueOrderCase{"CaptureAudioFalseBetween", FLAG(CaptureAudio), false, true,
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });
#undef FLAG

TEST_F(Settings, CaptureRateTakesTheNewRateBetweenGetAndPut) {
    TGlimra* glimra = ConnectedGlimra();
    std::vector<std::int32_t> seen;
    const int hook = AddMessageHook([&](const HookedMessage& m) {
        // No filter on the message here, so the two values expected below also prove that nothing
        // but the get and the set was sent.
        if (!m.returned) seen.push_back(glimra->CaptureRate());
    });
    glimra->CaptureRate(128);
    RemoveMessageHook(hook);
    EXPECT_THAT(seen, ElementsAre(15, 128));
    // 1000000 / 128 = 7812.5, a tie that goes to the even 7812. The space after the digits keeps a
    // longer number from matching.
    EXPECT_NE(SetupOf(CapWnd).find("usec=7812 "), std::string::npos);
}

// A rate below 1 has no period: the write is refused and nothing changes.
TEST_F(Settings, RatesBelowOneAreRefused) {
    for (std::int32_t rate : {0, -1, -30}) {
        SCOPED_TRACE(rate);
        TGlimra* glimra = ConnectedGlimra();
        // Valid rates other than the starting 15 are stored first, so that a refused write which
        // reset the value would be noticed.
        glimra->CaptureRate(25);
        glimra->PreviewRate(20);
        // The emptiness check below counts on a clear trace after this read, because the two
        // accepted writes above sent messages.
        const std::string setup = SetupOf(CapWnd);
        glimra->CaptureRate(rate);
        glimra->PreviewRate(rate);
        EXPECT_THAT(trace_.Lines(), IsEmpty());
        EXPECT_EQ(glimra->CaptureRate(), 25);
        EXPECT_EQ(glimra->PreviewRate(), 20);
        EXPECT_EQ(SetupOf(CapWnd), setup);
        glimra->ConnectDriver(false);
        trace_.Clear();
        glimra->CaptureRate(rate);
        // While disconnected an accepted rate would turn the value into 15; a refused one has to
        // leave 25 in place, so the range check comes first.
        EXPECT_EQ(glimra->CaptureRate(), 25);
        Destroy(glimra);
    }
}

TEST_F(Settings, PreviewRateSendsItsPeriodOnlyForANewValue) {
    TGlimra* glimra = ConnectedGlimra();
    // 15 is the rate a new control starts with, so writing it sends nothing. In the table below it
    // follows 1 and is a new value again.
    glimra->PreviewRate(15);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    Lines expected;
    for (auto [rate, ms] : std::vector<std::pair<int, int>>{{1, 1000},
                                                            {15, 67},
                                                            {16, 62},
                                                            {25, 40},
                                                            {30, 33},
                                                            {80, 12},
                                                            {99, 10},
                                                            {128, 8},
                                                            {2000, 0}}) {
        glimra->PreviewRate(rate);
        // The repeated write adds no line to the expected trace, which holds one message for each
        // rate.
        glimra->PreviewRate(rate);
        expected.push_back("cap1 WM_CAP_SET_PREVIEWRATE " + std::to_string(ms) + " 0");
        EXPECT_EQ(glimra->PreviewRate(), rate);
    }
    EXPECT_THAT(trace_.Lines(), ElementsAreArray(expected));
}

TEST_F(Settings, CaptureRateSendsItsPeriodInMicroseconds) {
    TGlimra* glimra = ConnectedGlimra();
    for (auto [rate, us] : std::vector<std::pair<int, int>>{{1, 1000000},
                                                            {15, 66667},
                                                            {16, 62500},
                                                            {25, 40000},
                                                            {30, 33333},
                                                            {80, 12500},
                                                            {128, 7812}}) {
        SCOPED_TRACE(rate);
        glimra->CaptureRate(rate);
        // Compares the opening of the record text: 6 characters for "{usec=", then the digits,
        // then a space. For 66667 that makes 6 + 5 + 1 = 12, and the space rules out a longer
        // number.
        EXPECT_EQ(SetupOf(CapWnd).substr(0, 6 + std::to_string(us).size() + 1),
                  "{usec=" + std::to_string(us) + " ");
    }
}

TEST_F(Settings, DirectSettingsSendWithoutAnyGuard) {
    // The control is never activated, so there is no capture window and the messages go to a null
    // handle, yet they are still sent.
    TGlimra* glimra = NewGlimra();
    trace_.Clear();
    glimra->AllocateFileBytes(4096);
    glimra->AllocateFileBytes(4096);
    glimra->PreviewRate(16);
    glimra->PreviewRate(16);
    glimra->PalNumFrames(9);
    glimra->PalNumColors(128);
    glimra->PalAutoCreate(true);
    glimra->PalAutoCreate(true);
    glimra->PalAutoCreate(false);
    // Nine writes give four messages. Repeated values of AllocateFileBytes and PreviewRate are
    // sent once, the two palette numbers are only stored, each true for PalAutoCreate sends, and
    // false changes just the property.
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("null WM_CAP_FILE_ALLOCATE 0 4096", "null WM_CAP_SET_PREVIEWRATE 62 0",
                            "null WM_CAP_PAL_AUTOCREATE 9 128",
                            "null WM_CAP_PAL_AUTOCREATE 9 128"));
    EXPECT_EQ(glimra->AllocateFileBytes(), 4096);
    EXPECT_FALSE(glimra->PalAutoCreate());
}

TEST_F(Settings, PaletteUsesTheValuesCurrentAtEachCreation) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->PalAutoCreate(true);
    glimra->PalNumColors(16);
    // The creation used 5 and 256, the values in force at that moment; the later change to 16
    // colours sent nothing by itself.
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap1 WM_CAP_PAL_AUTOCREATE 5 256"));
    // Writing true again is how a changed palette number gets to the window.
    glimra->PalAutoCreate(true);
    EXPECT_EQ(trace_.Lines().back(), "cap1 WM_CAP_PAL_AUTOCREATE 5 16");
    EXPECT_TRUE(glimra->PalAutoCreate());
}

struct AudioCase {
    const char* name;
    // The inner braces hold tag, channels, rate, average bytes per second and block alignment; the
    // last number is the bits per sample.
    PCMWAVEFORMAT driver; // what the driver reports at connection
    WORD bits;            // then written to AudioBits
    std::string composed; // the record sent
};

void PrintTo(const AudioCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioFormat : public GlimraFixture, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(AudioFormat, ComposesSendsAndReadsBack) {
    const AudioCase& c = GetParam();
    // Has to be set before connecting, because the control takes its starting format from the
    // driver then.
    driver_->audio = c.driver;
    TGlimra* glimra = ConnectedGlimra();
    glimra->AudioBits(c.bits);
    // One property is written, but the whole format is composed from the values held and sent, and
    // then read back so that the properties show what the driver kept.
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap1 WM_CAP_SET_AUDIOFORMAT 16 " + c.composed,
                                            "cap1 WM_CAP_GET_AUDIOFORMAT 16 buffer"));
    EXPECT_EQ(glimra->AudioBits(), c.bits);
    EXPECT_EQ(glimra->AudioChannels(), c.driver.wf.nChannels);
    EXPECT_EQ(glimra->AudioRate(), static_cast<std::int32_t>(c.driver.wf.nSamplesPerSec));
}

// Alignment is channels times bits divided by 8 without remainder, and the average is rate times
// alignment. Stereo 12 gives 2 * 12 / 8 = 3 and 8000 * 3 = 24000, so the multiplication comes
// first; mono 12 gives 1, and mono 4 gives 0 for both. Most inputs report 0 for these two fields,
// which shows that they are computed and not copied.
INSTANTIATE_TEST_SUITE_P(
    Compositions, AudioFormat,
    ::testing::Values(AudioCase{"Mono8",
                                {{1, 1, 11025, 0, 0}, 16},
                                8,
                                "{tag=1 ch=1 rate=11025 avg=11025 align=1 bits=8}"},
                      AudioCase{"Stereo16",
                                {{1, 2, 22050, 0, 0}, 8},
                                16,
                                "{tag=1 ch=2 rate=22050 avg=88200 align=4 bits=16}"},
                      AudioCase{"Mono12DropsTheRemainder",
                                {{1, 1, 8000, 0, 0}, 8},
                                12,
                                "{tag=1 ch=1 rate=8000 avg=8000 align=1 bits=12}"},
                      AudioCase{"Stereo12",
                                {{1, 2, 8000, 0, 0}, 8},
                                12,
                                "{tag=1 ch=2 rate=8000 avg=24000 align=3 bits=12}"},
                      AudioCase{"Mono4GivesZero",
                                {{1, 1, 8000, 0, 0}, 8},
                                4,
                                "{tag=1 ch=1 rate=8000 avg=0 align=0 bits=4}"},
                      // wFormatTag keeps what the driver reported.
                      AudioCase{"TagKept",
                                {{3, 1, 8000, 0, 0}, 8},
                                8,
                                "{tag=3 ch=1 rate=8000 avg=8000 align=1 bits=8}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, SameAudioValueIsComposedAndSentAgain) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->AudioBits(glimra->AudioBits());
    glimra->AudioChannels(glimra->AudioChannels());
    glimra->AudioRate(glimra->AudioRate());
    // Three writes of unchanged values, each sending a set and a get: the audio properties do not
    // compare with the old value.
    EXPECT_EQ(trace_.Lines().size(), 6u);
}

TEST_F(Settings, DriverKeepingItsFormatShowsThatFormatAgain) {
    driver_->audio = {{1, 1, 22050, 22050, 1}, 8};
    // The driver now keeps its own format whatever is sent, which makes the read-back visible.
    driver_->acceptsAudioFormat = false;
    TGlimra* glimra = ConnectedGlimra();
    glimra->AudioBits(16);
    glimra->AudioChannels(2);
    glimra->AudioRate(44100);
    EXPECT_EQ(trace_.Lines().size(), 6u);
    // All three properties fall back to the driver's format, since every write ends by reading it.
    // A refused value therefore does not linger into the format composed by the next write.
    EXPECT_EQ(glimra->AudioBits(), 8);
    EXPECT_EQ(glimra->AudioChannels(), 1);
    EXPECT_EQ(glimra->AudioRate(), 22050);
}

} // namespace
} // namespace glimra::test
