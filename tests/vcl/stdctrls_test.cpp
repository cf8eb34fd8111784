// Edits, check boxes and buttons through their widgets; stored values raise no events.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "support/vcl/testing.h"

#include <gmock/gmock.h>
#include <memory>

namespace {

namespace t = glimra::testing;

// SetUp does not show the form; a test that needs keys or clicks adds its controls first and then
// calls Show.
class StdCtrlsTest : public ::testing::Test {
  protected:
    void SetUp() override { form->SetBounds(0, 0, 300, 200); }
    // The form is both owner and parent of the new control, so the returned pointer is valid only
    // while the form lives and must not be deleted by the test.
    template <class C> C* Add(int left, int top, int width, int height) {
        auto* c = new C(form.get());
        c->SetBounds(left, top, width, height);
        c->Parent(form.get());
        return c;
    }
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
};

TEST_F(StdCtrlsTest, AnOemEditKeepsTypedTextTo8BitCharacters) {
    auto* edit = Add<TEdit>(8, 8, 153, 21);
    // The same euro sign typed into an edit without OEMConvert stays whole, which ties the '?' to
    // that property.
    auto* plain = Add<TEdit>(8, 40, 153, 21);
    edit->OEMConvert(true);
    int changes = 0;
    edit->OnChange([&](TObject*) { ++changes; });
    form->Show();
    t::Type(*edit, "c:\xC3\xA9\xE2\x82\xAC"); // c, colon, e-acute (8-bit), euro sign (not)
    EXPECT_EQ(edit->Text(), "c:\xC3\xA9?");
    // The character replaced by '?' counts as one change like the others: four characters typed,
    // four events.
    EXPECT_EQ(changes, 4);
    t::Type(*plain, "\xE2\x82\xAC");
    EXPECT_EQ(plain->Text(), "\xE2\x82\xAC");
}

TEST_F(StdCtrlsTest, MaxLengthLimitsTypingNotTheText) {
    auto* edit = Add<TEdit>(8, 8, 153, 21);
    edit->MaxLength(3);
    form->Show();
    t::Type(*edit, "abcdef");
    EXPECT_EQ(edit->Text(), "abc");
    // Eleven characters set in code pass whole although MaxLength is 3; the limit binds only keys.
    edit->Text("longer text");
    EXPECT_EQ(edit->Text(), "longer text");
    // The widget holds the whole text: one backspace takes one character off it.
    t::Focus(*edit);
    // The caret has to be at the end, or Back would take a character from elsewhere or none at
    // all.
    t::PressKey(t::keys::End);
    t::PressKey(t::keys::Back);
    EXPECT_EQ(edit->Text(), "longer tex");
}

TEST_F(StdCtrlsTest, CheckBoxClicksTickAndRaiseOnClick) {
    auto* box = Add<TCheckBox>(8, 56, 57, 17);
    box->Caption("Enable");
    std::vector<bool> seen;
    // Recording Checked inside the handler shows that the box has already changed state when
    // OnClick runs.
    box->OnClick([&](TObject*) { seen.push_back(box->Checked()); });
    form->Show();
    t::ClickOn(*box);
    t::ClickOn(*box);
    // The two clicks left the box unticked, so this is a real change and adds the third entry.
    box->Checked(true); // in code: raises OnClick too
    box->Checked(true); // no change, no event
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(StdCtrlsTest, AButtonClickRaisesOnClickThenSetsTheFormsModalResult) {
    auto* button = Add<TButton>(8, 8, 75, 25);
    button->ModalResult(mrRetry);
    // A start value unlike mrNone: if the handler did not run, -1 would remain and the comparison
    // below would fail.
    TModalResult duringClick = -1;
    button->OnClick([&](TObject*) { duringClick = form->ModalResult(); });
    form->Show();
    // Inside OnClick the form's ModalResult is still mrNone; the button's mrRetry is there once
    // the click is over. A handler thus cannot read the result its own button is about to set.
    t::ClickOn(*button);
    EXPECT_EQ(duringClick, mrNone);
    EXPECT_EQ(form->ModalResult(), mrRetry);
}

// A form whose stored controls have their change handlers bound before their values.
class TEventsForm : public TForm {
  public:
    explicit TEventsForm(TComponent* owner) : TForm(owner) {}
    std::string ClassName() const override { return "TEventsForm"; }
    void Changed(TObject*) { ++events; }
    // Shared by the spin edit, the check box and the edit, since all three bind Changed; a single
    // stray event from any of them shows here.
    int events = 0;
    TSpinEdit* SpinEdit1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    static void Register() {
        Published<TEventsForm>("TEventsForm", "TForm")
            .Handler("Changed", &TEventsForm::Changed)
            .Field("SpinEdit1", &TEventsForm::SpinEdit1)
            .Field("CheckBox1", &TEventsForm::CheckBox1)
            .Register();
        // Each object names its handler before its values, so an event raised while loading would
        // find Changed already bound. The stored 150 lies outside 1..99, so clamping during the
        // load would show as well. Edit1 has no published field and is seen only through the
        // count.
        RegisterStoredForm("TEventsForm", R"(object EventsForm: TEventsForm
  object SpinEdit1: TSpinEdit
    OnChange = Changed
    MinValue = 1
    MaxValue = 99
    Value = 150
  end
  object CheckBox1: TCheckBox
    OnClick = Changed
    Checked = True
  end
  object Edit1: TEdit
    OnChange = Changed
    Text = 'c:\capture.avi'
  end
end
)");
    }
};

TEST_F(StdCtrlsTest, StoredValuesRaiseNoEvents) {
    std::unique_ptr<TEventsForm> stored(NewForm<TEventsForm>(nullptr));
    EXPECT_EQ(stored->events, 0);
    EXPECT_EQ(stored->SpinEdit1->Value(), 150) << "a stored value is taken as it stands";
    EXPECT_TRUE(stored->CheckBox1->Checked());
    // A value set after loading does reach Changed, so the zero above is not the result of an
    // unbound handler.
    stored->SpinEdit1->Value(7);
    EXPECT_EQ(stored->events, 1) << "after loading, a change raises the event";
}

} // namespace

namespace {

// By order of creation the first Tab would go from first to third; with TabOrder 0, 1, 2 it goes
// to second and then third.
TEST_F(StdCtrlsTest, TabMovesByTabOrder) {
    // Made in another order than their TabOrder.
    auto* first = Add<TEdit>(8, 40, 100, 21);
    auto* third = Add<TEdit>(8, 8, 100, 21);
    auto* second = Add<TEdit>(8, 72, 100, 21);
    third->TabOrder(2);
    first->TabOrder(0);
    second->TabOrder(1);
    form->Show();
    t::Focus(*first);
    t::PressKey(t::keys::Tab);
    EXPECT_EQ(t::FocusedControl(), second);
    t::PressKey(t::keys::Tab);
    EXPECT_EQ(t::FocusedControl(), third);
}

} // namespace

namespace {

class TLabelsForm : public TForm {
  public:
    explicit TLabelsForm(TComponent* owner) : TForm(owner) {}
    std::string ClassName() const override { return "TLabelsForm"; }
    TLabel* Fixed = nullptr;
    TLabel* Sized = nullptr;
    static void Register() {
        // The names given to Field must match the object names in the stored text, as the test
        // reaches the labels through these members.
        Published<TLabelsForm>("TLabelsForm", "TForm")
            .Field("Fixed", &TLabelsForm::Fixed)
            .Field("Sized", &TLabelsForm::Sized)
            .Register();
        // AutoSize False stored after the caption: the stored size stands.
        RegisterStoredForm("TLabelsForm", R"(object LabelsForm: TLabelsForm
  object Fixed: TLabel
    Left = 40
    Top = 208
    Width = 123
    Height = 22
    Caption = 'The Big Demo'
    AutoSize = False
    Font.Height = -19
    Font.Name = 'Arial'
  end
  object Sized: TLabel
    Left = 56
    Top = 52
    Width = 200
    Height = 40
    Caption = 'FPS'
  end
end
)");
    }
};

// Fixed keeps its stored 123 by 22. Sized has no AutoSize line, so its stored 200 by 40 gives way
// to the size of its caption. The checks on it are ranges because the exact text size depends on
// the font in use.
TEST_F(StdCtrlsTest, LabelsSizeThemselvesUnlessAutoSizeIsOff) {
    std::unique_ptr<TLabelsForm> stored(NewForm<TLabelsForm>(nullptr));
    EXPECT_EQ(stored->Fixed->Width(), 123);
    EXPECT_EQ(stored->Fixed->Height(), 22);
    EXPECT_GT(stored->Sized->Width(), 10);
    EXPECT_LT(stored->Sized->Width(), 30) << "the width of FPS at 11 pixels";
    EXPECT_GE(stored->Sized->Height(), 11);
    EXPECT_LE(stored->Sized->Height(), 16);
    // The longer caption is compared with the measured width, not a fixed number. Left must stay
    // at 56, so the label grows to the right.
    const int before = stored->Sized->Width();
    stored->Sized->Caption("FPS FPS");
    EXPECT_GT(stored->Sized->Width(), before);
    EXPECT_EQ(stored->Sized->Left(), 56);
}

} // namespace
