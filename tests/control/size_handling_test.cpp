// The size handling: stretch, snap back to the image size, or nothing.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class SizeHandling : public GlimraFixture {
  protected:
    // The client size the control's window has at an outer size of width x height.
    std::string ClientAt(TGlimra& glimra, int width, int height) {
        const NonClientMetrics nc = NonClientFor(GetWindowStyle(glimra.Handle()));
        return std::to_string(width - nc.left - nc.right) + "x" +
               std::to_string(height - nc.top - nc.bottom);
    }
    void WatchSizes(TGlimra& glimra) { trace_.Watch(glimra, "ctl", true); }
};

TEST_F(SizeHandling, StretchFitsTheCaptureWindowToTheClientAreaAndScales) {
    TGlimra* glimra = ActiveGlimra();
    glimra->Stretch(true);
    WatchSizes(*glimra);
    glimra->SetBounds(0, 0, 250, 200);
    const std::string client = ClientAt(*glimra, 250, 200);
    EXPECT_THAT(trace_.Lines(), ElementsAre("ctl size " + client, "cap1 size " + client,
                                            "cap1 WM_CAP_SET_SCALE 1 0"));
    RECT cap{};
    GetWindowRect(CapWnd, &cap);
    EXPECT_EQ(cap.right - cap.left, glimra->ClientWidth());
    EXPECT_EQ(cap.bottom - cap.top, glimra->ClientHeight());
}

// The handler changes the client size inside its own handling: width, then height, each
// change running the same branch nested, until the client area is the image size.
TEST_F(SizeHandling, ConnectedWithoutStretchSnapsBackToTheImageSize) {
    TGlimra* glimra = ConnectedGlimra();
    WatchSizes(*glimra);
    glimra->SetBounds(0, 0, 300, 250);
    const std::string resized = ClientAt(*glimra, 300, 250);
    const std::string height = resized.substr(resized.find('x') + 1);
    EXPECT_THAT(trace_.Lines(),
                ElementsAreArray(Lines{"ctl size " + resized, "cap1 WM_CAP_GET_STATUS 76 buffer",
                                       "ctl size 160x" + height, "cap1 WM_CAP_GET_STATUS 76 buffer",
                                       "ctl size 160x120", "cap1 WM_CAP_GET_STATUS 76 buffer",
                                       "cap1 WM_CAP_SET_SCALE 0 0", "cap1 WM_CAP_SET_SCALE 0 0",
                                       "cap1 WM_CAP_SET_SCALE 0 0"}));
    EXPECT_EQ(glimra->ClientWidth(), 160);
    EXPECT_EQ(glimra->ClientHeight(), 120);
}

TEST_F(SizeHandling, SnapBackAlsoRestoresTheCaptureWindow) {
    TGlimra* glimra = ConnectedGlimra();
    SetWindowPos(CapWnd, 0, 0, 0, 50, 40, SWP_NOZORDER);
    trace_.Clear();
    glimra->Width(glimra->Width() + 1);
    EXPECT_THAT(trace_.Lines(), ::testing::Contains("cap1 size 160x120"));
    RECT cap{};
    GetWindowRect(CapWnd, &cap);
    EXPECT_EQ(cap.right, 160);
    EXPECT_EQ(cap.bottom, 120);
}

TEST_F(SizeHandling, NeitherStretchNorConnectedDoesNothing) {
    TGlimra* glimra = ActiveGlimra();
    WatchSizes(*glimra);
    glimra->SetBounds(0, 0, 250, 200);
    EXPECT_THAT(trace_.Lines(), ElementsAre("ctl size " + ClientAt(*glimra, 250, 200)));
    RECT cap{};
    GetWindowRect(CapWnd, &cap);
    EXPECT_EQ(cap.right, 160);
    EXPECT_EQ(cap.bottom, 120);
}

} // namespace
} // namespace glimra::test
