// The spin edit: Value, OnChange and when it keeps the value within its bounds, through the
// real widget's keys and buttons.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "support/vcl/testing.h"

#include <gmock/gmock.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace t = glimra::testing;

// A shown form with a rate spin edit as the demo has it (1..99, two characters, at 15) and an
// edit to move the focus to.
class SpinEditTest : public ::testing::Test {
  protected:
    // The calls run in a needed order: bounds and MaxLength before Value, the OnChange handler
    // after it, and Show before Focus.
    void SetUp() override {
        spin = new TSpinEdit(form.get());
        spin->SetBounds(8, 8, 41, 22);
        spin->MinValue(1);
        spin->MaxValue(99);
        spin->MaxLength(2);
        spin->Value(15);
        spin->Parent(form.get());
        other = new TEdit(form.get());
        other->SetBounds(8, 40, 100, 21);
        other->Parent(form.get());
        // Bound only after Value(15), so the fixture's own setup leaves changes empty and a test
        // sees just the events its steps cause.
        spin->OnChange([this](TObject* sender) {
            EXPECT_EQ(sender, spin);
            changes.push_back(spin->Value());
        });
        form->Show();
        // PressKey names no control, so its keys reach the spin edit only while that has the
        // focus.
        t::Focus(*spin);
    }

    // Owner of spin and other, which are created with it as their owner; the raw pointers below
    // are therefore not deleted here.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TSpinEdit* spin = nullptr;
    TEdit* other = nullptr;
    std::vector<int> changes; // Value as each OnChange saw it
};

// One step of what the user does.
struct Step {
    enum Kind { Clear, Type, Up, Down, ClickUp, ClickDown, Leave } kind;
    // Read for a Type step only; the other kinds leave it empty.
    std::string text = {};
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string text;        // the text afterwards
    int value;               // Value afterwards
    std::vector<int> events; // Value seen by each OnChange
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes when a test fails.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SpinEditCases : public SpinEditTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SpinEditCases, ValueAndChangeEvents) {
    const Case& c = GetParam();
    // The steps run in order on one widget, so each starts from the text the step before it left.
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Clear:
            t::ClearText(*spin);
            break;
        case Step::Type:
            t::Type(*spin, s.text);
            break;
        case Step::Up:
            t::PressKey(t::keys::Up);
            break;
        case Step::Down:
            t::PressKey(t::keys::Down);
            break;
        case Step::ClickUp:
            t::ClickSpinButton(*spin, true);
            break;
        case Step::ClickDown:
            t::ClickSpinButton(*spin, false);
            break;
        case Step::Leave:
            // Moving the focus to the other edit takes it from spin, which is the moment an
            // out-of-range value is corrected.
            t::Focus(*other);
            break;
        }
    }
    // Text and Value are checked apart because they can differ: cleared text is "" while Value
    // reads 1.
    EXPECT_EQ(spin->Text(), c.text);
    EXPECT_EQ(spin->Value(), c.value);
    EXPECT_EQ(changes, c.events);
}

const Step clear{Step::Clear}, up{Step::Up}, down{Step::Down}, clickUp{Step::ClickUp},
    clickDown{Step::ClickDown}, leave{Step::Leave};
Step Type(std::string s) {
    return {Step::Type, std::move(s)};
}

// The case's name with every character a test name cannot hold as '_'.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    // "cleared: MinValue" becomes "cleared__MinValue". Names within one suite must still differ
    // after this, as GoogleTest refuses duplicates. The cast is needed because isalnum is
    // undefined for a negative char.
    for (char ch : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

// OnChange follows the text, not the number. Typing "-5" after a clear gives 1, 1, -5: the lone
// sign still reads as MinValue but raises its own event. A refused key raises none, so the third
// digit of "100" and the letters of "a7b" leave no entry. Typed numbers are not held to 1..99.
INSTANTIATE_TEST_SUITE_P(
    Typed, SpinEditCases,
    ::testing::Values(Case{"nothing", {}, "15", 15, {}},
                      Case{"cleared: MinValue", {clear}, "", 1, {1}},
                      Case{"each key typed raises", {clear, Type("42")}, "42", 42, {1, 4, 42}},
                      Case{"zero passes unclamped", {clear, Type("0")}, "0", 0, {1, 0}},
                      Case{"negative passes unclamped", {clear, Type("-5")}, "-5", -5, {1, 1, -5}},
                      Case{"a lone sign is MinValue", {clear, Type("+")}, "+", 1, {1, 1}},
                      Case{"a separator is MinValue", {clear, Type("4.")}, "4.", 1, {1, 4, 1}},
                      Case{"letters are refused", {clear, Type("a7b")}, "7", 7, {1, 7}},
                      Case{"MaxLength holds typing", {clear, Type("100")}, "10", 10, {1, 1, 10}},
                      Case{"appended digit beyond MaxValue stays", {Type("0")}, "15", 15, {}}),
    CaseName);

// A step starts from the value the text reads as and the result is then clamped: 0 down is -1 and
// becomes 1, -7 up is -6 and becomes 1, and empty text counts as 1 so up gives 2. At 99 a further
// up changes nothing and raises no event.
INSTANTIATE_TEST_SUITE_P(
    Stepped, SpinEditCases,
    ::testing::Values(
        Case{"arrow up", {up}, "16", 16, {16}},
        Case{"arrow down", {down, down}, "13", 13, {14, 13}},
        Case{"button up", {clickUp}, "16", 16, {16}},
        Case{"button down", {clickDown}, "14", 14, {14}},
        Case{"up at MaxValue stays", {clear, Type("99"), up}, "99", 99, {1, 9, 99}},
        Case{"down from typed zero clamps", {clear, Type("0"), down}, "1", 1, {1, 0, 1}},
        Case{"up from typed 0 steps to 1", {clear, Type("0"), clickUp}, "1", 1, {1, 0, 1}},
        Case{"up from empty text", {clear, up}, "2", 2, {1, 2}},
        Case{"up from beyond MaxValue clamps", {clear, Type("-7"), up}, "1", 1, {1, 1, -7, 1}}),
    CaseName);

// A correction rewrites the text and raises one more OnChange, as in 1, 0, 1 for a typed zero.
// Empty text is the exception: it stays empty, Value reads 1 and no event follows.
INSTANTIATE_TEST_SUITE_P(
    Leaving, SpinEditCases,
    ::testing::Values(
        Case{"in range: no correction", {clear, Type("7"), leave}, "7", 7, {1, 7}},
        Case{"below MinValue: corrected", {clear, Type("0"), leave}, "1", 1, {1, 0, 1}},
        Case{"negative: corrected", {clear, Type("-3"), leave}, "1", 1, {1, 1, -3, 1}},
        Case{"empty stays empty", {clear, leave}, "", 1, {1}}),
    CaseName);

TEST_F(SpinEditTest, ValuesBeyondMaxValueAreCorrectedOnLeaving) {
    // With the fixture's limit of two characters "5000" would stop at "50", so both limits are
    // widened to let a value beyond MaxValue be typed.
    spin->MaxLength(5);
    spin->MaxValue(999);
    t::ClearText(*spin);
    t::Type(*spin, "5000");
    EXPECT_EQ(spin->Value(), 5000);
    t::Focus(*other);
    EXPECT_EQ(spin->Text(), "999");
    EXPECT_EQ(changes.back(), 999);
}

// MaxLength 0 lifts the length limit too, or the six characters of "-12345" would not fit. Down
// then gives -12346, and leaving the control does not pull it back to 0.
TEST_F(SpinEditTest, ZeroBoundsMeanNoBounds) {
    spin->MinValue(0);
    spin->MaxValue(0);
    spin->MaxLength(0);
    t::ClearText(*spin);
    t::Type(*spin, "-12345");
    t::PressKey(t::keys::Down);
    t::Focus(*other);
    EXPECT_EQ(spin->Value(), -12346);
}

TEST_F(SpinEditTest, TheWidgetShowsWhatValueSpells) {
    spin->Value(42);
    EXPECT_EQ(spin->Text(), "42");
    EXPECT_EQ(changes, std::vector<int>{42});
    // The key steps from what the widget holds, so 43 shows that the 42 set in code reached it.
    t::PressKey(t::keys::Up);
    EXPECT_EQ(spin->Text(), "43");
}

} // namespace
