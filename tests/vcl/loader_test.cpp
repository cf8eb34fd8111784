// The form loader: stored order, parents before values, writers, events, errors.
#include "vcl/controls.h"
#include "vcl/loader.h"
#include "vcl/stored_form_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <string>
#include <vector>

namespace {

// Every probe writes what happens to it here, so a test can compare the whole sequence.
std::vector<std::string> gLog;

// Gives a log entry a suffix while the component is still loading, so the expected sequences also
// check the state in which a writer ran. The Style, Tint and Focus writers leave it out, and their
// entries look the same in either state.
std::string Marked(const TComponent& c) {
    return c.Loading() ? " (loading)" : "";
}

// A sub-object in the manner of a font.
class TProbeFont : public TPersistent {
  public:
    // Only binds the reference. TProbe passes itself while it is still being constructed, so
    // nothing may be called on the owner here.
    explicit TProbeFont(const TComponent& owner) : owner_(owner) {}
    std::string ClassName() const override { return "TProbeFont"; }
    std::string Name() const { return name_; }
    // The one-argument overload is the writer and the one without arguments the reader;
    // registration passes the same name for both. The entry starts with the owner's name because
    // the font has none of its own in the log.
    void Name(const std::string& v) {
        gLog.push_back(owner_.Name() + ".Font.Name=" + v + Marked(owner_));
        name_ = v;
    }
    std::set<TFontStyle> Style() const { return style_; }
    void Style(const std::set<TFontStyle>& v) {
        std::string s;
        // A std::set iterates in enum order, so the digits come out the same whichever order the
        // text stored them in. An empty set logs nothing after the equals sign.
        for (TFontStyle f : v)
            s += std::to_string(f);
        gLog.push_back(owner_.Name() + ".Font.Style=" + s);
        style_ = v;
    }

  private:
    // The font is a member of the probe it refers to, so the reference cannot outlive its target.
    const TComponent& owner_;
    std::string name_;
    std::set<TFontStyle> style_;
};

// A windowed control whose writers log each call.
class TProbe : public TWinControl {
  public:
    // The name is not set yet at this point, so the entry carries the class only. TProbeForm
    // inherits this constructor's entry, which is why a test that compares the whole log clears it
    // after making the form.
    explicit TProbe(TComponent* owner) : TWinControl(owner), font_(*this) {
        gLog.push_back("create TProbe");
    }
    std::string ClassName() const override { return "TProbe"; }
    // Logs before the base class acts, and accepts null, written as none. Overriding this overload
    // hides the inherited reader of the same name, and the using declaration below brings it back.
    void Parent(TWinControl* p) override {
        gLog.push_back(Name() + ".Parent=" + (p ? p->Name() : "none") + Marked(*this));
        TWinControl::Parent(p);
    }
    using TWinControl::Parent;
    int Size() const { return size_; }
    // Stores the value unchecked, so a range error in a test comes from the loader's conversion to
    // int and not from here.
    void Size(int v) {
        gLog.push_back(Name() + ".Size=" + std::to_string(v) + Marked(*this));
        size_ = v;
    }
    std::string Text() const { return text_; }
    void Text(const std::string& v) {
        gLog.push_back(Name() + ".Text=" + v + Marked(*this));
        text_ = v;
    }
    TColor Tint() const { return tint_; }
    // The colour is logged as a decimal number: clNavy is hex 800000 and appears as 8388608.
    void Tint(TColor v) {
        gLog.push_back(Name() + ".Tint=" + std::to_string(v));
        tint_ = v;
    }
    TProbeFont* ProbeFont() { return &font_; }
    // The entry is made before the base method runs, so its suffix shows the state on arrival. The
    // order test expects none, which means loading has already ended when Loaded is called.
    void Loaded() override {
        gLog.push_back(Name() + ".Loaded" + Marked(*this));
        TWinControl::Loaded();
    }
    // Name() still works here because the TComponent part is destroyed after this body has run.
    ~TProbe() override { gLog.push_back("free " + Name()); }

  private:
    int size_ = 0;
    std::string text_;
    TColor tint_ = 0;
    TProbeFont font_;
};

// A control without a window: it holds no controls.
class TProbeMark : public TControl {
  public:
    explicit TProbeMark(TComponent* owner) : TControl(owner) {}
    std::string ClassName() const override { return "TProbeMark"; }
};

// A component that is no control: it gets no parent.
class TProbeTimer : public TComponent {
  public:
    // Unlike TProbe it logs no creation, so in a whole-log comparison the timer first shows up
    // with its Interval entry.
    explicit TProbeTimer(TComponent* owner) : TComponent(owner) {}
    ~TProbeTimer() override { gLog.push_back("free " + Name()); }
    std::string ClassName() const override { return "TProbeTimer"; }
    int Interval() const { return interval_; }
    void Interval(int v) {
        gLog.push_back(Name() + ".Interval=" + std::to_string(v) + Marked(*this));
        interval_ = v;
    }

  private:
    int interval_ = 0;
};

// The root of the test forms. Being a TProbe itself, it logs its own values like its children, and
// it adds a reference property, two handlers and the fields to fill.
class TProbeForm : public TProbe {
  public:
    explicit TProbeForm(TComponent* owner) : TProbe(owner) {}
    std::string ClassName() const override { return "TProbeForm"; }
    TWinControl* Focus() const { return focus_; }
    // Takes any windowed control or null. TProbeTimer is not a TWinControl, so a stored reference
    // to it has to be refused before this writer is reached.
    void Focus(TWinControl* v) {
        gLog.push_back(Name() + ".Focus=" + (v ? v->Name() : "none"));
        focus_ = v;
    }
    // The cast is unchecked and relies on the sender being a component, which holds for the probes
    // clicked in these tests. Logging the sender's name shows that the handler runs on the form
    // but hears which control was clicked.
    void AClick(TObject* sender) {
        gLog.push_back("AClick from " + static_cast<TComponent*>(sender)->Name());
    }
    void CClick(TObject* sender) {
        gLog.push_back("CClick from " + static_cast<TComponent*>(sender)->Name());
    }

    // Public because RegisterProbes, outside the class, takes their member pointers. They start as
    // null, so a field still null after loading means that no component of that name was made.
    TProbe* A = nullptr;
    TProbe* B = nullptr;
    TProbe* C = nullptr;
    TProbeTimer* Timer = nullptr;

  private:
    TWinControl* focus_ = nullptr;
};

// Each class is registered with the name of its ancestor and lists only what it adds. TProbeForm
// does not repeat Size or Text, yet forms store them, so lookups have to climb to TProbe. The
// fixture calls this before each test, so registering the same class again must be harmless.
void RegisterProbes() {
    Published<TProbeFont>("TProbeFont", "TPersistent")
        .Prop("Name", &TProbeFont::Name, &TProbeFont::Name)
        .Prop("Style", &TProbeFont::Style, &TProbeFont::Style,
              std::vector<std::pair<const char*, TFontStyle>>{{"fsBold", fsBold},
                                                              {"fsItalic", fsItalic}})
        .Register();
    // Each kind of entry accepts its own kind of stored value: Prop a plain value, Color a colour
    // name or number, Object only dotted names such as Font.Name, and Event the name of a handler.
    // The error table below relies on these differences.
    Published<TProbe>("TProbe", "TWinControl")
        .Prop("Size", &TProbe::Size, &TProbe::Size)
        .Prop("Text", &TProbe::Text, &TProbe::Text)
        .Color("Tint", &TProbe::Tint, &TProbe::Tint)
        .Object("Font", &TProbe::ProbeFont)
        .Event("OnClick", &TControl::OnClick)
        .Register();
    // Has no properties of its own and is registered so that the text can create one and try to
    // nest a control in it.
    Published<TProbeMark>("TProbeMark", "TControl").Register();
    Published<TProbeTimer>("TProbeTimer", "TComponent")
        .Prop("Interval", &TProbeTimer::Interval, &TProbeTimer::Interval)
        .Register();
    // Focus is registered with Ref, so its stored value is the name of a component and not a plain
    // value.
    Published<TProbeForm>("TProbeForm", "TProbe")
        .Ref("Focus", &TProbeForm::Focus, &TProbeForm::Focus)
        .Handler("AClick", &TProbeForm::AClick)
        .Handler("CClick", &TProbeForm::CClick)
        .Field("A", &TProbeForm::A)
        .Field("B", &TProbeForm::B)
        .Field("C", &TProbeForm::C)
        .Field("Timer", &TProbeForm::Timer)
        .Register();
}

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterProbes();
        // The log is global and outlives a test, so it is emptied here as well as in TearDown.
        gLog.clear();
    }
    void TearDown() override { gLog.clear(); }
};

// Focus names C before C is stored, B is nested in A, and the timer sits between two controls. The
// uneven indentation is harmless, as only object and end mark the nesting.
const char* const kOrderForm = R"(object Form: TProbeForm
  Size = 1
  Focus = C
  object A: TProbe
    Size = 2
    Font.Name = 'Arial'
    Text = 'a'
    OnClick = AClick
    object B: TProbe
        Size = 3
    end
  end
    object Timer: TProbeTimer
    Interval = 50
    end
  object C: TProbe
    Tint = clNavy
    OnClick = CClick
    Size = 4
  end
end
)";

TEST_F(LoaderTest, CreatesParentsThenAppliesValuesInStoredOrderThroughTheWriters) {
    TProbeForm form(nullptr);
    // Drops the entry the form's own constructor made, so the list begins with the first stored
    // value.
    gLog.clear();
    LoadStoredForm(form, kOrderForm, "Order.dfm");

    // An object's own values come before its nested objects: B is created only after A.Text. Each
    // control gets its name, then its parent, then its values. Binding OnClick leaves no entry,
    // and the timer shows neither a Parent nor a Loaded line. The Loaded calls follow creation
    // order, root first, after the last reference is set.
    const std::vector<std::string> expected = {
        "Form.Size=1 (loading)",
        "create TProbe",
        "A.Parent=Form (loading)",
        "A.Size=2 (loading)",
        "A.Font.Name=Arial (loading)",
        "A.Text=a (loading)",
        "create TProbe",
        "B.Parent=A (loading)",
        "B.Size=3 (loading)",
        "Timer.Interval=50 (loading)",
        "create TProbe",
        "C.Parent=Form (loading)",
        "C.Tint=8388608",
        "C.Size=4 (loading)",
        "Form.Focus=C", // a reference, resolved once C exists
        "Form.Loaded",
        "A.Loaded",
        "B.Loaded",
        "C.Loaded",
    };
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(form.Name(), "Form");
    // A, B, Timer and C: B counts too although its parent is A, because ownership does not follow
    // the nesting.
    EXPECT_EQ(form.ComponentCount(), 4);
    EXPECT_FALSE(form.Loading());
}

TEST_F(LoaderTest, FillsFieldsAndBuildsTheStoredNesting) {
    TProbeForm form(nullptr);
    LoadStoredForm(form, kOrderForm, "Order.dfm");

    ASSERT_NE(form.A, nullptr);
    ASSERT_NE(form.B, nullptr);
    ASSERT_NE(form.C, nullptr);
    ASSERT_NE(form.Timer, nullptr);
    EXPECT_EQ(form.A->Name(), "A");
    EXPECT_EQ(form.B->Owner(), &form); // owned by the root, however deep it is nested
    EXPECT_EQ(form.B->Parent(), form.A);
    EXPECT_EQ(form.A->Parent(), &form);
    EXPECT_EQ(form.C->Parent(), &form);
    EXPECT_EQ(form.Timer->Interval(), 50);
    EXPECT_EQ(form.Focus(), form.C);
    EXPECT_EQ(form.FindComponent("B"), form.B);
    EXPECT_EQ(form.A->ProbeFont()->Name(), "Arial");
}

TEST_F(LoaderTest, BindsEventsToTheRootsHandlersByName) {
    TProbeForm form(nullptr);
    LoadStoredForm(form, kOrderForm, "Order.dfm");
    // Loading has filled the log, and only the clicks are to be compared.
    gLog.clear();

    // Stops the test if nothing was bound, before C is clicked.
    ASSERT_TRUE(form.C->OnClick());
    form.C->Click();
    form.A->Click();
    EXPECT_FALSE(form.B->OnClick()); // stored without an event
    EXPECT_EQ(gLog, (std::vector<std::string>{"CClick from C", "AClick from A"}));
}

// The form has to be deleted inside the test, so it is made with new: its destructor writes the
// entries to be checked.
TEST_F(LoaderTest, LoadedComponentsAreFreedWithTheRoot) {
    auto* form = new TProbeForm(nullptr);
    LoadStoredForm(*form, kOrderForm, "Order.dfm");
    gLog.clear();
    delete form;
    std::vector<std::string> freed;
    // Searching backwards from position 0 can match only at the start, so this keeps entries that
    // begin with "free " and drops whatever else is logged while the form is torn down.
    std::copy_if(gLog.begin(), gLog.end(), std::back_inserter(freed),
                 [](const std::string& entry) { return entry.rfind("free ", 0) == 0; });
    // Sorting leaves the order of destruction open; what counts is that each of the five names
    // appears exactly once.
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed,
              (std::vector<std::string>{"free A", "free B", "free C", "free Form", "free Timer"}));
}

TEST_F(LoaderTest, ValueKindsOfTheStoredSyntax) {
    // The lines end in CR LF and the last one has no line break. The first value joins a doubled
    // quote, two decimal codes, a hex code (#$41 is A) and a second literal after the plus sign,
    // giving it's, a CR LF, then twoA more.
    const char* text = "object Form: TProbeForm\r\n"
                       "  Text = 'it''s'#13#10'two'#$41 +\r\n"
                       "         ' more'\r\n"
                       "  Size = -12\r\n"
                       "  Font.Style = [fsItalic, fsBold]\r\n"
                       "  Tint = $00C0C0C0\r\n"
                       "  object A: TProbe\r\n"
                       "    Font.Style = []\r\n"
                       "    Text = ''\r\n"
                       "    Tint = clWindowText\r\n"
                       "  end\r\n"
                       "end";
    TProbeForm form(nullptr);
    LoadStoredForm(form, text, "Kinds.dfm");
    EXPECT_EQ(form.Text(), "it's\r\ntwoA more");
    EXPECT_EQ(form.Size(), -12);
    // Stored as italic then bold; the comparison of sets ignores the order.
    EXPECT_EQ(form.ProbeFont()->Style(), (std::set<TFontStyle>{fsBold, fsItalic}));
    EXPECT_EQ(form.Tint(), 0xC0C0C0);
    ASSERT_NE(form.A, nullptr);
    // An empty set and an empty string are valid values and must load without an error.
    EXPECT_TRUE(form.A->ProbeFont()->Style().empty());
    EXPECT_EQ(form.A->Text(), "");
    EXPECT_EQ(form.A->Tint(), clWindowText);
}

TEST_F(LoaderTest, UnnamedComponentsAreCreatedWithoutAField) {
    const char* text = R"(object Form: TProbeForm
  object TProbe
    Size = 9
    object B: TProbe
    end
  end
end)";
    TProbeForm form(nullptr);
    LoadStoredForm(form, text, "Unnamed.dfm");
    // The unnamed probe and B. The unnamed one is created first, as the parent of B, and so has
    // index 0, the only way to reach it here.
    ASSERT_EQ(form.ComponentCount(), 2);
    auto* unnamed = dynamic_cast<TProbe*>(form.Components(0));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->Name(), "");
    EXPECT_EQ(unnamed->Size(), 9);
    ASSERT_NE(form.B, nullptr);
    EXPECT_EQ(form.B->Parent(), unnamed);
}

TEST_F(LoaderTest, StoredFormOfTheRootsClassIsFoundByClassName) {
    // The key is the class name of the root, not the object name Form in the text. The last
    // argument is the name used in error messages.
    RegisterStoredForm("TProbeForm", "object Form: TProbeForm\n  Size = 77\nend\n", "Probe.dfm");
    TProbeForm form(nullptr);
    LoadStoredFormOf(form);
    EXPECT_EQ(form.Size(), 77);

    // TProbe is a registered class, but no form text was stored under its name. The text of its
    // descendant TProbeForm must not be used in its place.
    TProbe unregistered(nullptr);
    try {
        LoadStoredFormOf(unregistered);
        ADD_FAILURE() << "loaded a form that was never registered";
    } catch (const EStoredFormError& e) {
        EXPECT_NE(std::string(e.what()).find("TProbe"), std::string::npos) << e.what();
    }
}

// The text may name a class the root descends from: TProbeForm is a TProbe, so this loads. The
// error table has the opposite case, where TProbeTimer is no ancestor and is refused.
TEST_F(LoaderTest, RootMayBeStoredUnderAnAncestorClass) {
    TProbeForm form(nullptr);
    LoadStoredForm(form, "object Form: TProbe\n  Size = 5\nend\n", "Base.dfm");
    EXPECT_EQ(form.Size(), 5);
}

// One broken form text and the parts of the message it must produce. Splitting the message into a
// beginning and a fragment pins the position exactly but leaves the rest of the wording free.
struct ErrorCase {
    const char* what;
    const char* text;
    const char* prefix; // the message begins with this: form, line, item
    const char* detail; // and holds this
};

TEST_F(LoaderTest, EveryKindOfErrorNamesFormLineAndItem) {
    const ErrorCase cases[] = {
        {"unknown class", "object Form: TProbeForm\n  object A: TNope\n  end\nend",
         "Err.dfm line 2: A: ", "unknown class TNope"},
        {"unknown property",
         "object Form: TProbeForm\n  object A: TProbe\n    Sise = 1\n  end\nend",
         "Err.dfm line 3: A.Sise: ", "unknown property Sise"},
        {"unknown handler",
         "object Form: TProbeForm\n\n  object C: TProbe\n    OnClick = CClik\n  end\nend",
         "Err.dfm line 4: C.OnClick: ", "no handler CClik in TProbeForm"},
        {"event given a string", "object Form: TProbeForm\n  OnClick = 'AClick'\nend",
         "Err.dfm line 2: Form.OnClick: ", "handler"},
        {"wrong kind of value", "object Form: TProbeForm\n  Size = 'big'\nend",
         "Err.dfm line 2: Form.Size: ", "takes a number"},
        {"out of range", "object Form: TProbeForm\n  Size = 3000000000\nend",
         "Err.dfm line 2: Form.Size: ", "out of range"},
        {"unknown colour", "object Form: TProbeForm\n  Tint = clPlaid\nend",
         "Err.dfm line 2: Form.Tint: ", "clPlaid"},
        {"unknown set element", "object Form: TProbeForm\n  Font.Style = [fsBold, fsShiny]\nend",
         "Err.dfm line 2: Form.Font.Style: ", "fsShiny"},
        {"unknown sub-property", "object Form: TProbeForm\n  Font.Size = 8\nend",
         "Err.dfm line 2: Form.Font.Size: ", "unknown property Size of TProbeFont"},
        {"dots into a plain property", "object Form: TProbeForm\n  Size.Name = 8\nend",
         "Err.dfm line 2: Form.Size.Name: ", "no sub-properties"},
        {"object property given a value", "object Form: TProbeForm\n  Font = 'Arial'\nend",
         "Err.dfm line 2: Form.Font: ", "object"},
        {"unterminated string", "object Form: TProbeForm\n  Text = 'abc\n  Size = 1\nend",
         "Err.dfm line 2: Form.Text: ", "unterminated string"},
        {"missing end", "object Form: TProbeForm\n  object A: TProbe\n    Size = 1\n  end\n",
         "Err.dfm line 5: Form: ", "missing 'end'"},
        {"junk after a value", "object Form: TProbeForm\n  Size = 1 2\nend",
         "Err.dfm line 2: Form.Size: ", "after the value"},
        {"junk character", "object Form: TProbeForm\n  Size = 1\n  % = 2\nend",
         "Err.dfm line 3: Form: ", "unexpected character '%'"},
        {"missing value", "object Form: TProbeForm\n  Size =\nend",
         "Err.dfm line 2: Form.Size: ", "expected a value"},
        {"missing equals sign", "object Form: TProbeForm\n  Size 1\nend",
         "Err.dfm line 2: Form.Size: ", "expected '='"},
        {"text after the last end", "object Form: TProbeForm\nend\nobject X: TProbe\nend",
         "Err.dfm line 3: Form: ", "after the final end"},
        {"wrong root class", "object Form: TProbeTimer\nend",
         "Err.dfm line 1: Form: ", "not a TProbeForm"},
        {"duplicate name",
         "object Form: TProbeForm\n  object A: TProbe\n  end\n  object A: TProbe\n  end\nend",
         "Err.dfm line 4: A: ", "exists already"},
        {"control in a control that holds none",
         "object Form: TProbeForm\n  object M: TProbeMark\n    object A: TProbe\n    end\n  "
         "end\nend",
         "Err.dfm line 3: A: ", "holds no controls"},
        {"value after a nested object",
         "object Form: TProbeForm\n  object A: TProbe\n  end\n  Size = 1\nend",
         "Err.dfm line 4: Form.Size: ", "before the nested objects"},
        {"reference to no component", "object Form: TProbeForm\n  Focus = Nobody\nend",
         "Err.dfm line 2: Form.Focus: ", "no component named Nobody"},
        {"reference of the wrong class",
         "object Form: TProbeForm\n  Focus = Timer\n  object Timer: TProbeTimer\n  end\nend",
         "Err.dfm line 2: Form.Focus: ", "cannot refer to Timer"},
        {"field of the wrong class", "object Form: TProbeForm\n  object A: TProbeTimer\n  end\nend",
         "Err.dfm line 2: A: ", "wrong class"},
        {"fraction", "object Form: TProbeForm\n  Size = 1.5\nend",
         "Err.dfm line 2: Form.Size: ", "fractional"},
        {"empty text", "", "Err.dfm line 1: ", "empty"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so that components left by a failed load cannot clash with the
        // names in the next text.
        TProbeForm form(nullptr);
        try {
            LoadStoredForm(form, c.text, "Err.dfm");
            ADD_FAILURE() << "loaded without an error";
        } catch (const EStoredFormError& e) {
            const std::string message = e.what();
            // A result of 0 means the message starts with the prefix; finding it further on does
            // not count.
            EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
            EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        }
        // A failed load must still end the loading state, for the root and for each component it
        // had already made. Otherwise code that asks Loading() would go on treating later changes
        // as stored values.
        for (int i = 0; i < form.ComponentCount(); ++i)
            EXPECT_FALSE(form.Components(i)->Loading());
        EXPECT_FALSE(form.Loading());
    }
}

TEST_F(LoaderTest, ComponentsMadeBeforeAnErrorStayWithTheRoot) {
    // The word oops is a well-formed identifier, so the text parses and the failure comes when the
    // value is applied to C. By then A is complete and C exists, while B comes later in the text.
    const char* text = R"(object Form: TProbeForm
  object A: TProbe
    Size = 1
  end
  object C: TProbe
    Size = oops
  end
  object B: TProbe
  end
end)";
    TProbeForm form(nullptr);
    EXPECT_THROW(LoadStoredForm(form, text, "Half.dfm"), EStoredFormError);
    EXPECT_EQ(form.ComponentCount(), 2); // A and C; B was never made
    // There is no rollback: the field stays set and the form still owns the component, so the
    // pointer is valid as long as the form lives.
    EXPECT_EQ(form.A, form.Components(0));
    EXPECT_EQ(form.B, nullptr);
}

// ---- The parser on its own -----------------------------------------------------------------

struct ValueCase {
    // The raw text placed after the equals sign. The members below hold the full expected result:
    // those that do not belong to the kind stay 0 or empty and are compared too, so a value may
    // not leave traces in the wrong member.
    const char* stored;
    StoredValue::Kind kind;
    std::int64_t integer;
    const char* text;
    std::vector<std::string> set;
};

TEST(StoredFormParserTest, ValuesAreReadAsStored) {
    using K = StoredValue::Kind;
    // Eight hex digits are read as a signed 32-bit number: $80000005 is 2147483653, less
    // 4294967296 gives -2147483643. The lowest 64-bit number has no positive counterpart, so its
    // sign has to be considered together with its digits. Four quotes are an opening one, a
    // doubled one and a closing one. Code 233 becomes the two UTF-8 bytes C3 A9, while bytes
    // already in UTF-8 pass through unchanged.
    const ValueCase cases[] = {
        {"0", K::Integer, 0, "", {}},
        {"-12", K::Integer, -12, "", {}},
        {"+7", K::Integer, 7, "", {}},
        {"$FF", K::Integer, 255, "", {}},
        {"$80000005", K::Integer, -2147483643, "", {}},
        {"-9223372036854775808", K::Integer, INT64_MIN, "", {}},
        {"'plain'", K::String, 0, "plain", {}},
        {"''", K::String, 0, "", {}},
        {"''''", K::String, 0, "'", {}},
        {"'it''s'", K::String, 0, "it's", {}},
        {"'a'#13#10'b'", K::String, 0, "a\r\nb", {}},
        {"#65'b'#$43", K::String, 0, "AbC", {}},
        {"'caf'#233", K::String, 0, "caf\xC3\xA9", {}},
        {"'Copyright \xC2\xA9 2026'", K::String, 0, "Copyright \xC2\xA9 2026", {}},
        {"'one' +\n    'two'", K::String, 0, "onetwo", {}},
        {"clNavy", K::Ident, 0, "clNavy", {}},
        {"True", K::Ident, 0, "True", {}},
        {"[]", K::Set, 0, "", {}},
        {"[fsBold]", K::Set, 0, "", {"fsBold"}},
        {"[fsBold,fsItalic , fsUnderline]", K::Set, 0, "", {"fsBold", "fsItalic", "fsUnderline"}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.stored);
        // The second property Q shows that the value ended where it should: a value read too far
        // would swallow it, and one read too short would make the rest of the line an error.
        StoredObject root = ParseStoredForm(
            std::string("object F: TF\n  P = ") + c.stored + "\n  Q = 1\nend\n", "V.dfm");
        ASSERT_EQ(root.properties.size(), 2u);
        const StoredValue& v = root.properties[0].value;
        EXPECT_EQ(root.properties[0].name, "P");
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.integer, c.integer);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.set, c.set);
        EXPECT_EQ(root.properties[1].name, "Q");
    }
}

TEST(StoredFormParserTest, NestingNamesClassesAndLines) {
    StoredObject root = ParseStoredForm("object Form1: TForm1\n"
                                        "Caption = 'x'\n"
                                        "      object Panel1: TPanel\n"
                                        "  Font.Name = 'Arial'\n"
                                        "  object TLabel\n"
                                        "  end\n"
                                        "  end\n"
                                        "  object Button5: TButton\n"
                                        "  end\n"
                                        "end\n",
                                        "N.dfm");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");
    ASSERT_EQ(root.children.size(), 2u);
    const StoredObject& panel = root.children[0];
    EXPECT_EQ(panel.name, "Panel1");
    EXPECT_EQ(panel.line, 3);
    ASSERT_EQ(panel.properties.size(), 1u);
    // The parser keeps a dotted name as one string; splitting it at the dot is left to whoever
    // applies the value.
    EXPECT_EQ(panel.properties[0].name, "Font.Name");
    EXPECT_EQ(panel.properties[0].line, 4);
    ASSERT_EQ(panel.children.size(), 1u);
    // With no colon, the single word after object is the class and the name stays empty.
    EXPECT_EQ(panel.children[0].name, "");
    EXPECT_EQ(panel.children[0].className, "TLabel");
    EXPECT_EQ(root.children[1].name, "Button5");
    EXPECT_EQ(root.children[1].line, 8);
}

TEST(StoredFormParserTest, NestingTooDeepIsAnErrorNotACrash) {
    std::string text;
    // Each line opens one more object and none is closed, so the line number equals the number of
    // objects opened.
    for (int i = 0; i < 100000; ++i)
        text += "object TPanel\n";
    try {
        ParseStoredForm(text, "Deep.dfm");
        ADD_FAILURE() << "parsed";
    } catch (const EStoredFormError& e) {
        EXPECT_NE(std::string(e.what()).find("Deep.dfm line 202: TPanel: objects nested"),
                  std::string::npos)
            << e.what();
    }
}

TEST(StoredFormParserTest, OutOfRangeNumbersAndCharacterCodesAreErrors) {
    // The first number is one above the largest signed 64-bit value, though it is valid with a
    // minus sign. 1114112 is hex 110000, one past the last Unicode code point. A bare $ or # has
    // no digits, and in 12abc the number runs straight into letters.
    for (const char* value : {"9223372036854775808", "#1114112", "$", "#", "12abc"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(ParseStoredForm(std::string("object F: TF\n  P = ") + value + "\nend", "R"),
                     EStoredFormError);
    }
}

} // namespace
