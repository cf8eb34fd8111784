// The error callback: the report, and the termination question for a driver error.
#include "support/glimra_fixture.h"

#include "control/capture_error_callback.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exercises CaptureErrorCallback by calling it directly with an id and a text, and once by making
// a capture window fail a message. A DialogAnswerer presses the listed buttons in order and keeps
// what each dialog showed, so it must exist before the error is raised. The tests then compare
// captions, texts and buttons, and ask QuitRequested whether a termination request is pending.
const std::vector<std::string> OkButton = {"OK"};
const std::vector<std::string> YesNo = {"&Yes", "&No"};

struct ReportCase {
    const char* name;
    int id;
    const char* text;
    std::string shown; // "" for no dialog
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// The TEST_F cases below share this fixture, so they must not call GetParam, which has a value
// only inside a TEST_P.
class ErrorReport : public GlimraFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ErrorReport, ShowsTextFollowedByTheId) {
    const ReportCase& c = GetParam();
    DialogAnswerer answerer({"OK"});
    EXPECT_EQ(CaptureErrorCallback(0, c.id, c.text), 0);
    // An id of 0 raises no dialog even when a text comes with it, so there is no first entry to
    // look at.
    if (c.shown.empty()) {
        EXPECT_THAT(answerer.Shown(), IsEmpty());
        return;
    }
    ASSERT_EQ(answerer.Shown().size(), 1u);
    EXPECT_EQ(answerer.Shown()[0].caption, "Error");
    EXPECT_EQ(answerer.Shown()[0].text, c.shown);
    EXPECT_EQ(answerer.Shown()[0].buttons, OkButton);
    EXPECT_FALSE(QuitRequested());
}

// Text and id are joined with no separator: "Disk full" and 5 give "Disk full5". A null text
// counts as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Ids, ErrorReport,
    ::testing::Values(ReportCase{"ZeroShowsNothing", 0, "ignored", ""},
                      ReportCase{"ZeroWithoutText", 0, nullptr, ""},
                      ReportCase{"TextThenDigit", 5, "Disk full", "Disk full5"},
                      ReportCase{"NullTextShowsTheIdAlone", 409, nullptr, "409"},
                      ReportCase{"EmptyText", 414, "", "414"},
                      ReportCase{"NegativeKeepsItsSign", -12, "Odd:", "Odd:-12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorReport, DriverErrorYesEndsTheLoopOnceTheCallbackHasReturned) {
    // "OK" closes the report and "&Yes" answers the question that follows it.
    DialogAnswerer answerer({"OK", "&Yes"});
    EXPECT_EQ(CaptureErrorCallback(0, IDS_CAP_DRIVER_ERROR, "Driver gone "), 0);
    ASSERT_EQ(answerer.Shown().size(), 2u);
    EXPECT_EQ(answerer.Shown()[0].caption, "Error");
    EXPECT_EQ(answerer.Shown()[0].text, "Driver gone 418");
    EXPECT_EQ(answerer.Shown()[1].caption, "Information");
    EXPECT_EQ(answerer.Shown()[1].text, "Terminate the application?");
    EXPECT_EQ(answerer.Shown()[1].buttons, YesNo);
    // The request is posted, not acted on inside the callback: the next loop takes it.
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(ErrorReport, DriverErrorNoChangesNothing) {
    DialogAnswerer answerer({"OK", "&No"});
    CaptureErrorCallback(0, IDS_CAP_DRIVER_ERROR, "Driver gone ");
    EXPECT_EQ(answerer.Shown().size(), 2u);
    EXPECT_FALSE(QuitRequested());
}

TEST_F(ErrorReport, DriverErrorClosedQuestionChangesNothing) {
    DialogAnswerer answerer({"OK"}); // the question is closed by its close box
    CaptureErrorCallback(0, IDS_CAP_DRIVER_ERROR, nullptr);
    ASSERT_EQ(answerer.Shown().size(), 2u);
    EXPECT_EQ(answerer.Shown()[0].text, "418");
    EXPECT_FALSE(QuitRequested());
}

// Through a capture window: a failing message of a control activated with Messages.
TEST_F(ErrorReport, CaptureWindowReportsThroughTheRegisteredCallback) {
    // Planted by message before the control connects, so the grab is the call that fails.
    driver_->failures[WM_CAP_GRAB_FRAME] = {IDS_CAP_DRIVER_ERROR, "Grab failed: "};
    TGlimra* glimra = ConnectedGlimra(true);
    DialogAnswerer answerer({"OK", "&Yes"});
    glimra->GrabFrame(true);
    ASSERT_EQ(answerer.Shown().size(), 2u);
    EXPECT_EQ(answerer.Shown()[0].text, "Grab failed: 418");
    // The property still reads true although its message failed.
    EXPECT_TRUE(glimra->GrabFrame());
    EXPECT_TRUE(QuitRequested());
}

} // namespace
} // namespace glimra::test
