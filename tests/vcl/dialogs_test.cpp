// Message dialogs answered through their real buttons and keys.
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "support/vcl/testing.h"

#include <QImage>
#include <cstdio>
#include <gmock/gmock.h>
#include <unistd.h>

namespace {

namespace t = glimra::testing;
using ::testing::ElementsAreArray;

struct Answer {
    enum Kind { Enter, Escape, Click, CloseBox, Quit } kind;
    // Used by Click alone; the other kinds leave it empty.
    std::string button = {};
};

struct DialogCase {
    const char* name;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    Answer answer;
    int result;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// DialogCase. Failures then show the name of the case instead of its raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

struct Seen {
    int shown = 0;
    std::string caption, text;
    std::vector<std::string> buttons;
    // Starts as true, so that expecting false can succeed only if the hook has run and found no
    // form.
    bool hasForm = true;
};

class MessageDlgTest : public ::testing::TestWithParam<DialogCase> {
  protected:
    // The hook and the quit request are shared by the whole program. A hook left behind would
    // point at a destroyed fixture, and a request left behind would end the loops of the next
    // test.
    void TearDown() override {
        t::OnModalShown(nullptr);
        ResetQuitRequest();
    }

    // Shows the dialog and answers it as `answer` says.
    int Show(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
             const Answer& answer) {
        // MessageDlg does not return until it is answered, so the answer has to be set up
        // beforehand and is given from inside the dialog's own loop. What the dialog shows is
        // copied into seen first, since the window is gone by the time the test checks it.
        t::OnModalShown([this, answer](t::ModalWindow& w) {
            ++seen.shown;
            seen.caption = w.Caption();
            seen.text = w.Text();
            seen.buttons = w.Buttons();
            seen.hasForm = w.Form() != nullptr;
            switch (answer.kind) {
            case Answer::Enter:
                w.PressKey(VK_RETURN);
                break;
            case Answer::Escape:
                w.PressKey(VK_ESCAPE);
                break;
            case Answer::Click:
                w.Click(answer.button);
                break;
            case Answer::CloseBox:
                w.CloseBox();
                break;
            case Answer::Quit:
                // Answers with no button at all: the dialog must end because the application is
                // ending, and gives mrCancel.
                Application->Terminate();
                break;
            }
        });
        return MessageDlg(text, kind, buttons, 0);
    }

    Seen seen;
};

// Runs once for each row of the table below. Besides the result, it checks that the dialog came up
// exactly once, so a result given without showing anything would fail.
TEST_P(MessageDlgTest, ReturnsTheResultOfTheAnswer) {
    const DialogCase& c = GetParam();
    EXPECT_EQ(Show("Something happened 5", c.kind, c.buttons, c.answer), c.result);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, "Something happened 5");
    EXPECT_FALSE(seen.hasForm);
}

const Answer enter{Answer::Enter}, escape{Answer::Escape}, closeBox{Answer::CloseBox},
    quit{Answer::Quit};
// The caption must match the button's own, including the ampersand that marks its access key, as
// in "&Yes".
Answer Click(std::string caption) {
    return {Answer::Click, std::move(caption)};
}

// Escape and the close box are not the same answer. With OK alone, Escape gives mrOk and the close
// box mrCancel; with Yes and No, Escape gives mrNo and the close box again mrCancel. Escape gives
// mrCancel where there is a Cancel button.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageDlgTest,
    ::testing::Values(
        DialogCase{"ErrorEnter", mtError, {mbOK}, enter, mrOk},
        DialogCase{"ErrorEscape", mtError, {mbOK}, escape, mrOk},
        DialogCase{"ErrorClickOK", mtError, {mbOK}, Click("OK"), mrOk},
        DialogCase{"ErrorCloseBox", mtError, {mbOK}, closeBox, mrCancel},
        DialogCase{"ErrorQuit", mtError, {mbOK}, quit, mrCancel},
        DialogCase{"QuestionEnter", mtInformation, {mbYes, mbNo}, enter, mrYes},
        DialogCase{"QuestionEscape", mtInformation, {mbYes, mbNo}, escape, mrNo},
        DialogCase{"QuestionClickYes", mtInformation, {mbYes, mbNo}, Click("&Yes"), mrYes},
        DialogCase{"QuestionClickNo", mtInformation, {mbYes, mbNo}, Click("&No"), mrNo},
        DialogCase{"QuestionCloseBox", mtInformation, {mbYes, mbNo}, closeBox, mrCancel},
        DialogCase{"QuestionQuit", mtInformation, {mbYes, mbNo}, quit, mrCancel},
        DialogCase{"ThreeEnter", mtConfirmation, {mbYes, mbNo, mbCancel}, enter, mrYes},
        DialogCase{"ThreeEscape", mtConfirmation, {mbYes, mbNo, mbCancel}, escape, mrCancel},
        DialogCase{"OkCancelClickCancel", mtWarning, {mbOK, mbCancel}, Click("Cancel"), mrCancel},
        DialogCase{"OkCancelEnter", mtWarning, {mbOK, mbCancel}, enter, mrOk}),
    [](const auto& info) { return std::string(info.param.name); });

// The buttons are a set, so the order they are written in does not count: No, Yes is shown as Yes,
// No, and all four come out as Yes, No, OK, Cancel. This is a TEST_F on a parameterised fixture,
// so it must not call GetParam.
TEST_F(MessageDlgTest, CaptionsAndButtonsInOrder) {
    Show("Terminate the application?", mtInformation, {mbNo, mbYes}, Click("&No"));
    EXPECT_EQ(seen.caption, "Information");
    EXPECT_THAT(seen.buttons, ElementsAreArray({"&Yes", "&No"}));
    Show("x", mtError, {mbOK}, enter);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_THAT(seen.buttons, ElementsAreArray({"OK"}));
    Show("x", mtConfirmation, {mbCancel, mbOK, mbYes, mbNo}, enter);
    EXPECT_EQ(seen.caption, "Confirm");
    EXPECT_THAT(seen.buttons, ElementsAreArray({"&Yes", "&No", "OK", "Cancel"}));
    Show("x", mtWarning, {mbOK}, enter);
    EXPECT_EQ(seen.caption, "Warning");
}

TEST_F(MessageDlgTest, ShownCentredWithIconTextAndButtons) {
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = "/tmp/vcl_message_dialog-" + std::to_string(getpid()) + ".png";
    bool centred = false, saved = false;
    t::OnModalShown([&](t::ModalWindow& w) {
        // The findings are stored and checked after the dialog has closed; the key press that ends
        // the loop is reached whatever they are.
        centred = w.Centred();
        saved = w.Screenshot(path);
        w.PressKey(VK_RETURN);
    });
    EXPECT_EQ(MessageDlg("Terminate the application?", mtInformation, {mbYes, mbNo}, 0), mrYes);
    EXPECT_TRUE(centred);
    ASSERT_TRUE(saved);
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The picture is already in memory, so the file can be moved to a fixed name where it is easy
    // to find.
    std::rename(path.c_str(), "/tmp/vcl_message_dialog.png");
    // The icon stands at the top left, the buttons below the text, centred as a row.
    auto coloured = [&](QRect r) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as coloured when red or green is more than 40 away from blue.
                // Greys, black and white have equal parts and count as nothing, so the dialog's
                // face and text do not add to the number.
                n += std::abs(c.red() - c.blue()) > 40 || std::abs(c.green() - c.blue()) > 40;
            }
        return n;
    };
    EXPECT_GT(coloured(QRect(12, 12, 32, 32)), 50) << "the information icon";
    const int w = image.width(), h = image.height();
    // Two buttons of 75 with a gap of 6 make a row of 156. In a picture 256 wide the row would
    // start at 50 and the second button at 131; the point tested lies one pixel further in, at
    // 132.
    const int row = 2 * 75 + 6;
    // The style keeps the outermost pixel of a button for the default button's rim.
    const QPoint no((w - row) / 2 + 75 + 6 + 1, h - 12 - 25 + 1);
    EXPECT_EQ(image.pixelColor(no).rgb(), QColor(255, 255, 255).rgb())
        << "the light top-left edge of the second button";
    // Three pixels left of that point is two pixels outside the second button, within the gap of
    // 6, where the dialog's face must show.
    EXPECT_EQ(image.pixelColor(no.x() - 3, no.y() + 10).rgb(), QColor(192, 192, 192).rgb())
        << "the gap between the buttons";
}

// Ending the dialog must not use up the request, as an outer loop would then go on running.
TEST_F(MessageDlgTest, TheQuitRequestOutlivesTheDialog) {
    EXPECT_EQ(Show("x", mtError, {mbOK}, quit), mrCancel);
    EXPECT_TRUE(QuitRequested()) << "the loops around the dialog must end too";
}

TEST_F(MessageDlgTest, AnEscapeWithNoCancellingButtonAnswersNothing) {
    // Yes alone: Escape leaves the dialog open; the close box then gives mrCancel.
    t::OnModalShown([this](t::ModalWindow& w) {
        ++seen.shown;
        // Must have no effect here, so that the close box on the next line still finds an open
        // dialog.
        w.PressKey(VK_ESCAPE);
        w.CloseBox();
    });
    EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbYes}, 0), mrCancel);
}

} // namespace

namespace {

TEST_F(MessageDlgTest, ADialogOpenedByAClickIsAnsweredByClicks) {
    // A handler of a button click shows the dialog; the dialog's button is clicked in turn.
    auto form = std::make_unique<TForm>(nullptr);
    auto* start = new TButton(form.get());
    start->Caption("Start");
    start->Parent(form.get());
    // No dialog result used here is -1, so the check at the end also fails if the click never
    // reached the handler.
    int result = -1;
    // The dialog's loop runs inside the click handler, so the second click is handled while the
    // first is still under way.
    start->OnClick([&](TObject*) { result = MessageDlg("x", mtError, {mbOK}, 0); });
    t::OnModalShown([](t::ModalWindow& w) { w.Click("OK"); });
    // The form has to be on screen before its button can be clicked.
    form->Show();
    t::ClickOn(*start);
    EXPECT_EQ(result, mrOk);
}

} // namespace
