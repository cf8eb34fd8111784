/*
 * Sends synthetic Qt mouse and key events to the widgets behind window handles and checks which
 * window messages come out; focus changes and painting are covered as well. The fixture gives the
 * input tests a visible top window and a framed child that write to one MessageLog, cleared once
 * both exist so that creation messages stay out of the results. Click and Key deliver with
 * sendEvent, so the procedures have already run when these helpers return.
 */
#include "win/qt_bridge.h"
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <gmock/gmock.h>

using namespace glimra::win::testing;
using ::testing::ElementsAre;

namespace {

// The press lists the button as held and the release lists none, which is why the tests expect
// MK_LBUTTON with the down message and 0 with the up message. `widget` must outlive both events,
// even when the press destroys its window.
void Click(QWidget* widget, Qt::MouseButton button, QPoint at) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Sends a press without a release. The text travels beside the key code: for Qt::Key_A with "a"
// the tests expect WM_KEYDOWN with 'A' and then WM_CHAR with 'a'.
void Key(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        top = CreateWindowExA(0, "top", WS_VISIBLE, 0, 0, 300, 200, 0, log.Procedure());
        child = CreateWindowExA(0, "c", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 10, 10,
                                168, 147, top, log.Procedure());
        log.Clear();
    }
    void TearDown() override { DestroyWindow(top); }
    MessageLog log;
    HWND top = 0, child = 0;
};

// The child has a caption and a sizing border, yet the expected position is the one given to the
// client widget, with no frame offset added. SizeParam packs (12, 34) as 12 | 34 << 16 = 2228236.
TEST_F(Input, ClicksOnTheClientAreaReachTheProcedureInClientCoordinates) {
    QWidget* client = glimra::win::ClientWidget(child);
    Click(client, Qt::LeftButton, QPoint(12, 34));
    Click(client, Qt::RightButton, QPoint(5, 6));
    std::vector<Received> mouse;
    for (const Received& r : log.All())
        if (r.msg >= WM_LBUTTONDOWN && r.msg <= WM_RBUTTONUP) mouse.push_back(r);
    EXPECT_THAT(mouse, ElementsAre(Received{child, WM_LBUTTONDOWN, MK_LBUTTON, SizeParam(12, 34)},
                                   Received{child, WM_LBUTTONUP, 0, SizeParam(12, 34)},
                                   Received{child, WM_RBUTTONDOWN, MK_RBUTTON, SizeParam(5, 6)},
                                   Received{child, WM_RBUTTONUP, 0, SizeParam(5, 6)}));
}

TEST_F(Input, KeysArriveAsVirtualKeysAndCharacters) {
    QWidget* client = glimra::win::ClientWidget(child);
    Key(client, Qt::Key_Escape, "\x1b");
    Key(client, Qt::Key_Return, "\r");
    Key(client, Qt::Key_A, "a");
    Key(client, Qt::Key_7, "7");
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Received& r : log.All())
        if (r.msg == WM_KEYDOWN || r.msg == WM_CHAR) keys.emplace_back(r.msg, r.wParam);
    EXPECT_THAT(
        keys,
        ElementsAre(std::pair(WM_KEYDOWN, WPARAM(VK_ESCAPE)), std::pair(WM_CHAR, WPARAM(0x1B)),
                    std::pair(WM_KEYDOWN, WPARAM(VK_RETURN)), std::pair(WM_CHAR, WPARAM('\r')),
                    std::pair(WM_KEYDOWN, WPARAM('A')), std::pair(WM_CHAR, WPARAM('a')),
                    std::pair(WM_KEYDOWN, WPARAM('7')), std::pair(WM_CHAR, WPARAM('7'))));
}

TEST_F(Input, ContentWidgetInputIsReportedAndStillHandledByTheWidget) {
    auto* edit = new QLineEdit;
    const WindowGuard field(glimra::win::CreateWindowForWidget(
        0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, log.Procedure(), edit));
    // The line edit must still insert the text, so reporting the key to the procedure may not
    // swallow the event.
    Key(edit, Qt::Key_Q, "q");
    EXPECT_EQ(edit->text(), "q");
    EXPECT_EQ(log.Of(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(log.Of(WM_KEYDOWN).front().hwnd, field.get());
}

TEST_F(Input, WindowClosedByItsOwnClickSurvivesTheEvent) {
    const HWND doomed = CreateWindowExA(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                        log.Procedure([](HWND h, UINT m, WPARAM, LPARAM) {
                                            if (m == WM_LBUTTONDOWN) DestroyWindow(h);
                                        }));
    QPointer<QWidget> widget = glimra::win::ClientWidget(doomed);
    // The press destroys the window, but Click still sends the release to the same widget pointer.
    // The widget therefore has to stay alive until ProcessPendingMessages runs, and only then does
    // the QPointer turn null.
    Click(widget, Qt::LeftButton, QPoint(3, 3));
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_TRUE(log.Of(WM_LBUTTONUP).empty()) << "the release reached a destroyed window";
    ProcessPendingMessages();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(Input, SetFocusTellsBothWindows) {
    const HWND other =
        CreateWindowExA(0, "", WS_CHILD | WS_VISIBLE, 200, 0, 50, 50, top, log.Procedure());
    SetFocus(child);
    log.Clear();
    EXPECT_EQ(SetFocus(other), child);
    EXPECT_EQ(GetFocus(), other);
    // Each message names the other window in wParam: the loser gets the winner's handle and the
    // winner gets the loser's.
    EXPECT_THAT(log.All(), ElementsAre(Received{child, WM_KILLFOCUS, other, 0},
                                       Received{other, WM_SETFOCUS, child, 0}));
    DestroyWindow(other);
    EXPECT_EQ(GetFocus(), 0u);
}

TEST(Paint, WmPaintDrawsThroughTheCurrentPainter) {
    bool painterDuringPaint = false;
    const WindowGuard hwnd(CreateWindowExA(0, "", WS_VISIBLE, 0, 0, 40, 30, 0,
                                           [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                               if (m == WM_PAINT) {
                                                   QPainter* p = glimra::win::CurrentPainter();
                                                   painterDuringPaint = p != nullptr;
                                                   // Fills the left 20 of 40 columns, so x = 5 must
                                                   // come out red and x = 35 must not.
                                                   if (p) p->fillRect(0, 0, 20, 30, Qt::red);
                                                   return 0;
                                               }
                                               return DefWindowProcA(h, m, w, l);
                                           }));
    EXPECT_EQ(glimra::win::CurrentPainter(), nullptr);
    // grab() renders the widget before it returns, so the procedure has handled WM_PAINT by the
    // time the flag is checked.
    const QImage image = glimra::win::ClientWidget(hwnd)->grab().toImage();
    EXPECT_TRUE(painterDuringPaint);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(35, 5), QColor(Qt::red));
    EXPECT_EQ(glimra::win::CurrentPainter(), nullptr);
}

} // namespace
