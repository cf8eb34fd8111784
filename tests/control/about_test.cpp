// The About command: a new box each time, freed after OK, and the property always False.
#include "support/glimra_fixture.h"

#include "control/about_box.h"
#include "support/vcl/testing.h"

namespace glimra::test {
namespace {

class AboutCommand : public GlimraFixture {};

TEST_F(AboutCommand, OkFreesTheBoxAndClearsTheModuleReference) {
    TGlimra* glimra = NewGlimra();
    bool aboutBoxShown = false;
    glimra::testing::OnModalShown([&](glimra::testing::ModalWindow& window) {
        // The window must be of the About box's type and also the very object the global refers
        // to. If no box appears the handler never runs, and the flag stays false.
        aboutBoxShown = dynamic_cast<TAboutBox*>(window.Form()) && window.Form() == AboutBox;
        window.Click("OK");
    });
    glimra->About(true);
    glimra::testing::OnModalShown(nullptr);
    EXPECT_TRUE(aboutBoxShown);
    // The box is gone; no reference to it remains.
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_FALSE(glimra->About());
}

TEST_F(AboutCommand, ClosedByItsCloseBoxTheBoxStaysWithTheApplication) {
    TGlimra* glimra = NewGlimra();
    // Counted before the box exists, so that the one component added below can only be the box.
    const int owned = Application->ComponentCount();
    glimra::testing::OnModalShown([](glimra::testing::ModalWindow& window) { window.CloseBox(); });
    glimra->About(true);
    glimra::testing::OnModalShown(nullptr);
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_EQ(AboutBox->Owner(), Application);
    EXPECT_EQ(Application->ComponentCount(), owned + 1);
    EXPECT_FALSE(glimra->About());
    // Closing it this way left the box alive, so the test deletes it and clears the global; a
    // later test would otherwise find a dangling pointer.
    delete AboutBox;
    AboutBox = nullptr;
}

TEST_F(AboutCommand, FalseDoesNothing) {
    TGlimra* glimra = NewGlimra();
    DialogAnswerer answerer;
    // Drops what creating the control traced, so that any line left comes from About(false).
    trace_.Clear();
    glimra->About(false);
    EXPECT_TRUE(answerer.Shown().empty());
    EXPECT_TRUE(trace_.Lines().empty());
}

} // namespace
} // namespace glimra::test
