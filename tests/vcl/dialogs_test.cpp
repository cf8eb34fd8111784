// Message dialogs answered through their real buttons and keys.
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/testing.h"

#include <gmock/gmock.h>

namespace {

namespace t = glimra::testing;
using ::testing::ElementsAreArray;

struct Answer {
    enum Kind { Enter, Escape, Click, CloseBox, Quit } kind;
    std::string button = {};
};

struct DialogCase {
    const char* name;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    Answer answer;
    int result;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

struct Seen {
    int shown = 0;
    std::string caption, text;
    std::vector<std::string> buttons;
    bool hasForm = true;
};

class MessageDlgTest : public ::testing::TestWithParam<DialogCase> {
  protected:
    void TearDown() override {
        t::OnModalShown(nullptr);
        ResetQuitRequest();
    }

    // Shows the dialog and answers it as `answer` says.
    int Show(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
             const Answer& answer) {
        t::OnModalShown([this, answer](t::ModalWindow& w) {
            ++seen.shown;
            seen.caption = w.Caption();
            seen.text = w.Text();
            seen.buttons = w.Buttons();
            seen.hasForm = w.Form() != nullptr;
            switch (answer.kind) {
            case Answer::Enter: w.PressKey(VK_RETURN); break;
            case Answer::Escape: w.PressKey(VK_ESCAPE); break;
            case Answer::Click: w.Click(answer.button); break;
            case Answer::CloseBox: w.CloseBox(); break;
            case Answer::Quit: Application->Terminate(); break;
            }
        });
        return MessageDlg(text, kind, buttons, 0);
    }

    Seen seen;
};

TEST_P(MessageDlgTest, ReturnsTheResultOfTheAnswer) {
    const DialogCase& c = GetParam();
    EXPECT_EQ(Show("Something happened 5", c.kind, c.buttons, c.answer), c.result);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, "Something happened 5");
    EXPECT_FALSE(seen.hasForm);
}

const Answer enter{Answer::Enter}, escape{Answer::Escape}, closeBox{Answer::CloseBox},
    quit{Answer::Quit};
Answer Click(std::string caption) { return {Answer::Click, std::move(caption)}; }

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
        DialogCase{"OkCancelClickCancel", mtWarning, {mbOK, mbCancel}, Click("Cancel"),
                   mrCancel},
        DialogCase{"OkCancelEnter", mtWarning, {mbOK, mbCancel}, enter, mrOk}),
    [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(MessageDlgTest, TheQuitRequestOutlivesTheDialog) {
    EXPECT_EQ(Show("x", mtError, {mbOK}, quit), mrCancel);
    EXPECT_TRUE(QuitRequested()) << "the loops around the dialog must end too";
}

TEST_F(MessageDlgTest, AnEscapeWithNoCancellingButtonAnswersNothing) {
    // Yes alone: Escape leaves the dialog open; the close box then gives mrCancel.
    t::OnModalShown([this](t::ModalWindow& w) {
        ++seen.shown;
        w.PressKey(VK_ESCAPE);
        w.CloseBox();
    });
    EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbYes}, 0), mrCancel);
}

} // namespace
