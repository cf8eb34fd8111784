// The main window as loaded: every component in stored order, where the design puts it.
#include "demo/support/demo_fixture.h"

namespace {

// One component as stored. Rows are numbered from 1 in table order and parents refer to those
// numbers, so inserting a row shifts the parent of each later row that points past it. Left and
// top are relative to the parent, not to the window.
struct Row {
    const char* name; // "" for the two unnamed panels
    const char* className;
    int parent;                   // the row number of the parent, 0 for the window
    int left, top, width, height; // width and height -1: the label sizes itself to its text
    const char* text;             // caption, or an edit's text
    int tabOrder;                 // -1 for labels
};

// clang-format off
const Row kDesign[] = {
    {"Label11", "TLabel", 0, 40, 208, 123, 22, "The Big Demo", -1},
    {"", "TPanel", 0, 424, 8, 185, 265, "", 0},
    {"Panel1", "TPanel", 2, 8, 8, 81, 121, "", 0},
    {"Label1", "TLabel", 3, 2, 2, 77, 16, "Dialogs", -1},
    {"Button2", "TButton", 3, 8, 24, 65, 25, "Format", 0},
    {"Button3", "TButton", 3, 8, 56, 65, 25, "Source", 1},
    {"Button4", "TButton", 3, 8, 88, 65, 25, "Compression", 2},
    {"Panel2", "TPanel", 2, 96, 8, 81, 81, "", 1},
    {"Label2", "TLabel", 8, 2, 2, 77, 15, "Time Limit", -1},
    {"CheckBox1", "TCheckBox", 8, 8, 56, 57, 17, "Enable", 0},
    {"SpinEdit3", "TSpinEdit", 8, 8, 24, 65, 22, "0", 1},
    {"Panel3", "TPanel", 2, 8, 136, 81, 121, "", 2},
    {"Label4", "TLabel", 12, 2, 2, 77, 16, "Capture", -1},
    {"Button5", "TButton", 12, 8, 24, 65, 25, "Start", 0},
    {"Button6", "TButton", 12, 8, 56, 65, 25, "Stop", 1},
    {"Button7", "TButton", 12, 8, 88, 65, 25, "Abort", 2},
    {"Panel4", "TPanel", 2, 96, 96, 81, 73, "", 3},
    {"Label5", "TLabel", 17, 56, 52, -1, -1, "FPS", -1},
    {"Label6", "TLabel", 17, 2, 2, 77, 31, "Capture Rate", -1},
    {"Panel5", "TPanel", 2, 96, 176, 81, 81, "", 4},
    {"Label7", "TLabel", 20, 2, 2, 77, 32, "Preview Rate", -1},
    {"Label8", "TLabel", 20, 56, 56, -1, -1, "FPS", -1},
    {"SpinEdit2", "TSpinEdit", 20, 8, 48, 41, 22, "15", 0},
    {"", "TPanel", 0, 424, 280, 185, 57, "", 1},
    {"Label9", "TLabel", 24, 1, 1, 183, 16, "Default Capture File", -1},
    {"Edit4", "TEdit", 24, 16, 24, 153, 21, "c:\\capture.avi", 0},
    {"SpinEdit1", "TSpinEdit", 0, 528, 144, 41, 22, "15", 2},
    {"Panel6", "TPanel", 0, 248, 8, 169, 265, "", 4},
    {"Panel7", "TPanel", 28, 8, 48, 153, 41, "", 0},
    {"Button1", "TButton", 29, 32, 8, 89, 25, "Grab", 0},
    {"Panel8", "TPanel", 28, 8, 8, 153, 33, "Grab to Clipboard", 1},
    {"Panel9", "TPanel", 28, 8, 216, 153, 41, "", 2},
    {"Edit1", "TEdit", 32, 8, 8, 137, 21, "c:\\capture.dib", 0},
    {"Panel10", "TPanel", 28, 8, 128, 153, 33, "Grab to DIB", 3},
    {"Panel11", "TPanel", 28, 8, 168, 153, 41, "", 4},
    {"Button8", "TButton", 35, 40, 8, 75, 25, "Grab", 0},
    {"Panel12", "TPanel", 0, 248, 280, 169, 57, "", 3},
    {"Label3", "TLabel", 37, 8, 8, -1, -1, "Capture Time in MSec", -1},
    {"Label10", "TLabel", 37, 48, 32, 81, 17, "", -1},
    {"Glimra1", "TGlimra", 0, 0, 0, -1, -1, "Glimra1", -1},
};
// clang-format on

std::string TextOf(TControl& c) {
    // Edits are compared by the text they hold, other controls by their caption.
    if (auto* edit = dynamic_cast<TEdit*>(&c)) return edit->Text();
    return c.Caption();
}

} // namespace

// Walks the components and the table side by side: Components(i) must match row i + 1. Button2 in
// row 5 names parent 3, so its parent must be Components(2), Panel1, whose own parent 2 is
// Components(1), the first unnamed panel.
TEST_F(DemoTest, EveryComponentIsLoadedInStoredOrderWhereTheDesignPutsIt) {
    Load();
    // Stops here on another count, because the loop indexes both lists up to 40. A new component
    // needs a new row and both of these numbers raised.
    ASSERT_EQ(Form1->ComponentCount(), 40);
    for (int i = 0; i < 40; ++i) {
        const Row& row = kDesign[i];
        // The row number is added because the two unnamed panels could not be told apart by name
        // in a failure message.
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + row.name);
        auto* c = dynamic_cast<TControl*>(Form1->Components(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Name(), row.name);
        EXPECT_EQ(c->ClassName(), row.className);
        TComponent* parent = row.parent ? Form1->Components(row.parent - 1) : Form1;
        // Parentage is checked apart from position, since one does not show the other. SpinEdit1
        // at 528, 144 lies over Panel4, whose corner is at 424 + 96 = 520 and 8 + 96 = 104 in the
        // window, yet its parent is the window itself.
        EXPECT_EQ(static_cast<TComponent*>(c->Parent()), parent);
        EXPECT_EQ(c->Left(), row.left);
        EXPECT_EQ(c->Top(), row.top);
        // A self-sizing label depends on the metrics of the font in use, so its size is left
        // unchecked. Glimra1's row skips the size in the same way.
        if (row.width >= 0) {
            EXPECT_EQ(c->Width(), row.width);
            EXPECT_EQ(c->Height(), row.height);
        }
        EXPECT_EQ(TextOf(*c), row.text);
        // Tab order exists for windowed controls and counts from 0 within each parent, which is
        // why Panel1's buttons and Panel3's buttons both run 0, 1, 2. It need not follow stored
        // order: Panel6 is stored before Panel12 but comes after it, 4 against 3.
        if (auto* w = dynamic_cast<TWinControl*>(c); w && row.tabOrder >= 0) {
            EXPECT_EQ(w->TabOrder(), row.tabOrder);
        }
        // An unnamed component cannot be looked up by name.
        if (*row.name) {
            EXPECT_EQ(Form1->FindComponent(row.name), c) << "the field is filled";
        }
    }
    // The fields point at the loaded components.
    EXPECT_EQ(Form1->Glimra1, Form1->Components(39));
    // Indexes here are one less than the row numbers: SpinEdit1 is row 27 and Label10 is row 39.
    EXPECT_EQ(Form1->SpinEdit1, Form1->Components(26));
    EXPECT_EQ(Form1->Label10, Form1->Components(38));
}

TEST_F(DemoTest, FontsColoursAndBevelsAreTheDesigns) {
    Load();
    struct FontRow {
        TControl* control;
        const char* name;
        // Negative, as in Windows fonts: the height of the characters in pixels without the
        // leading. At 96 pixels per inch, -11 is 11 * 72 / 96, about 8 points, and -13 is about
        // 10.
        int height;
        bool bold;
        TColor color;
    };
    // A selection of controls, mostly those whose font differs from the window's. Button5 has the
    // same values as Form1, standing for controls that keep the window's font.
    const FontRow fonts[] = {
        {Form1, "MS Sans Serif", -11, false, clWindowText},
        {Form1->Label11, "Arial", -19, false, clBlack},
        {Form1->Label1, "System", -13, true, clBlack},
        {Form1->Label6, "System", -11, true, clBlack},
        {Form1->Label9, "System", -13, true, clBlack},
        {Form1->SpinEdit1, "MS Sans Serif", -11, true, clBlack},
        {Form1->SpinEdit2, "MS Sans Serif", -11, true, clBlack},
        {Form1->Panel8, "MS Sans Serif", -13, true, clBlack},
        {Form1->Panel10, "MS Sans Serif", -13, true, clBlack},
        {Form1->Label3, "MS Sans Serif", -13, true, clBlack},
        {Form1->Label10, "MS Sans Serif", -11, true, clBlack},
        {Form1->Button5, "MS Sans Serif", -11, false, clWindowText},
    };
    for (const FontRow& f : fonts) {
        SCOPED_TRACE(f.control->Name());
        EXPECT_EQ(f.control->Font()->Name(), f.name);
        EXPECT_EQ(f.control->Font()->Height(), f.height);
        // Style is a set, so membership is compared with the flag; a font that is bold by mistake
        // fails as well as one that is not bold.
        EXPECT_EQ(f.control->Font()->Style().count(fsBold) == 1, f.bold);
        EXPECT_EQ(f.control->Font()->Color(), f.color);
    }
    // The headings fill the top of their panel inside its bevels. Two bevels of one pixel take 4
    // from Panel1's width of 81, leaving Label1 the 77 in the table; Label9's panel gives up 2 of
    // its 185, leaving 183. With AutoSize off the stored heights stay as they are.
    for (TLabel* heading : {Form1->Label1, Form1->Label2, Form1->Label4, Form1->Label6,
                            Form1->Label7, Form1->Label9}) {
        SCOPED_TRACE(heading->Name());
        EXPECT_EQ(heading->Align(), alTop);
        EXPECT_EQ(heading->Alignment(), taCenter);
        EXPECT_FALSE(heading->AutoSize());
        EXPECT_EQ(heading->Color(), clSilver);
    }
    EXPECT_TRUE(Form1->Label7->WordWrap());
    EXPECT_EQ(Form1->Label10->Color(), clWhite);
    EXPECT_EQ(Form1->Label10->Alignment(), taCenter);
    EXPECT_EQ(Form1->Panel6->Color(), clSilver);
    EXPECT_EQ(Form1->BorderStyle(), bsDialog);
    EXPECT_EQ(Form1->Position(), poScreenCenter);
    // The table's positions and sizes are pixels at this density, so they belong together with
    // this value.
    EXPECT_EQ(Form1->PixelsPerInch(), 96);
    EXPECT_EQ(Form1->TextHeight(), 13);

    // Two opposed bevels draw a groove around these panels. The unnamed panels have no field to
    // reach them by and are in neither list.
    for (TPanel* framed :
         {Form1->Panel1, Form1->Panel2, Form1->Panel3, Form1->Panel4, Form1->Panel5, Form1->Panel7,
          Form1->Panel8, Form1->Panel9, Form1->Panel10, Form1->Panel11}) {
        SCOPED_TRACE(framed->Name());
        EXPECT_EQ(framed->BevelInner(), bvRaised);
        EXPECT_EQ(framed->BevelOuter(), bvLowered);
    }
    // A single raised bevel, which is what a panel has unless the design says otherwise.
    for (TPanel* plain : {Form1->Panel6, Form1->Panel12}) {
        EXPECT_EQ(plain->BevelInner(), bvNone);
        EXPECT_EQ(plain->BevelOuter(), bvRaised);
    }
    struct Bounds {
        TSpinEdit* edit;
        int min, max, maxLength;
    };
    // The length limit equals the digits of the largest value: 2 for 99 and 5 for 99999. The
    // minimum matters beyond stepping, because an emptied edit reads as MinValue: 1 for the two
    // rates but 0, no limit entered, for SpinEdit3.
    for (const Bounds& b : {Bounds{Form1->SpinEdit1, 1, 99, 2}, Bounds{Form1->SpinEdit2, 1, 99, 2},
                            Bounds{Form1->SpinEdit3, 0, 99999, 5}}) {
        SCOPED_TRACE(b.edit->Name());
        EXPECT_EQ(b.edit->MinValue(), b.min);
        EXPECT_EQ(b.edit->MaxValue(), b.max);
        EXPECT_EQ(b.edit->MaxLength(), b.maxLength);
    }
    // No event of the window itself is bound: FormDestroy never runs.
    EXPECT_FALSE(Form1->OnDestroy());
    EXPECT_FALSE(Form1->OnCreate());
}
