// Activation and deactivation: the capture window, the error callback and the records.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Activation : public GlimraFixture {};

TEST_F(Activation, WithMessagesCreatesTheCaptureWindowAndRegistersTheCallback) {
    TGlimra* glimra = NewGlimra();
    glimra->Messages(true);
    // Cleared just before activation, so the exact match below covers that call alone. The window
    // has to be created first, because the callback message is sent to it.
    trace_.Clear();
    glimra->ActivateWindow(true);
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("create cap1 54000000 0,0 160x120 parent=ctl",
                            "cap1 WM_CAP_SET_CALLBACK_ERROR 0 CaptureErrorCallback"));
    const HWND cap = trace_.Window("cap1");
    EXPECT_EQ(CapWnd, cap);
    EXPECT_EQ(glimra->CapWindowHandle(), static_cast<std::int32_t>(cap));
    EXPECT_TRUE(glimra->ActivateWindow());
    EXPECT_EQ(GetParent(cap), glimra->Handle());
    EXPECT_TRUE(IsCaptionActive(glimra->Handle()));
    EXPECT_NE(CurrentSetup, nullptr);
    EXPECT_NE(CurrentStatus, nullptr);
    EXPECT_EQ(CurrentAudio, nullptr);
}

TEST_F(Activation, WithoutMessagesRegistersNoCallback) {
    TGlimra* glimra = NewGlimra();
    trace_.Clear();
    glimra->ActivateWindow(true);
    EXPECT_THAT(trace_.Lines(), ElementsAre("create cap1 54000000 0,0 160x120 parent=ctl"));
}

// The callback reaches the user only when it was registered at activation: Messages written
// afterwards changes nothing.
TEST_F(Activation, MessagesTakesEffectAtTheNextActivationOnly) {
    driver_->failures[WM_CAP_DRIVER_CONNECT] = {IDS_CAP_VIDEO_OPEN_ERROR, "No device "};
    TGlimra* glimra = NewGlimra();
    // Activated while Messages is still off, so this window gets no callback and the failed
    // connection below shows no dialog.
    glimra->ActivateWindow(true);
    glimra->Messages(true);
    {
        DialogAnswerer answerer({"OK"});
        glimra->ConnectDriver(true);
        EXPECT_THAT(answerer.Shown(), IsEmpty());
    }
    // This creates a second capture window, now with Messages on, and the same failure reaches the
    // user.
    glimra->ActivateWindow(true);
    {
        // Each answerer lives in its own block, so it counts only the dialogs of its own
        // connection attempt.
        DialogAnswerer answerer({"OK"});
        glimra->ConnectDriver(true);
        ASSERT_EQ(answerer.Shown().size(), 1u);
        EXPECT_EQ(answerer.Shown()[0].text, "No device 424");
        EXPECT_EQ(answerer.Shown()[0].caption, "Error");
    }
    // A failed connection still runs every step.
    EXPECT_TRUE(glimra->ConnectDriver());
    EXPECT_TRUE(glimra->EnablePreview());
}

TEST_F(Activation, DeactivationDestroysTheCaptureWindowAndKeepsTheOtherValues) {
    TGlimra* glimra = ConnectedGlimra();
    // The handle is taken while the window is alive, to ask about it after deactivation.
    const HWND cap = trace_.Window("cap1");
    glimra->ActivateWindow(false);
    // Deactivating sends no capture message first, neither to stop the preview nor to disconnect.
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    EXPECT_FALSE(IsWindow(cap));
    EXPECT_FALSE(glimra->ActivateWindow());
    EXPECT_EQ(glimra->CapWindowHandle(), 0);
    EXPECT_FALSE(IsCaptionActive(glimra->Handle()));
    EXPECT_TRUE(glimra->ConnectDriver());
    EXPECT_TRUE(glimra->EnablePreview());
    // Accessors guarded by ConnectDriver go on sending to the destroyed window.
    glimra->UseTimeLimit(true);
    // ConnectDriver still reads True, so the guard lets both messages through, and the trace names
    // the destroyed window dead1. Nothing answers the read, so the setup written back is zero in
    // the fields shown except for the limit just set.
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("dead1 WM_CAP_GET_SEQUENCE_SETUP 88 buffer",
                            "dead1 WM_CAP_SET_SEQUENCE_SETUP 88 {usec=0 hitok=0 yield=0 audio=0 "
                            "limit=1 time=0}"));
}

TEST_F(Activation, ActivatingAgainLeavesTheEarlierCaptureWindowAlive) {
    TGlimra* glimra = ActiveGlimra();
    glimra->ActivateWindow(true);
    // The trace holds only the new window's creation: nothing is sent to cap1, which stays a child
    // of the control while CapWnd and the handle property move on to cap2.
    EXPECT_THAT(trace_.Lines(), ElementsAre("create cap2 54000000 0,0 160x120 parent=ctl"));
    const HWND first = trace_.Window("cap1");
    const HWND second = trace_.Window("cap2");
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(GetParent(first), glimra->Handle());
    EXPECT_EQ(CapWnd, second);
    EXPECT_EQ(glimra->CapWindowHandle(), static_cast<std::int32_t>(second));
    trace_.Clear();
    glimra->EnablePreview(false);
    // Later commands go to the newest window alone.
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap2 WM_CAP_SET_PREVIEW 0 0"));
}

TEST_F(Activation, CaptureWindowTakesTheOuterSizeOfTheControl) {
    TGlimra* glimra = NewGlimra();
    glimra->SetBounds(10, 20, 200, 150);
    trace_.Clear();
    glimra->ActivateWindow(true);
    // The width and height come from SetBounds, but the position stays 0,0 and not 10,20, because
    // a child window is placed relative to its parent.
    EXPECT_THAT(trace_.Lines(), ElementsAre("create cap1 54000000 0,0 200x150 parent=ctl"));
}

} // namespace
} // namespace glimra::test
