/*
 * Draws a framed control through Qt and checks single pixels of its title bar and sizing border.
 * The fixture makes a visible form with the control in it; a test puts the caption into a state
 * with DefWindowProcA or SetWindowTextA and then takes a picture with Shot, which also leaves a
 * PNG in /tmp to look at. The coordinates count from the outer corner of the 168 by 147 frame, so
 * a change to the border or the bar's height shifts nearly all of them.
 */
#include "win/qt_bridge.h"
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <QImage>
#include <gmock/gmock.h>

using namespace glimra::win::testing;

namespace {

// Counts the nearly white pixels. QRect's bottom and right lie inside the area, hence <=:
// kTitleText covers x 7 to 66 and y 6 to 19. The limit of 235 accepts smoothed text but not the
// face grey 0xC0, which is 192.
int WhitePixelsIn(const QImage& image, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() > 235) ++count;
    return count;
}

// Wide enough for both ends of the gradient; the low limit on red keeps greys out.
bool IsBlueish(QColor c) {
    return c.blue() > 100 && c.red() < 40 && c.green() < 150;
}
// Judges only how close the three channels are, so black and white pass as well.
bool IsGrey(QColor c) {
    return std::abs(c.red() - c.blue()) < 8 && std::abs(c.red() - c.green()) < 8;
}

class CaptionScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        top = CreateWindowExA(0, "form", WS_VISIBLE, 0, 0, 260, 200, 0, log.Procedure());
        control = CreateWindowExA(0, "Glimra1", 0x44C70000 | WS_VISIBLE, 10, 10, 168, 147, top,
                                  log.Procedure());
        ASSERT_NE(control, 0u);
    }
    // Destroying the form takes the control with it. The log is a member and outlives both
    // windows, whose messages go to it.
    void TearDown() override { DestroyWindow(top); }

    QImage Shot(const char* file) {
        // Grabs the widget of the whole frame, not just the client area, so the bar and border are
        // in the picture.
        const QImage image = glimra::win::FrameWidget(control)->grab().toImage();
        image.save(QString("/tmp/") + file);
        return image;
    }

    MessageLog log;
    HWND top = 0, control = 0;
};

// Title bar: rows 4..21 (frame 4, bar 18 + a separating row); text from x = 7.
const QRect kTitleText(7, 6, 60, 14);

TEST_F(CaptionScreenshot, ActiveTitleBarShowsTheTextOnBlueInsideTheSizingBorder) {
    // Sets the state directly instead of activating the window, so the picture does not depend on
    // which window the desktop has in front.
    DefWindowProcA(control, WM_NCACTIVATE, 1, 0);
    const QImage image = Shot("win_caption_active.png");
    ASSERT_EQ(image.size(), QSize(168, 147));

    EXPECT_TRUE(IsBlueish(image.pixelColor(5, 5))) << "left end of the bar";
    EXPECT_TRUE(IsBlueish(image.pixelColor(162, 18))) << "right end of the bar";
    EXPECT_GT(image.pixelColor(162, 18).blue(), image.pixelColor(5, 5).blue() + 40)
        << "the bar is a gradient";
    EXPECT_GT(WhitePixelsIn(image, kTitleText), 20) << "the caption text";
    // Together with the count before it, this shows that the white comes from the text and not
    // from the bar.
    EXPECT_EQ(WhitePixelsIn(image, QRect(120, 6, 40, 14)), 0) << "nothing past the text";

    // The sizing border: a raised edge and face colour, all round.
    for (const QPoint p : {QPoint(2, 70), QPoint(165, 70), QPoint(80, 2), QPoint(80, 143)})
        EXPECT_EQ(image.pixelColor(p), QColor(0xC0, 0xC0, 0xC0)) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixelColor(0, 70), QColor(0xDF, 0xDF, 0xDF)) << "light outer edge";
    EXPECT_EQ(image.pixelColor(167, 70), QColor(0, 0, 0)) << "dark outer edge";
    EXPECT_EQ(image.pixelColor(80, 22), QColor(0xC0, 0xC0, 0xC0)) << "row under the bar";
    // The border takes rows 0 to 3, the bar 4 to 21 and the separating row is 22, so 23 is the
    // first client row.
    EXPECT_FALSE(IsBlueish(image.pixelColor(80, 23))) << "client area starts at row 23";
}

TEST_F(CaptionScreenshot, InactiveTitleBarIsGrey) {
    DefWindowProcA(control, WM_NCACTIVATE, 0, 0);
    const QImage image = Shot("win_caption_inactive.png");
    EXPECT_TRUE(IsGrey(image.pixelColor(5, 5)));
    EXPECT_TRUE(IsGrey(image.pixelColor(162, 18)));
    // The inactive bar is a gradient too, darker on the left.
    EXPECT_LT(image.pixelColor(5, 5).lightness(), image.pixelColor(162, 18).lightness());
    EXPECT_EQ(WhitePixelsIn(image, kTitleText), 0) << "inactive text is not white";
}

TEST_F(CaptionScreenshot, TitleBarFollowsTheWindowText) {
    DefWindowProcA(control, WM_NCACTIVATE, 1, 0);
    SetWindowTextA(control, "");
    EXPECT_EQ(WhitePixelsIn(Shot("win_caption_empty.png"), kTitleText), 0);
    SetWindowTextA(control, "A much longer caption text");
    const QImage longer = Shot("win_caption_long.png");
    // This area lies to the right of kTitleText, so only a caption longer than that reaches it.
    EXPECT_GT(WhitePixelsIn(longer, QRect(100, 6, 60, 14)), 10);
}

} // namespace
