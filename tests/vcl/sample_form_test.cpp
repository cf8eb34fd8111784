// A stored form with every standard control, loaded, shown and photographed headless.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "support/vcl/testing.h"

#include <QImage>
#include <cstdio>
#include <gmock/gmock.h>
#include <memory>
#include <unistd.h>

namespace {

// Loads a dialog with labels, panels, edits and buttons from the text below, shows it, and checks
// both the values of its controls and the pixels of a screenshot. The fixture makes a new form for
// each test, saves its picture to a file and reads it back, so a test has the live form and its
// image side by side. Pixel positions in the tests are sums of the Left and Top values stored
// here, with the parent's added for a nested control. Moving or resizing a control here therefore
// means changing those sums as well.
const char* const kSampleForm = R"(object SampleForm: TSampleForm
  Left = 160
  Top = 148
  BorderStyle = bsDialog
  Caption = 'Sample'
  ClientHeight = 200
  ClientWidth = 320
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  ActiveControl = Edit1
  PixelsPerInch = 96
  TextHeight = 13
  object Label11: TLabel
    Left = 8
    Top = 160
    Width = 123
    Height = 22
    Caption = 'The Big Demo'
    AutoSize = False
    Font.Color = clBlack
    Font.Height = -19
    Font.Name = 'Arial'
    Font.Style = []
  end
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 81
    Height = 121
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    object Label1: TLabel
      Left = 2
      Top = 2
      Width = 77
      Height = 16
      Align = alTop
      Alignment = taCenter
      AutoSize = False
      Caption = 'Dialogs'
      Color = clSilver
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'System'
      Font.Style = [fsBold]
    end
    object Button2: TButton
      Left = 8
      Top = 24
      Width = 65
      Height = 25
      Caption = 'Format'
      TabOrder = 0
    end
    object CheckBox1: TCheckBox
      Left = 8
      Top = 56
      Width = 57
      Height = 17
      Caption = 'Enable'
      TabOrder = 1
    end
    object SpinEdit3: TSpinEdit
      Left = 8
      Top = 80
      Width = 65
      Height = 22
      MaxLength = 5
      MaxValue = 99999
      MinValue = 0
      TabOrder = 2
      Value = 0
    end
  end
  object Panel8: TPanel
    Left = 96
    Top = 8
    Width = 153
    Height = 33
    BevelInner = bvRaised
    BevelOuter = bvLowered
    Caption = 'Grab to Clipboard'
    Font.Color = clBlack
    Font.Height = -13
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    TabOrder = 1
  end
  object Panel12: TPanel
    Left = 96
    Top = 48
    Width = 169
    Height = 57
    TabOrder = 2
    object Label10: TLabel
      Left = 48
      Top = 32
      Width = 81
      Height = 17
      Alignment = taCenter
      AutoSize = False
      Caption = '1234'
      Color = clWhite
      Font.Color = clBlack
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
    end
    object Label3: TLabel
      Left = 8
      Top = 8
      Width = 153
      Height = 16
      Caption = 'Capture Time in MSec'
    end
  end
  object Edit1: TEdit
    Left = 96
    Top = 112
    Width = 137
    Height = 21
    OEMConvert = True
    TabOrder = 3
    Text = 'c:\capture.dib'
  end
  object OKButton: TBitBtn
    Left = 232
    Top = 160
    Width = 77
    Height = 27
    Font.Color = clBlack
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    TabOrder = 4
    Kind = bkOK
    Margin = 2
    Spacing = -1
  end
end
)";

// Only the controls the tests reach by name have a field. Others, such as Panel1 and Button2, are
// loaded and drawn all the same.
class TSampleForm : public TForm {
  public:
    explicit TSampleForm(TComponent* owner) : TForm(owner) {}
    std::string ClassName() const override { return "TSampleForm"; }
    TSpinEdit* SpinEdit3 = nullptr;
    TEdit* Edit1 = nullptr;
    TBitBtn* OKButton = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label3 = nullptr;
    // Registers the class and its stored text under one name, the same one ClassName returns,
    // since the text is looked up by that name.
    static void Register() {
        Published<TSampleForm>("TSampleForm", "TForm")
            .Field("SpinEdit3", &TSampleForm::SpinEdit3)
            .Field("Edit1", &TSampleForm::Edit1)
            .Field("OKButton", &TSampleForm::OKButton)
            .Field("Label1", &TSampleForm::Label1)
            .Field("Label3", &TSampleForm::Label3)
            .Register();
        RegisterStoredForm("TSampleForm", kSampleForm);
    }
};

// Coordinates count from the top left of the client area, as the picture is exactly 320 by 200. A
// control at Left 8 therefore starts at x 8, without any allowance for a border or title bar.
QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

class SampleFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The form has no owner, so the unique_ptr is what frees it.
        form.reset(NewForm<TSampleForm>(nullptr));
        form->Show();
        // Tests may run side by side: each writes its own file, and the last one read stays
        // as /tmp/vcl_sample_form.png to look at.
        const std::string own = "/tmp/vcl_sample_form-" + std::to_string(getpid()) + ".png";
        // A fatal failure in SetUp makes the framework skip the test body, so no test reads pixels
        // from an empty image.
        ASSERT_TRUE(glimra::testing::SaveScreenshot(*form, own));
        ASSERT_TRUE(image.load(QString::fromStdString(own)));
        // Comes after the image has been read into memory, so another process replacing the shared
        // file later cannot affect this test.
        std::rename(own.c_str(), "/tmp/vcl_sample_form.png");
    }
    std::unique_ptr<TSampleForm> form;
    QImage image;
};

TEST_F(SampleFormTest, LoadsWithTheStoredValues) {
    EXPECT_EQ(form->ClientWidth(), 320);
    EXPECT_EQ(form->ClientHeight(), 200);
    // ActiveControl is stored ahead of the objects, so its name can only be resolved once Edit1
    // has been made.
    EXPECT_EQ(form->ActiveControl(), form->Edit1);
    EXPECT_EQ(form->Edit1->Text(), "c:\\capture.dib");
    EXPECT_EQ(form->SpinEdit3->Value(), 0);
    // The text stores neither a caption nor a modal result for this button; both come from Kind =
    // bkOK.
    EXPECT_EQ(form->OKButton->Caption(), "OK");
    EXPECT_EQ(form->OKButton->ModalResult(), mrOk);
    EXPECT_EQ(form->Label1->Font()->Name(), "System");
    EXPECT_EQ(form->Label3->Font()->Height(), -11) << "a label without a font takes the form's";
}

TEST_F(SampleFormTest, TheScreenshotShowsBevelsAndControlsAtTheirPlaces) {
    // Fatal, because the positions below make sense only in a picture of this size.
    ASSERT_EQ(image.width(), 320);
    ASSERT_EQ(image.height(), 200);
    const QColor white(255, 255, 255), gray(128, 128, 128), face(192, 192, 192);
    // Panel1 at 8,8 81x121: lowered outside (grey top-left, white bottom-right), raised inside.
    EXPECT_EQ(Pixel(image, 40, 8), gray);
    EXPECT_EQ(Pixel(image, 8, 60), gray);
    // The last row of a control is its top plus its height less one: 8 + 121 - 1 is 128, written
    // as 8 + 120. The right edge follows in the same way, 8 + 81 - 1 being 8 + 80.
    EXPECT_EQ(Pixel(image, 40, 8 + 120), white);
    EXPECT_EQ(Pixel(image, 8 + 80, 60), white);
    // One pixel further in, the colours swap: the inner bevel is raised, so its left side is white
    // and its right and bottom sides are grey.
    EXPECT_EQ(Pixel(image, 8 + 1, 100), white);
    EXPECT_EQ(Pixel(image, 8 + 79, 100), gray);
    EXPECT_EQ(Pixel(image, 8 + 40, 8 + 119), gray);
    // The heading label spans the panel inside its bevels, silver.
    EXPECT_EQ(Pixel(image, 8 + 2, 8 + 2), QColor(192, 192, 192));
    // Panel12 keeps the default bevel: raised, one pixel.
    EXPECT_EQ(Pixel(image, 150, 48), white);
    // Row 104 is the last one of Panel12, 48 + 57 - 1.
    EXPECT_EQ(Pixel(image, 150, 48 + 56), gray);
    // Label10 paints white behind its caption; the form's face shows around it.
    EXPECT_EQ(Pixel(image, 96 + 48 + 2, 48 + 32 + 2), white);
    // Three pixels left of the label, at x 141, the point is still inside Panel12, so the white
    // must stop at the label's own edge.
    EXPECT_EQ(Pixel(image, 96 + 48 - 3, 48 + 32 + 2), face);
    // A point below Panel12 and above the OK button, where no control lies.
    EXPECT_EQ(Pixel(image, 300, 140), face);
    // The edit's white field at its place.
    EXPECT_EQ(Pixel(image, 96 + 120, 112 + 10), white);
    // Column 93 falls in the gap between Panel1, which ends at 88, and the edit, which starts at
    // 96.
    EXPECT_EQ(Pixel(image, 96 - 3, 112 + 10), face);
    // The OK glyph: green near the button's left margin.
    bool green = false;
    // The button starts at x 232 and has a stored margin of 2, so the search covers the 18 columns
    // from 234 over its full height of 27 rows.
    for (int x = 232 + 2; x < 232 + 2 + 18; ++x)
        for (int y = 160; y < 187; ++y) {
            const QColor c = Pixel(image, x, y);
            // Asks for strong green with little red and blue, which greys, white and black cannot
            // meet, since their three parts are equal. One such pixel is enough, so the exact
            // shape of the glyph is left open.
            green = green || (c.green() > 100 && c.red() < 60 && c.blue() < 60);
        }
    EXPECT_TRUE(green);
}

TEST_F(SampleFormTest, CaptionsAreDrawnInsideTheirControls) {
    // Dark text pixels inside the caption areas, none outside the panel's face.
    auto darkPixels = [&](QRect r) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (image.pixelColor(x, y).lightness() < 60) ++n;
        return n;
    };
    // The minimum counts are low on purpose: the number of dark pixels depends on the font the
    // machine provides, and the test only needs to see that some text was drawn.
    EXPECT_GT(darkPixels(QRect(8 + 2, 8 + 2, 77, 16)), 20) << "Dialogs";
    // Leaves two pixels out on each side for the two bevels of Panel8: 153 less 4 is 149, and 33
    // less 4 is 29.
    EXPECT_GT(darkPixels(QRect(96 + 2, 8 + 2, 149, 29)), 40) << "Grab to Clipboard";
    EXPECT_GT(darkPixels(QRect(8, 160, 123, 22)), 40) << "The Big Demo";
    EXPECT_GT(darkPixels(QRect(96 + 48, 48 + 32, 81, 17)), 10) << "1234";
    // Button2 at 8,24 inside Panel1 at 8,8 gives 16,32.
    EXPECT_GT(darkPixels(QRect(16, 32, 65, 25)), 15) << "Format";
    // Panel12 reaches furthest right in these rows and ends at x 264, so the area from 270 is
    // empty form. A dark pixel here would mean that something was drawn outside its control.
    EXPECT_EQ(darkPixels(QRect(270, 10, 40, 100)), 0) << "bare face";
}

} // namespace
