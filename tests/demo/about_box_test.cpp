// The About box, shown by writing True to the control's About property.
#include "control/about_box.h"
#include "demo/support/demo_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

using namespace glimra::testing;

namespace {

// What the box looked like while it was shown.
struct Shown {
    // Dangles once the box is freed, so after an OK close it may be compared with null but not
    // dereferenced.
    TAboutBox* box = nullptr;
    bool visible = false;
    bool centred = false;
    bool focusOnOk = false;
    // Starts true, the opposite of what the test expects, so a look that never happened cannot
    // pass.
    bool aboutReadWhileShown = true;
    bool ownedByApplication = false;
    bool isModuleReference = false;
    std::vector<std::string> buttons;
};

// Must run while the box is open, since it reads live window state. For a form of another class it
// returns early with box null, which the test asserts on before the other fields.
Shown Look(ModalWindow& w) {
    Shown s;
    s.box = dynamic_cast<TAboutBox*>(w.Form());
    if (!s.box) return s;
    HWND h = s.box->Handle();
    s.visible = IsWindowVisible(h);
    RECT r{};
    GetWindowRect(h, &r);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Midpoints are compared with a tolerance of 2 pixels because both sides round. On a 1920
    // pixel wide screen QRect's centre is 959, while a box from 809 to 1111 has its middle at 960,
    // a difference of 1.
    s.centred = std::abs((r.left + r.right) / 2 - screen.center().x()) <= 2 &&
                std::abs((r.top + r.bottom) / 2 - screen.center().y()) <= 2;
    s.focusOnOk = FocusedControl() == s.box->OKButton;
    s.aboutReadWhileShown = Form1->Glimra1->About();
    s.ownedByApplication = s.box->Owner() == Application;
    s.isModuleReference = AboutBox == s.box;
    s.buttons = w.Buttons();
    return s;
}

struct CloseCase {
    const char* name;
    std::function<void(ModalWindow&)> close;
    // Whether closing this way destroys the box or merely hides it.
    bool freed;
};

// Enter and a click both go through the OK button and free the box; the window's close box leaves
// it alive and hidden.
const CloseCase kCloses[] = {
    {"Enter", [](ModalWindow& w) { w.PressKey(VK_RETURN); }, true},
    {"OkButton", [](ModalWindow& w) { w.Click("OK"); }, true},
    {"CloseBox", [](ModalWindow& w) { w.CloseBox(); }, false},
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutClose : public DemoTest, public ::testing::WithParamInterface<CloseCase> {};

} // namespace

TEST_P(AboutClose, ShowsTheBoxCentredWithFocusOnOk) {
    LoadAndShow();
    // Drops the messages sent while loading, so that the trace checked at the end covers the About
    // write alone.
    trace.Clear();
    Shown shown;
    // The answer has to be queued before the write below: the box is modal, so About(true) does
    // not return until something closes it. Capturing by reference works because shown outlives
    // that call.
    answers.push_back([&](ModalWindow& w) {
        // Lets pending window work finish first, as visibility and focus are read from the live
        // window.
        Settle();
        shown = Look(w);
        GetParam().close(w);
    });
    Form1->Glimra1->About(true);

    // Stops the test here if there was no window or more than one, since modals[0] is read next.
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].caption, "About");
    ASSERT_NE(shown.box, nullptr) << "the modal window was no About box";
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.centred);
    EXPECT_TRUE(shown.focusOnOk);
    // About reads False even while the box is open, and again after it: the write acts as a
    // command and leaves no state behind.
    EXPECT_FALSE(shown.aboutReadWhileShown);
    EXPECT_TRUE(shown.ownedByApplication);
    EXPECT_TRUE(shown.isModuleReference);
    EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(Form1->Glimra1->About());
    EXPECT_TRUE(trace.Calls().empty()) << "the box involves no capture message";
    if (GetParam().freed) {
        // The one component left is there without any box too, as AboutFalseDoesNothing shows,
        // which is why a box that stays is found at index 1.
        EXPECT_EQ(Application->ComponentCount(), 1) << "the box is freed";
    } else {
        ASSERT_EQ(Application->ComponentCount(), 2) << "the box stays, owned by the application";
        EXPECT_EQ(Application->Components(1), shown.box);
        // The handle can still be queried because closing hid the window without destroying the
        // form.
        EXPECT_FALSE(IsWindowVisible(shown.box->Handle()));
    }
}

// The case name becomes the end of the test's name, as in
// Demo/AboutClose.ShowsTheBoxCentredWithFocusOnOk/Enter, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Demo, AboutClose, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoTest, AboutFalseDoesNothing) {
    LoadAndShow();
    Form1->Glimra1->About(false);
    EXPECT_TRUE(modals.empty());
    EXPECT_EQ(Application->ComponentCount(), 1);
    // Also requires that no earlier test in the process has left the global pointer set.
    EXPECT_EQ(AboutBox, nullptr);
}

TEST_F(DemoTest, EscapeDoesNotCloseTheAboutBox) {
    LoadAndShow();
    bool stillShown = false;
    // Starts at a value other than mrNone, so the comparison below proves that the answer ran.
    TModalResult resultAfterEscape = -1;
    answers.push_back([&](ModalWindow& w) {
        Settle();
        w.PressKey(VK_ESCAPE);
        // Escape's effects must be processed before looking, or a box about to close would still
        // appear to be shown.
        Settle();
        stillShown = IsWindowVisible(w.Form()->Handle());
        resultAfterEscape = w.Form()->ModalResult();
        // Escape leaves the modal loop running, so the answer has to end it itself.
        w.Click("OK");
    });
    Form1->Glimra1->About(true);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(resultAfterEscape, mrNone);
    EXPECT_EQ(Application->ComponentCount(), 1) << "OK freed it in the end";
}

TEST_F(DemoTest, EachWriteMakesANewBoxAndClosedBoxesLiveOn) {
    LoadAndShow();
    std::vector<TForm*> boxes;
    // One answer is queued for each of the two writes, as each opens its own modal window.
    for (int i = 0; i < 2; ++i)
        answers.push_back([&](ModalWindow& w) {
            boxes.push_back(w.Form());
            w.CloseBox();
        });
    Form1->Glimra1->About(true);
    Form1->Glimra1->About(true);
    ASSERT_EQ(boxes.size(), 2u);
    // Differing addresses prove two separate boxes because the first is still alive; a freed one
    // could have had its address reused.
    EXPECT_NE(boxes[0], boxes[1]);
    // The global follows the newest box, while the application keeps both in the order they were
    // made.
    EXPECT_EQ(AboutBox, boxes[1]);
    ASSERT_EQ(Application->ComponentCount(), 3);
    EXPECT_EQ(Application->Components(1), boxes[0]);
    EXPECT_EQ(Application->Components(2), boxes[1]);
}

TEST_F(DemoTest, TheAboutBoxHasItsStoredDesign) {
    LoadAndShow();
    // Set inside the answer, since a failed ASSERT there leaves just the lambda; the check at the
    // end shows that the design was really examined.
    bool looked = false;
    answers.push_back([&](ModalWindow& w) {
        Settle();
        auto* box = dynamic_cast<TAboutBox*>(w.Form());
        ASSERT_NE(box, nullptr);
        looked = true;
        EXPECT_EQ(box->ClientWidth(), 296);
        EXPECT_EQ(box->ClientHeight(), 213);
        EXPECT_EQ(box->Color(), clNavy);
        EXPECT_EQ(box->BorderStyle(), bsDialog);
        EXPECT_EQ(box->Position(), poScreenCenter);
        EXPECT_EQ(box->ActiveControl(), box->OKButton);
        EXPECT_EQ(box->Font()->Name(), "System");
        EXPECT_EQ(box->TextHeight(), 16);
        // A dialog border has no sizing frame, so the window style must agree with the BorderStyle
        // property.
        EXPECT_FALSE(GetWindowStyle(box->Handle()) & WS_THICKFRAME);

        for (TPanel* p : {box->Panel1, box->Panel2}) {
            EXPECT_EQ(p->BevelInner(), bvRaised);
            EXPECT_EQ(p->BevelOuter(), bvLowered);
            EXPECT_EQ(p->Caption(), "");
        }
        EXPECT_EQ(box->Panel2->Parent(), box->Panel1);
        EXPECT_EQ(box->Address->Parent(), box->Panel1);
        EXPECT_EQ(box->Version->Parent(), box->Panel2);

        EXPECT_EQ(box->ProductName->Caption(), "Glimra 32");
        EXPECT_EQ(box->ProductName->Color(), clSilver);
        EXPECT_EQ(box->ProductName->Font()->Color(), clBlue);
        EXPECT_EQ(box->ProductName->Alignment(), taCenter);
        EXPECT_NE(box->Version->Caption().find("2.0"), std::string::npos);
        EXPECT_NE(box->Copyright->Caption().find("\xC2\xA9"), std::string::npos);
        EXPECT_NE(box->Comments->Caption().find("@example.org"), std::string::npos);
        EXPECT_EQ(box->Label1->Caption(), "Mail to:");
        EXPECT_EQ(box->Label1->Font()->Color(), clBlue);
        // Name; street; city, state and postal code, whatever the font's widths.
        const std::string address = box->Address->Caption();
        EXPECT_EQ(std::count(address.begin(), address.end(), '\n'), 2);
        EXPECT_TRUE(box->Address->WordWrap());
        EXPECT_FALSE(box->Address->AutoSize());
        EXPECT_EQ(box->Address->Width(), 161);
        EXPECT_EQ(box->Address->Height(), 41);

        TBitBtn& ok = *box->OKButton;
        EXPECT_EQ(ok.Kind(), bkOK);
        EXPECT_EQ(ok.Caption(), "OK");
        EXPECT_EQ(ok.ModalResult(), mrOk);
        // Default lets Enter press this button. With Cancel off, Escape has no button to press,
        // which is the behaviour EscapeDoesNotCloseTheAboutBox relies on.
        EXPECT_TRUE(ok.Default());
        EXPECT_FALSE(ok.Cancel());
        EXPECT_EQ(ok.Margin(), 2);
        EXPECT_EQ(ok.Spacing(), -1);
        EXPECT_EQ(ok.Left(), 111);
        EXPECT_EQ(ok.Top(), 178);

        // Kept for a person to compare with the design.
        EXPECT_TRUE(SaveScreenshot(*box, "about_box.png"));
        w.Click("OK");
    });
    Form1->Glimra1->About(true);
    EXPECT_TRUE(looked);
}
