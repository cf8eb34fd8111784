// Two controls share one capture window handle and one set of current records.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SharedState : public GlimraFixture {
  protected:
    void SetUp() override {
        GlimraFixture::SetUp();
        first_ = NewGlimra("first");
        first_->ActivateWindow(true);
        first_->ConnectDriver(true);
        second_ = NewGlimra("second");
        second_->ActivateWindow(true);
        trace_.Clear();
    }
    TGlimra* first_ = nullptr;
    TGlimra* second_ = nullptr;
};

TEST_F(SharedState, EveryMessageOfTheFirstControlGoesToTheSecondsCaptureWindow) {
    first_->EnablePreview(true);
    first_->GrabFrame(true);
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("cap2 WM_CAP_SET_PREVIEW 1 0", "cap2 WM_CAP_SET_PREVIEWRATE 15 0",
                            "cap2 WM_CAP_GRAB_FRAME 0 0"));
}

// The first control changes its own record but passes the current one, the second's.
TEST_F(SharedState, SetupWriteOfTheFirstWritesTheSecondsSetupBackUnchanged) {
    const std::string unchanged = SetupOf(trace_.Window("cap2"));
    first_->Yield(true);
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap2 WM_CAP_GET_SEQUENCE_SETUP 88 buffer",
                                            "cap2 WM_CAP_SET_SEQUENCE_SETUP 88 " + unchanged));
    EXPECT_TRUE(first_->Yield());
    EXPECT_EQ(SetupOf(trace_.Window("cap2")), unchanged);
}

TEST_F(SharedState, StatusReadOfTheFirstLeavesItsOwnStatusRecord) {
    driver_->imageWidth = 320;
    driver_->imageHeight = 240;
    first_->Width(first_->Width() + 10);
    // The status read filled the second control's record; the first snaps to its old size.
    EXPECT_THAT(trace_.Lines(), ::testing::Contains("cap2 WM_CAP_GET_STATUS 76 buffer"));
    EXPECT_EQ(first_->ClientWidth(), 160);
    EXPECT_EQ(first_->ClientHeight(), 120);
}

TEST_F(SharedState, DeactivatingTheFirstDestroysTheSecondsCaptureWindow) {
    first_->ActivateWindow(false);
    EXPECT_FALSE(IsWindow(trace_.Window("cap2")));
    EXPECT_TRUE(IsWindow(trace_.Window("cap1")));
}

// Once the control whose records are current is gone, no module-wide reference names its
// records: the other control's setup and status steps send nothing and read nothing.
TEST_F(SharedState, AfterTheOwnerOfTheCurrentRecordsIsDestroyedNothingUsesThem) {
    Destroy(second_);
    EXPECT_EQ(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentStatus, nullptr);
    trace_.Clear();
    first_->Yield(true);
    first_->StartCapture(true);
    EXPECT_THAT(trace_.Lines(), ElementsAre("dead2 WM_CAP_SEQUENCE 0 0"));
    EXPECT_TRUE(first_->Yield());
    EXPECT_EQ(first_->CapTimeInMSec(), 0);
}

TEST_F(SharedState, AConnectionMakesItsAudioRecordCurrent) {
    WaveFormatBuf* firstAudio = CurrentAudio;
    ASSERT_NE(firstAudio, nullptr);
    second_->ConnectDriver(true);
    EXPECT_NE(CurrentAudio, nullptr);
    Destroy(second_);
    EXPECT_EQ(CurrentAudio, nullptr);
    trace_.Clear();
    // The first control's audio write then reaches the driver with no record: nothing is sent.
    first_->AudioBits(16);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    EXPECT_EQ(first_->AudioBits(), 16);
}

} // namespace
} // namespace glimra::test
