// Destruction in each state: the disconnect, the records and the capture window.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Destruction : public GlimraFixture {};

TEST_F(Destruction, NeverActivatedSendsNothing) {
    TGlimra* glimra = NewGlimra();
    trace_.Clear();
    Destroy(glimra);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
}

TEST_F(Destruction, ActiveReleasesItsRecordsWithoutDisconnecting) {
    TGlimra* glimra = ActiveGlimra();
    const HWND cap = CapWnd;
    Destroy(glimra);
    EXPECT_THAT(trace_.Lines(), IsEmpty());
    EXPECT_FALSE(IsWindow(cap));
    EXPECT_EQ(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentStatus, nullptr);
}

TEST_F(Destruction, ConnectedAndPreviewingDisconnectsAndLeavesNoCaptureWindow) {
    TGlimra* glimra = ConnectedGlimra(true);
    ASSERT_TRUE(glimra->EnablePreview());
    const HWND cap = CapWnd;
    Destroy(glimra);
    EXPECT_THAT(trace_.Lines(), ElementsAre("cap1 WM_CAP_DRIVER_DISCONNECT 0 0"));
    EXPECT_FALSE(IsWindow(cap));
    EXPECT_EQ(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentStatus, nullptr);
    EXPECT_EQ(CurrentAudio, nullptr);
    // Later messages to the stale handle reach nothing.
    NewGlimra("next");
    EXPECT_EQ(trace_.Lines().back(), "dead1 WM_CAP_SET_PREVIEWRATE 67 0");
}

// Deactivated while connected: the disconnect still goes, to the destroyed window.
TEST_F(Destruction, DeactivatedButConnectedStillSendsTheDisconnect) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->ActivateWindow(false);
    Destroy(glimra);
    EXPECT_THAT(trace_.Lines(), ElementsAre("dead1 WM_CAP_DRIVER_DISCONNECT 0 0"));
}

} // namespace
} // namespace glimra::test
