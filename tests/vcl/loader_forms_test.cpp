// The form loader with the real form and standard controls: fonts, colours, references, and no
// change events for stored values.
#include "vcl/forms.h"
#include "vcl/loader.h"
#include "vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads a form with a panel, label, edit, spin edit, check box and button from stored text and
// checks what the real controls hold afterwards. TLoaderForm supplies the fields the loader fills
// by name and the handlers it binds, and each handler appends its own name to events. The test
// registers the class and then the text under the same class name, and only then builds the form
// and loads it. An empty events list after loading, then three entries after three later changes,
// tells stored values apart from real changes.
class TLoaderForm : public TForm {
  public:
    explicit TLoaderForm(TComponent* owner) : TForm(owner) {}
    std::string ClassName() const override { return "TLoaderForm"; }
    void SpinChange(TObject*) { events.push_back("SpinChange"); }
    void EditChange(TObject*) { events.push_back("EditChange"); }
    void BoxClick(TObject*) { events.push_back("BoxClick"); }

    // The string names given here are the ones the stored text uses: a control stored as Edit1
    // fills the Edit1 member, and OnChange = EditChange finds its method through the Handler
    // entry. Renaming a member in the text alone breaks that link.
    static void Register() {
        RegisterStandardClasses();
        Published<TLoaderForm>("TLoaderForm", "TForm")
            .Handler("SpinChange", &TLoaderForm::SpinChange)
            .Handler("EditChange", &TLoaderForm::EditChange)
            .Handler("BoxClick", &TLoaderForm::BoxClick)
            .Field("Panel1", &TLoaderForm::Panel1)
            .Field("Label1", &TLoaderForm::Label1)
            .Field("Edit1", &TLoaderForm::Edit1)
            .Field("SpinEdit1", &TLoaderForm::SpinEdit1)
            .Field("CheckBox1", &TLoaderForm::CheckBox1)
            .Field("OKButton", &TLoaderForm::OKButton)
            .Register();
    }

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TBitBtn* OKButton = nullptr;
    // Handlers append in call order, so comparing the whole vector checks which ones ran, how
    // often and in what sequence.
    std::vector<std::string> events;
};

// The raw string passes backslashes and quotes to the parser untouched. In the caption, #39 is the
// code of a single quote, so the pieces join to Loader 'test'.
const char* const kForm = R"(object LoaderForm: TLoaderForm
  Left = 160
  Top = 148
  ActiveControl = OKButton
  BorderStyle = bsDialog
  Caption = 'Loader '#39'test'#39
  ClientHeight = 200
  ClientWidth = 300
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    object Label1: TLabel
      Left = 4
      Top = 4
      Width = 100
      Height = 16
      AutoSize = False
      Caption = 'Heading'
      Color = clSilver
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'System'
      Font.Style = [fsBold, fsItalic]
    end
    object Edit1: TEdit
      Left = 8
      Top = 24
      Width = 121
      Height = 21
      OEMConvert = True
      TabOrder = 0
      Text = 'c:\capture.dib'
      OnChange = EditChange
    end
    object SpinEdit1: TSpinEdit
      Left = 8
      Top = 48
      Width = 57
      Height = 22
      MaxValue = 30
      MinValue = 1
      TabOrder = 1
      Value = 15
      OnChange = SpinChange
    end
    object CheckBox1: TCheckBox
      Left = 8
      Top = 72
      Width = 97
      Height = 17
      Caption = 'Limit'
      Checked = True
      TabOrder = 2
      OnClick = BoxClick
    end
  end
  object OKButton: TBitBtn
    Left = 111
    Top = 160
    Width = 77
    Height = 27
    TabOrder = 1
    Kind = bkOK
  end
end
)";

TEST(LoaderFormsTest, StandardControlsLoadWithFontsColoursAndReferences) {
    TLoaderForm::Register();
    RegisterStoredForm("TLoaderForm", kForm, "Loader.dfm");
    TLoaderForm form(nullptr);
    LoadStoredFormOf(form);

    EXPECT_EQ(form.Caption(), "Loader 'test'");
    EXPECT_EQ(form.BorderStyle(), bsDialog);
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.ClientHeight(), 200);
    EXPECT_EQ(form.Font()->Name(), "MS Sans Serif");
    ASSERT_NE(form.OKButton, nullptr);
    EXPECT_EQ(form.ActiveControl(), form.OKButton); // stored before the button existed

    ASSERT_NE(form.Label1, nullptr);
    EXPECT_EQ(form.Label1->Parent(), form.Panel1);
    EXPECT_EQ(form.Label1->Color(), clSilver);
    EXPECT_EQ(form.Label1->Font()->Name(), "System");
    EXPECT_EQ(form.Label1->Font()->Height(), -13);
    EXPECT_EQ(form.Label1->Font()->Color(), clBlack);
    EXPECT_EQ(form.Label1->Font()->Style(), (TFontStyles{fsBold, fsItalic}));

    ASSERT_NE(form.Edit1, nullptr);
    EXPECT_EQ(form.Edit1->Text(), "c:\\capture.dib");
    EXPECT_TRUE(form.Edit1->OEMConvert());
    ASSERT_NE(form.SpinEdit1, nullptr);
    EXPECT_EQ(form.SpinEdit1->Value(), 15);
    EXPECT_EQ(form.SpinEdit1->Parent(), form.Panel1);
    ASSERT_NE(form.CheckBox1, nullptr);
    EXPECT_TRUE(form.CheckBox1->Checked());
    // The text stores no ModalResult for this button; mrOk follows from Kind = bkOK.
    EXPECT_EQ(form.OKButton->ModalResult(), mrOk);

    // Stored values raise no events; the bound handlers run for later changes.
    EXPECT_TRUE(form.events.empty());
    // Each assignment differs from the stored value (15 becomes 16, the path becomes x, checked
    // becomes unchecked), so each counts as a change. The check box reports through OnClick
    // although no click takes place.
    form.SpinEdit1->Value(16);
    form.Edit1->Text("x");
    form.CheckBox1->Checked(false);
    EXPECT_EQ(form.events, (std::vector<std::string>{"SpinChange", "EditChange", "BoxClick"}));
}

} // namespace
