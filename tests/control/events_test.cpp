// The host's events, through the real capture window and its test pattern: errors with their
// ids and texts, progress during a capture, and how each capture ended with its counts.
#include "support/event_fixture.h"
#include "support/media_probe.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace glimra::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One OnError call, copied so a test can check it afterwards. dialogsBefore records the order: 0
// together with one dialog shown later means the event ran ahead of its message box.
struct ErrorSeen {
    int id;
    std::string text;
    std::size_t dialogsBefore; // dialogs already shown when the event ran
};

// Recorded() hooks handlers that append each event to the vectors below. A test then drives the
// control and reads the vectors, so an event that comes twice, or not at all, shows in their
// sizes.
class Events : public EventFixture {
  protected:
    // A connected control with every event recorded; `messages` as the stored form would set it.
    TGlimra* Recorded(bool messages) {
        return Listening("ctl", messages, [this](TGlimra& glimra) {
            glimra.OnError([this, &glimra](TObject* sender, int id, const std::string& text) {
                EXPECT_EQ(sender, &glimra);
                errors_.push_back({id, text, dialogs_.Shown().size()});
            });
            glimra.OnProgress([this, &glimra](TObject* sender, const TCaptureProgress& progress) {
                EXPECT_EQ(sender, &glimra);
                progress_.push_back(progress);
                // The report is stored before the hook runs, so a hook that looks at
                // progress_.size() counts the current report too: it reads 3 during the third one.
                if (onProgress_) onProgress_(glimra);
            });
            glimra.OnCaptureEnded([this, &glimra](TObject* sender, const TCaptureResult& result) {
                EXPECT_EQ(sender, &glimra);
                ended_.push_back(result);
                // Read inside the event, to show that the control's own capture time is already
                // final when the handler runs.
                capTimeAtEnd_ = glimra.CapTimeInMSec();
            });
        });
    }

    DialogAnswerer dialogs_{{"OK", "OK", "OK", "&No"}};
    std::vector<ErrorSeen> errors_;
    std::vector<TCaptureProgress> progress_;
    std::vector<TCaptureResult> ended_;
    // Starts at -1 so an end event that never came cannot pass for a capture of zero length.
    std::int32_t capTimeAtEnd_ = -1;
    std::function<void(TGlimra&)> onProgress_;
};

// Rising counts, never more often than five times a second of the capture's own clock.
void ExpectProgressRises(const std::vector<TCaptureProgress>& progress, std::uint32_t endMs) {
    ASSERT_FALSE(progress.empty());
    // Neighbours are compared from the second report on. Frames may repeat between two reports,
    // but the elapsed time must grow strictly, so one moment is not reported twice.
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].Frames, progress[i - 1].Frames) << "report " << i;
        EXPECT_GT(progress[i].ElapsedMS, progress[i - 1].ElapsedMS) << "report " << i;
    }
    for (const TCaptureProgress& p : progress) {
        EXPECT_LE(p.Dropped, p.Frames);
        EXPECT_LE(p.ElapsedMS, endMs);
    }
    // One report per 200 ms plus two to spare: a capture that ended at 2000 ms may have made at
    // most 2000 / 200 + 2 = 12.
    EXPECT_LE(progress.size(), endMs / 200 + 2);
}

// Runs a whole capture with no handler set and looks for registrations in the message trace, then
// assigns two handlers and looks again.
TEST_F(Events, UnassignedEventsAddNoMessage) {
    TGlimra* glimra = NewGlimra();
    glimra->Messages(false);
    glimra->ActivateWindow(true);
    glimra->ConnectDriver(true);
    glimra->UseTimeLimit(true);
    glimra->TimeLimit(1);
    glimra->SetDefaultFileName(PathOf("plain.avi"));
    glimra->StartCapture(true);
    for (const std::string& line : trace_.Lines()) {
        EXPECT_THAT(line, Not(HasSubstr("CALLBACK"))) << line;
    }
    // The loop above also passes on an empty trace; this makes sure there were messages to look
    // through.
    ASSERT_FALSE(trace_.Lines().empty());
    // Assigned later, each event registers what it needs with the capture window then.
    trace_.Clear();
    glimra->OnError([](TObject*, int, const std::string&) {});
    glimra->OnCaptureEnded([](TObject*, const TCaptureResult&) {});
    const auto& lines = trace_.Lines();
    // A trace line also holds the window's name and the parameters, so the message name is
    // searched for within it. Exactly one match means that assigning both events did not register
    // the same callback twice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("WM_CAP_SET_CALLBACK_ERROR") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("WM_CAP_SET_CALLBACK_STATUS") != std::string::npos;
                            }),
              1);
}

// One way to provoke a single error: `cause` acts on a connected control, and `textHas` is a part
// of the text that must name the file concerned.
struct ErrorCase {
    const char* name;
    bool messages;
    int id;
    std::function<void(TGlimra&, const std::string& dir)> cause;
    const char* textHas;
};

// GoogleTest calls this to print the parameter, so a failure shows the case's name instead of the
// raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class EventErrors : public Events, public ::testing::WithParamInterface<ErrorCase> {};

// The messages setting may change only whether a dialog appears; the event must come once with the
// same id and text either way.
TEST_P(EventErrors, OnErrorGetsTheIdAndTextWithOrWithoutTheDialog) {
    const ErrorCase& c = GetParam();
    TGlimra* glimra = Recorded(c.messages);
    c.cause(*glimra, dir_.string());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].id, c.id);
    EXPECT_THAT(errors_[0].text, HasSubstr(c.textHas));
    // Zero even when messages are on: the handler hears of the error before the user is shown the
    // dialog.
    EXPECT_EQ(errors_[0].dialogsBefore, 0u);
    if (c.messages) {
        ASSERT_EQ(dialogs_.Shown().size(), 1u);
        // The dialog shows the event's text with the id in decimal directly behind it, so text
        // "abc" with id 42 would read "abc42".
        EXPECT_EQ(dialogs_.Shown()[0].text, errors_[0].text + std::to_string(c.id));
    } else {
        EXPECT_THAT(dialogs_.Shown(), IsEmpty());
    }
}

// No test creates the "missing" folder, so the capture file cannot be opened. The one-second limit
// matters only if a capture did start, and keeps it from running on.
void CaptureIntoMissingFolder(TGlimra& glimra, const std::string& dir) {
    glimra.UseTimeLimit(true);
    glimra.TimeLimit(1);
    glimra.SetDefaultFileName(dir + "/missing/take.avi");
    glimra.StartCapture(true);
}
// The frame is grabbed first so that there is a picture to save and the path is what makes the
// save fail.
void SaveDibIntoMissingFolder(TGlimra& glimra, const std::string& dir) {
    glimra.GrabFrame(true);
    glimra.SaveFileDIB(dir + "/missing/frame.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, EventErrors,
    ::testing::Values(
        ErrorCase{"CaptureFileWithMessages", true, IDS_CAP_FILE_OPEN_ERROR,
                  CaptureIntoMissingFolder, "missing/take.avi"},
        ErrorCase{"CaptureFileWithoutMessages", false, IDS_CAP_FILE_OPEN_ERROR,
                  CaptureIntoMissingFolder, "missing/take.avi"},
        ErrorCase{"DibFileWithMessages", true, IDS_CAP_CANTOPEN, SaveDibIntoMissingFolder,
                  "missing/frame.bmp"},
        ErrorCase{"DibFileWithoutMessages", false, IDS_CAP_CANTOPEN, SaveDibIntoMissingFolder,
                  "missing/frame.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed start must still be closed by an end event, so a host waiting for one is not left
// hanging. It carries the file name that was asked for, but no progress comes before it.
TEST_F(Events, ACaptureThatCannotStartEndsFailedWithNoFrames) {
    TGlimra* glimra = Recorded(false);
    CaptureIntoMissingFolder(*glimra, dir_.string());
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(ended_[0].How, ceFailed);
    EXPECT_EQ(ended_[0].Frames, 0u);
    EXPECT_EQ(ended_[0].FileName, glimra->SetDefaultFileName());
    EXPECT_THAT(progress_, IsEmpty());
}

// What the test does to end the capture. StopFromProgress exists because a capture without yield
// keeps StartCapture busy until it is over, which leaves an event handler as the place to stop it
// from.
enum class Ending { TimeLimit, Stop, Abort, StopFromProgress };

struct EndCase {
    const char* name;
    bool yield;
    Ending ending;
    TCaptureEnd how;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EventEnds : public Events, public ::testing::WithParamInterface<EndCase> {};

// However it ends, the end event comes once, after the progress, with the counts that the
// status then reports and that the file holds.
TEST_P(EventEnds, ProgressRisesAndTheEndCarriesTheStatusCounts) {
    const EndCase& c = GetParam();
    TGlimra* glimra = Recorded(true);
    const std::string path = PathOf("take.avi");
    glimra->Yield(c.yield);
    glimra->UseTimeLimit(true);
    // Where something else should end the capture, 30 seconds is a backstop: if the stop were
    // ignored, the capture would end as ceTimeLimit and the check of How would fail.
    glimra->TimeLimit(c.ending == Ending::TimeLimit ? 2 : 30);
    glimra->SetDefaultFileName(path);
    if (c.ending == Ending::StopFromProgress)
        onProgress_ = [this](TGlimra& g) {
            // Compares with == so the stop is sent once, on the third report, even if another
            // report still follows.
            if (progress_.size() == 3) g.CaptureStop(true);
        };
    glimra->StartCapture(true);
    if (c.yield) {
        // With yield, StartCapture returns while the capture runs, and its events arrive as
        // messages are pumped. An early end also leaves the wait, so the next check can report it.
        PumpUntil([this] { return progress_.size() >= 3 || !ended_.empty(); });
        EXPECT_TRUE(ended_.empty()) << "ended before the third progress report";
        if (c.ending == Ending::Stop) glimra->CaptureStop(true);
        if (c.ending == Ending::Abort) glimra->CaptureAbort(true);
        ASSERT_TRUE(PumpUntil([this] { return !ended_.empty(); }));
    }
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_THAT(errors_, IsEmpty());
    const TCaptureResult& end = ended_[0];
    EXPECT_EQ(end.How, c.how);
    EXPECT_EQ(end.FileName, path);
    // Read after the end: the status must keep the finished capture's counts, and the event must
    // have carried the same ones.
    const CAPSTATUS status = Status();
    EXPECT_FALSE(status.fCapturingNow);
    EXPECT_EQ(end.Frames, status.dwCurrentVideoFrame);
    EXPECT_EQ(end.Dropped, status.dwCurrentVideoFramesDropped);
    EXPECT_EQ(end.ElapsedMS, status.dwCurrentTimeElapsedMS);
    EXPECT_EQ(end.WaveSamples, status.dwCurrentWaveSamples);
    if (!c.yield) {
        EXPECT_EQ(capTimeAtEnd_, std::int32_t(end.ElapsedMS));
    }
    EXPECT_GT(end.Frames, 0u);
    ExpectProgressRises(progress_, end.ElapsedMS);
    EXPECT_LE(progress_.back().Frames, end.Frames);
    if (c.ending != Ending::TimeLimit) {
        EXPECT_GE(progress_.size(), 3u);
    }

    const MediaProbe probe = ProbeMedia(path);
    ASSERT_TRUE(probe.opened);
    // A dropped frame takes a slot in the file that may or may not come back as a packet. With 30
    // frames and 2 dropped, 28 to 30 packets are accepted.
    EXPECT_GE(probe.videoPackets, int(end.Frames - end.Dropped));
    EXPECT_LE(probe.videoPackets, int(end.Frames));
    // Nothing more arrives once it has ended.
    ProcessPendingMessages();
    EXPECT_EQ(ended_.size(), 1u);
}

// Stop and Abort from the test body appear only with yield, since without it the capture has
// already ended when StartCapture returns.
INSTANTIATE_TEST_SUITE_P(
    Endings, EventEnds,
    ::testing::Values(EndCase{"TimeLimitInsideTheWrite", false, Ending::TimeLimit, ceTimeLimit},
                      EndCase{"StopFromTheProgressHandler", false, Ending::StopFromProgress,
                              ceStopped},
                      EndCase{"TimeLimitOnItsThread", true, Ending::TimeLimit, ceTimeLimit},
                      EndCase{"StopOnItsThread", true, Ending::Stop, ceStopped},
                      EndCase{"AbortOnItsThread", true, Ending::Abort, ceAborted}),
    [](const auto& info) { return std::string(info.param.name); });

// This call both starts the capture and runs it to its limit, so the end event is there on return.
TEST_F(Events, SequenceNoFileEndsWithNoFileName) {
    TGlimra* glimra = Recorded(false);
    glimra->UseTimeLimit(true);
    glimra->TimeLimit(1);
    glimra->SequenceNoFile(true);
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(ended_[0].How, ceTimeLimit);
    EXPECT_EQ(ended_[0].FileName, "");
    EXPECT_EQ(ended_[0].Frames, Status().dwCurrentVideoFrame);
}

TEST_F(Events, DeactivatedControlHearsNoMore) {
    TGlimra* glimra = Recorded(false);
    glimra->ActivateWindow(false);
    // Its capture window is gone; a report of a window that took its place reaches nobody.
    TGlimra* other = NewGlimra("other");
    other->ActivateWindow(true);
    other->ConnectDriver(true);
    other->GrabFrame(true);
    // Fails just as SaveDibIntoMissingFolder does, which produces an error report that could reach
    // the wrong control. `other` has no handlers, so anything in errors_ would have come through
    // the deactivated one.
    other->SaveFileDIB(PathOf("missing/frame.bmp"));
    EXPECT_THAT(errors_, IsEmpty());
}

} // namespace
} // namespace glimra::test
