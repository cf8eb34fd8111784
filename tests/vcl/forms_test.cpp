// Forms shown modally, the bitmap OK button, and the application object's loop.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/support/watchdog.h"
#include "support/vcl/testing.h"

#include "win/qt_bridge.h"

#include <QGuiApplication>
#include <QScreen>
#include <gmock/gmock.h>
#include <memory>

namespace {

namespace t = glimra::testing;

// Lies above WM_USER, the range left to a window class for its own messages.
constexpr UINT kAnswerLater = WM_USER + 5;

// A form that runs `answer` when a posted kAnswerLater message reaches it.
class TLaterForm : public TForm {
  public:
    explicit TLaterForm(TComponent* owner) : TForm(owner) {
        OnMessage(kAnswerLater, [this](TMessage&) {
            // Calling an empty std::function throws, so a message that arrives before an answer is
            // set is ignored.
            if (answer) answer();
        });
    }
    std::function<void()> answer;
};

class ModalFormTest : public ::testing::Test {
  protected:
    // Sizes are set on the client area, so the expected numbers in the tests do not depend on the
    // frame. The edit is there to hold the focus in tests where it must not be on the button.
    void SetUp() override {
        form->Caption("About");
        form->BorderStyle(bsDialog);
        form->Position(poScreenCenter);
        form->ClientWidth(296);
        form->ClientHeight(213);
        edit = new TEdit(form.get());
        edit->SetBounds(8, 8, 100, 21);
        edit->Parent(form.get());
        ok = new TBitBtn(form.get());
        ok->SetBounds(111, 178, 77, 27);
        ok->Kind(bkOK);
        ok->Parent(form.get());
    }
    void TearDown() override {
        t::OnModalShown(nullptr);
        ResetQuitRequest();
    }

    // Owns the edit and the button; the two plain pointers below are valid only as long as it is.
    std::unique_ptr<TLaterForm> form = std::make_unique<TLaterForm>(nullptr);
    TEdit* edit = nullptr;
    TBitBtn* ok = nullptr;
};

TEST_F(ModalFormTest, TheOkKindGivesCaptionResultAndDefault) {
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    EXPECT_FALSE(ok->Cancel());
}

// Focus and position are taken down while the form is open, because it is hidden again once
// ShowModal returns.
TEST_F(ModalFormTest, ShownCentredWithTheFocusOnTheActiveControl) {
    form->ActiveControl(ok);
    TWinControl* focused = nullptr;
    int left = -1, top = -1;
    t::OnModalShown([&](t::ModalWindow& w) {
        EXPECT_EQ(w.Form(), form.get());
        EXPECT_EQ(w.Caption(), "About");
        EXPECT_EQ(w.Text(), "");
        focused = t::FocusedControl();
        left = form->Left();
        top = form->Top();
        w.Click("OK");
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(focused, ok);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of the space left over goes to each side: on a free area 1024 wide, (1024 - 296) / 2
    // puts the form 364 from its left edge.
    EXPECT_EQ(left, screen.x() + (screen.width() - 296) / 2);
    EXPECT_EQ(top, screen.y() + (screen.height() - 213) / 2);
    EXPECT_EQ(form->ClientWidth(), 296);
    EXPECT_EQ(form->ClientHeight(), 213);
    EXPECT_FALSE(IsWindowVisible(form->Handle())) << "hidden again when ShowModal returns";
}

TEST_F(ModalFormTest, ADialogFrameHasACloseBoxAndNoWayToResize) {
    form->Show();
    QWidget* frame = glimra::win::FrameWidget(form->Handle());
    ASSERT_NE(frame, nullptr);
    // Equal minimum and maximum sizes are what keep the user from resizing the frame.
    EXPECT_EQ(frame->minimumSize(), QSize(296, 213));
    EXPECT_EQ(frame->maximumSize(), QSize(296, 213));
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame->windowTitle(), "About");
}

TEST_F(ModalFormTest, EnterPressesTheOkButtonEscapeDoesNot) {
    // With the focus in the edit, Enter can reach the button only through its being the default
    // one.
    form->ActiveControl(edit);
    int escapes = 0;
    t::OnModalShown([&](t::ModalWindow& w) {
        w.PressKey(VK_ESCAPE);
        // Set to 1 if the form still has no result after Escape. The Enter that follows then ends
        // the loop, so mrOk alone would not show that Escape did nothing.
        escapes = form->ModalResult() == mrNone ? 1 : 0;
        w.PressKey(VK_RETURN);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(escapes, 1) << "Escape must leave the form open";
}

TEST_F(ModalFormTest, TheCloseBoxGivesCancel) {
    t::OnModalShown([](t::ModalWindow& w) { w.CloseBox(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindow(form->Handle())) << "the close box hides a modal form, it keeps it";
}

TEST_F(ModalFormTest, TheApplicationEndingGivesCancel) {
    t::OnModalShown([](t::ModalWindow&) { Application->Terminate(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(QuitRequested());
}

TEST_F(ModalFormTest, AnAnswerGivenLaterStillEndsTheLoop) {
    t::ModalWindow* shown = nullptr;
    t::OnModalShown([&](t::ModalWindow& w) {
        // Kept for use after the hook has returned, which works only while the modal loop is still
        // running.
        shown = &w;
        // Posted, not sent, so the hook returns first and the modal loop itself must fetch and
        // deliver the message. The click then comes from inside that delivery.
        PostMessageA(form->Handle(), kAnswerLater, 0, 0);
    });
    form->answer = [&] { shown->Click("OK"); };
    Watchdog watchdog(5000);
    EXPECT_EQ(form->ShowModal(), mrOk);
    // The loop must have ended through the click, not through the watchdog.
    EXPECT_FALSE(watchdog.Fired());
}

} // namespace

namespace {

// The frame is held at its size by equal limits, so a change from code must move those too. 400 is
// above the old maximum width of 296, and 150 is below the old minimum height of 213.
TEST_F(ModalFormTest, ADialogFrameTakesANewClientSizeFromCode) {
    form->Show();
    form->ClientWidth(400);
    form->ClientHeight(150);
    QWidget* frame = glimra::win::FrameWidget(form->Handle());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), QSize(400, 150));
    EXPECT_EQ(frame->maximumSize(), QSize(400, 150));
    EXPECT_EQ(form->ClientWidth(), 400);
}

} // namespace

namespace {

TEST(ModalForm, AFormFreedInsideItsOwnLoopEndsItWithCancel) {
    // A plain pointer, because the form is deleted from within its own loop; an owning pointer
    // would free it again.
    auto* form = new TForm(nullptr);
    auto* ok = new TBitBtn(form);
    ok->Kind(bkOK);
    ok->Parent(form);
    // The delete happens while ShowModal is still running on the form, so ShowModal must notice
    // this and return mrCancel without using the object again.
    glimra::testing::OnModalShown([&](glimra::testing::ModalWindow&) { delete form; });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // The hook refers to a local variable of this test, and there is no fixture here to remove it.
    glimra::testing::OnModalShown(nullptr);
}

} // namespace
