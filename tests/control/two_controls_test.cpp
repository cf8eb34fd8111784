// Two controls on one form share the program's capture window: a capture's events go to the
// control whose StartCapture started it, with the file the window wrote and how it ended.
#include "support/event_fixture.h"
#include "support/media_probe.h"

#include <chrono>
#include <filesystem>

namespace glimra::test {
namespace {

using ::testing::IsEmpty;

struct Heard {
    std::vector<TCaptureResult> ended;
    std::vector<int> errors;
};

class TwoControls : public EventFixture {
  protected:
    void SetUp() override {
        EventFixture::SetUp();
        first_ = Recorded("first", firstHeard_);
        second_ = Recorded("second", secondHeard_); // activated last: its window is the program's
    }
    TGlimra* Recorded(const std::string& label, Heard& heard) {
        return Listening(label, false, [&heard](TGlimra& glimra) {
            glimra.OnCaptureEnded([&heard, &glimra](TObject* sender, const TCaptureResult& result) {
                EXPECT_EQ(sender, &glimra);
                heard.ended.push_back(result);
            });
            glimra.OnError(
                [&heard](TObject*, int id, const std::string&) { heard.errors.push_back(id); });
        });
    }
    TGlimra* first_ = nullptr;
    TGlimra* second_ = nullptr;
    Heard firstHeard_, secondHeard_;
};

// The setup records are the second's (the current ones), so the time limit is written there;
// the file is the one the window was given last, whichever control gave it.
TEST_F(TwoControls, TheStarterHearsTheEndWithTheWindowsFileAndItsTimeLimit) {
    second_->UseTimeLimit(true);
    second_->TimeLimit(1);
    first_->SetDefaultFileName(PathOf("first.avi"));
    second_->SetDefaultFileName(PathOf("second.avi"));
    first_->StartCapture(true);

    ASSERT_EQ(firstHeard_.ended.size(), 1u);
    EXPECT_THAT(secondHeard_.ended, IsEmpty());
    const TCaptureResult& end = firstHeard_.ended[0];
    EXPECT_EQ(end.How, ceTimeLimit);
    EXPECT_EQ(end.FileName, PathOf("second.avi")) << "the file the window wrote";
    EXPECT_EQ(end.Frames, Status().dwCurrentVideoFrame);
    EXPECT_GT(end.Frames, 0u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("first.avi")));
    const MediaProbe probe = ProbeMedia(end.FileName);
    ASSERT_TRUE(probe.opened);
    EXPECT_GE(probe.videoPackets, int(end.Frames - end.Dropped));

    // The second's own capture is its own to hear of.
    second_->StartCapture(true);
    ASSERT_EQ(secondHeard_.ended.size(), 1u);
    EXPECT_EQ(secondHeard_.ended[0].How, ceTimeLimit);
    EXPECT_EQ(secondHeard_.ended[0].FileName, PathOf("second.avi"));
    EXPECT_EQ(firstHeard_.ended.size(), 1u);
    EXPECT_THAT(firstHeard_.errors, IsEmpty());
    EXPECT_THAT(secondHeard_.errors, IsEmpty());
}

// A start while the other control's capture runs is refused at once with an error to the
// control that asked; the capture that runs ends as it would have, reported to its starter.
TEST_F(TwoControls, AStartWhileTheOthersCaptureRunsFailsOnlyItself) {
    second_->Yield(true);
    second_->UseTimeLimit(true);
    second_->TimeLimit(2);
    second_->SetDefaultFileName(PathOf("take.avi"));
    first_->StartCapture(true);
    ASSERT_TRUE(Status().fCapturingNow);

    const auto before = std::chrono::steady_clock::now();
    second_->StartCapture(true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)) << "no hang";
    ASSERT_EQ(secondHeard_.errors.size(), 1u);
    EXPECT_EQ(secondHeard_.errors[0], IDS_CAP_RECORDING_ERROR);
    ASSERT_EQ(secondHeard_.ended.size(), 1u);
    EXPECT_EQ(secondHeard_.ended[0].How, ceFailed);
    EXPECT_EQ(secondHeard_.ended[0].Frames, 0u);

    ASSERT_TRUE(PumpUntil([&] { return !firstHeard_.ended.empty(); }));
    EXPECT_EQ(firstHeard_.ended[0].How, ceTimeLimit);
    EXPECT_EQ(firstHeard_.ended[0].FileName, PathOf("take.avi"));
    EXPECT_THAT(firstHeard_.errors, IsEmpty());
    EXPECT_EQ(secondHeard_.ended.size(), 1u);
}

} // namespace
} // namespace glimra::test
