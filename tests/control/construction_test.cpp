// Construction: the values after construction, the one message it sends, the window style and
// the published table.
#include "support/glimra_fixture.h"

#include "vcl/loader.h"

#include <map>

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks a freshly built control against the full list of its published properties, then the
// message that construction sends, the window style and the loading of stored forms. Spelled turns
// a value read through the property table into the text used in the expected list: integers in
// decimal, strings in single quotes, other kinds by their own text, such as False. One comparison
// can then cover names, order and values. The stored form tests register the class first and load
// form text into form_, then look the control up by name.
std::string Spelled(const StoredValue& v) {
    switch (v.kind) {
    case StoredValue::Kind::Integer:
        return std::to_string(v.integer);
    case StoredValue::Kind::String:
        return "'" + v.text + "'";
    default:
        return v.text;
    }
}

// Pairs of property name and spelled value in publishing order, with "event" for entries that have
// no reader. The order matters beyond this test, because a stored form's values take effect one
// after another; a property added to the control needs its row at the same position here.
const std::vector<std::pair<std::string, std::string>>& PublishedAfterConstruction() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"Name", "''"},
        {"Tag", "0"},
        {"Left", "0"},
        {"Top", "0"},
        {"Width", "160"},
        {"Height", "120"},
        {"Cursor", "0"},
        {"Hint", "''"},
        {"HelpContext", "0"},
        {"Stretch", "False"},
        {"Messages", "False"},
        {"About", "False"},
        {"AudioBits", "0"},
        {"AudioChannels", "0"},
        {"AudioRate", "0"},
        {"Drivername", "''"},
        {"PalAutoCreate", "False"},
        {"PalNumFrames", "5"},
        {"PalNumColors", "256"},
        {"CapTimeInMSec", "0"},
        {"CapWindowHandle", "0"},
        {"CaptureRate", "15"},
        {"ActivateWindow", "False"},
        {"Yield", "False"},
        {"ConnectDriver", "False"},
        {"EnableOverLay", "False"},
        {"EnablePreview", "False"},
        {"VideoSourceDlg", "False"},
        {"VideoFormatDlg", "False"},
        {"VideoDisplayDlg", "False"},
        {"VideoCompressionDlg", "False"},
        {"PreviewRate", "15"},
        {"HitOkToCaptureDlg", "False"},
        {"StartCapture", "False"},
        {"SetDefaultFileName", "'C:\\Capture.avi'"},
        {"CaptureAbort", "False"},
        {"CaptureStop", "False"},
        {"AllocateFileBytes", "0"},
        {"SaveFileAs", "''"},
        {"GrabFrame", "False"},
        {"GrabFrameNoStop", "False"},
        {"SequenceNoFile", "False"},
        {"EditCopy", "False"},
        {"SaveFileDIB", "''"},
        {"SingleFrame", "False"},
        {"SingleFrameOpen", "False"},
        {"SingleFrameClose", "False"},
        {"UseTimeLimit", "False"},
        {"TimeLimit", "0"},
        {"CaptureAudio", "False"},
        {"OnClick", "event"},
        {"OnDblClick", "event"},
        {"Enabled", "True"},
        {"Caption", "''"},
    };
    return table;
}

class Construction : public GlimraFixture {};

TEST_F(Construction, PublishesTheTableInOrderWithTheValuesAfterConstruction) {
    RegisterGlimra();
    RegisterGlimra(); // a second registration changes nothing
    const ClassInfo* info = FindClass("TGlimra");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, "TCustomControl");
    TGlimra* glimra = NewGlimra();
    std::vector<std::pair<std::string, std::string>> published;
    // Reads each value through the table's own reader, as code that knows the control only by its
    // ClassInfo would. PreviewRate, for instance, becomes the pair "PreviewRate" and "15".
    for (const PropertyInfo& property : info->properties)
        published.emplace_back(property.name,
                               property.read ? Spelled(property.read(*glimra)) : "event");
    // A missing, extra or misplaced property fails just as a wrong value does.
    EXPECT_THAT(published, ElementsAreArray(PublishedAfterConstruction()));
}

TEST_F(Construction, ReadingEveryPropertySendsNothing) {
    RegisterGlimra();
    // Uses a connected control, so that a getter which asked the window or the driver would have
    // something to ask and would leave a line in the trace.
    TGlimra* glimra = ConnectedGlimra(true);
    for (const PropertyInfo& property : FindClass("TGlimra")->properties)
        if (property.read) property.read(*glimra);
    EXPECT_TRUE(trace_.Lines().empty());
}

TEST_F(Construction, SendsOnePreviewRateToNoWindowBeforeAnyActivation) {
    TGlimra* glimra = NewGlimra();
    EXPECT_THAT(trace_.Lines(), ElementsAre("null WM_CAP_SET_PREVIEWRATE 67 0"));
    // Construction sends its message without creating the control's own window.
    EXPECT_FALSE(glimra->HandleAllocated());
}

TEST_F(Construction, SendsThePreviewRateToTheCaptureWindowActivatedLast) {
    // Each activation creates a capture window, cap1 for the first control and cap2 for the
    // second.
    NewGlimra("first")->ActivateWindow(true);
    NewGlimra("second")->ActivateWindow(true);
    trace_.Clear();
    NewGlimra("third");
    // The third control has no capture window, yet its message reaches cap2: the target is the
    // handle shared by all controls, not one of its own.
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap2 WM_CAP_SET_PREVIEWRATE 67 0"));
}

TEST_F(Construction, WindowHasTitleBarAndSizingBorderButNoSystemMenu) {
    TGlimra* glimra = NewGlimra();
    const DWORD style = GetWindowStyle(glimra->Handle());
    // Every bit of the mask must be set; bits outside it are not looked at, apart from WS_SYSMENU,
    // which must be clear.
    EXPECT_EQ(style & 0x44C70000u, 0x44C70000u);
    EXPECT_EQ(style & WS_SYSMENU, 0u);
    const NonClientMetrics nc = NonClientFor(style);
    // Width and Height are outer sizes, so the client area is 160 x 120 less the frame that
    // belongs to this style.
    EXPECT_EQ(glimra->ClientWidth(), 160 - nc.left - nc.right);
    EXPECT_EQ(glimra->ClientHeight(), 120 - nc.top - nc.bottom);
}

// A stored form applies its values through the accessors in stored order: values of the
// settings stored ahead of ConnectDriver are dropped, those after it reach the driver.
TEST_F(Construction, StoredFormAppliesValuesThroughAccessorsInOrder) {
    RegisterGlimra();
    driver_->name = "Stored driver";
    // The order of the lines is the point of the test: AudioBits and CaptureRate come before
    // ConnectDriver, TimeLimit after it, and ActivateWindow must precede ConnectDriver because an
    // inactive control takes True as False.
    const std::string text = "object StoredHost: TForm\n"
                             "  object Glimra1: TGlimra\n"
                             "    Stretch = True\n"
                             "    Messages = True\n"
                             "    AudioBits = 16\n"
                             "    CaptureRate = 30\n"
                             "    ActivateWindow = True\n"
                             "    ConnectDriver = True\n"
                             "    TimeLimit = 5\n"
                             "  end\n"
                             "end\n";
    LoadStoredForm(*form_, text, "StoredHost");
    auto* glimra = dynamic_cast<TGlimra*>(form_->FindComponent("Glimra1"));
    ASSERT_NE(glimra, nullptr);
    EXPECT_TRUE(glimra->Stretch());
    EXPECT_TRUE(glimra->ActivateWindow());
    EXPECT_TRUE(glimra->ConnectDriver());
    // The stored 30 arrived before the driver was connected and was dropped, so the value from
    // construction remains.
    EXPECT_EQ(glimra->CaptureRate(), 15);
    EXPECT_EQ(glimra->AudioBits(), 8); // the driver's, read at connection
    EXPECT_EQ(glimra->TimeLimit(), 5);
    EXPECT_EQ(glimra->Drivername(), "Stored driver");
    // The property reports the same handle as the global, and the check below rules out that both
    // are merely 0.
    EXPECT_EQ(glimra->CapWindowHandle(), static_cast<std::int32_t>(CapWnd));
    EXPECT_NE(CapWnd, 0u);
}

// The three properties of 0 to 2147483647 refuse a stored negative number, naming where.
TEST_F(Construction, StoredNegativeCountsAreRefused) {
    RegisterGlimra();
    for (const char* prop : {"CapTimeInMSec", "CaptureRate", "AllocateFileBytes"}) {
        // Adds the property's name to failures inside the loop, which would otherwise look alike
        // for all three.
        SCOPED_TRACE(prop);
        const std::string text = std::string("object StoredHost: TForm\n"
                                             "  object Glimra1: TGlimra\n"
                                             "    ") +
                                 prop + " = -1\n  end\nend\n";
        try {
            LoadStoredForm(*form_, text, "StoredHost");
            // Reached only when loading did not throw.
            ADD_FAILURE() << "a negative value was taken";
        } catch (const EStoredFormError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("line 3"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(prop));
        }
        // Clears whatever the refused load left in the form, so the next round can use the name
        // Glimra1 again.
        form_->DestroyComponents();
    }
    // 0 and the largest count are taken.
    const std::string text = "object StoredHost: TForm\n"
                             "  object Glimra1: TGlimra\n"
                             "    CapTimeInMSec = 2147483647\n"
                             "    AllocateFileBytes = 0\n"
                             "  end\n"
                             "end\n";
    LoadStoredForm(*form_, text, "StoredHost");
    auto* glimra = dynamic_cast<TGlimra*>(form_->FindComponent("Glimra1"));
    ASSERT_NE(glimra, nullptr);
    // 2147483647 is the largest value of a signed 32-bit integer, so it must come through without
    // wrapping to a negative number.
    EXPECT_EQ(glimra->CapTimeInMSec(), 2147483647);
    EXPECT_EQ(glimra->AllocateFileBytes(), 0);
}

} // namespace
} // namespace glimra::test
