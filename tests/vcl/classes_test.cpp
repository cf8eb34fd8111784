// Components: ownership, names, the class registry and the published tables' conversions.
#include "vcl/classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction, so that tests can see the order owners free what they own.
class TTracked : public TComponent {
  public:
    // The owner given to TComponent puts the new object in that owner's list, so a plain new needs
    // no matching delete. The log is kept by reference and must outlive the component; the tests
    // declare it before the root, since locals are destroyed in reverse order.
    TTracked(TComponent* owner, const std::string& name, std::vector<std::string>& log)
        : TComponent(owner), log_(log) {
        Name(name);
    }
    // Runs while the TComponent part is still whole, so Name() can be read here. The entry is made
    // before the base destructor frees the owned components, which puts an owner ahead of its
    // children in the log.
    ~TTracked() override { log_.push_back(Name()); }

  private:
    std::vector<std::string>& log_;
};

// The tree is Root with A, B and C, where B owns B1 and B2. Root logs itself, then its list is
// freed from the back: C, then B followed at once by B2 and B1, and A last.
TEST(ComponentTest, OwnerFreesOwnedComponentsLastCreatedFirstAndDepthFirst) {
    std::vector<std::string> log;
    auto* root = new TTracked(nullptr, "Root", log);
    new TTracked(root, "A", log);
    auto* b = new TTracked(root, "B", log);
    new TTracked(b, "B1", log);
    new TTracked(b, "B2", log);
    new TTracked(root, "C", log);
    // B1 and B2 belong to b, so the count of three covers direct ownership only.
    ASSERT_EQ(root->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), root);

    delete root;
    // A component's own destructor runs before it frees what it owns.
    EXPECT_EQ(log, (std::vector<std::string>{"Root", "C", "B", "B2", "B1", "A"}));
}

TEST(ComponentTest, FreedComponentLeavesItsOwnersList) {
    std::vector<std::string> log;
    TTracked root(nullptr, "Root", log);
    new TTracked(&root, "A", log);
    auto* b = new TTracked(&root, "B", log);
    new TTracked(&root, "C", log);

    // Deleting an owned component directly must also take it out of its owner's list, or the owner
    // would free it a second time. The list closes up: C moves from index 2 to index 1.
    delete b;
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0)->Name(), "A");
    EXPECT_EQ(root.Components(1)->Name(), "C");
    EXPECT_EQ(root.FindComponent("B"), nullptr);

    // The log already holds "B" from the delete above; clearing it leaves just what
    // DestroyComponents frees.
    log.clear();
    // Frees the owned components but not the root itself, so "Root" is missing from the log and
    // the root can still be asked for its count.
    root.DestroyComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(ComponentTest, FindComponentLooksAtOwnedComponentsByNameIgnoringCase) {
    std::vector<std::string> log;
    TTracked root(nullptr, "Root", log);
    auto* button = new TTracked(&root, "Button5", log);
    auto* panel = new TTracked(&root, "Panel1", log);
    new TTracked(panel, "Inner", log);
    // An unnamed component gives the search for an empty name at the end a candidate, which it
    // must not return.
    new TTracked(&root, "", log);

    EXPECT_EQ(root.FindComponent("Button5"), button);
    EXPECT_EQ(root.FindComponent("button5"), button);
    EXPECT_EQ(root.FindComponent("Panel1"), panel);
    EXPECT_EQ(root.FindComponent("Inner"), nullptr); // owned by Panel1, not by root
    // A prefix of "Button5" is no match; whole names are compared.
    EXPECT_EQ(root.FindComponent("Button"), nullptr);
    EXPECT_EQ(root.FindComponent(""), nullptr);
}

TEST(ComponentTest, NameAndTagAreKept) {
    TComponent c(nullptr);
    EXPECT_EQ(c.Owner(), nullptr);
    EXPECT_FALSE(c.Loading());
    c.Name("Timer1");
    c.Tag(-7);
    EXPECT_EQ(c.Name(), "Timer1");
    EXPECT_EQ(c.Tag(), -7);
}

// Only the name is filled in, which is enough for lookups. The other members keep their defaults,
// so these properties are not meant to be read or written through.
PropertyInfo NamedProperty(const std::string& name) {
    PropertyInfo p;
    p.name = name;
    return p;
}

// The parent is given by name, not by pointer, so a table can be registered before its parent is.
// An empty parent name stands for the top of a chain.
ClassInfo Table(const std::string& name, const std::string& parent,
                std::vector<PropertyInfo> properties) {
    ClassInfo info;
    info.name = name;
    info.parentName = parent;
    info.properties = std::move(properties);
    return info;
}

// "Caption" is in both the base and the middle table. A search from the leaf goes leaf, middle,
// base, so it must stop at the middle one. The registry outlasts a single test, so each test uses
// class names of its own.
TEST(ClassRegistryTest, FindPropertySearchesParentsAndTheNearestTableWins) {
    ClassInfo base = Table("TRegBase", "", {NamedProperty("Left"), NamedProperty("Caption")});
    ClassInfo middle = Table("TRegMiddle", "TRegBase", {NamedProperty("Caption")});
    ClassInfo leaf = Table("TRegLeaf", "TRegMiddle", {NamedProperty("Stretch")});
    RegisterClass(base);
    RegisterClass(middle);
    RegisterClass(leaf);

    const ClassInfo* info = FindClass("TRegLeaf");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->FindProperty("Stretch"), nullptr);
    // Addresses are compared, since equal names could not tell which table the result came from.
    // They also show that the result points into the registered table and not into the local copy.
    EXPECT_EQ(info->FindProperty("Left"), &FindClass("TRegBase")->properties[0]);
    EXPECT_EQ(info->FindProperty("Caption"), &FindClass("TRegMiddle")->properties[0]);
    EXPECT_EQ(info->FindProperty("Width"), nullptr);
    EXPECT_EQ(FindClass("TRegNone"), nullptr);
}

TEST(ClassRegistryTest, ReRegisteringReplacesTheTableInPlace) {
    RegisterClass(Table("TRegAgain", "", {NamedProperty("Old")}));
    // Taken before the second registration, so that the check below can show the table keeps its
    // address while its contents change.
    const ClassInfo* first = FindClass("TRegAgain");
    RegisterClass(Table("TRegAgain", "", {NamedProperty("New")}));
    EXPECT_EQ(FindClass("TRegAgain"), first); // pointers handed out stay valid
    EXPECT_EQ(first->FindProperty("Old"), nullptr);
    EXPECT_NE(first->FindProperty("New"), nullptr);
}

// A names B as its parent and B names A. Looking for a property that neither has would go round
// for ever if the search did not notice the loop.
TEST(ClassRegistryTest, ParentLoopEndsTheSearch) {
    RegisterClass(Table("TRegLoopA", "TRegLoopB", {}));
    RegisterClass(Table("TRegLoopB", "TRegLoopA", {}));
    EXPECT_EQ(FindClass("TRegLoopA")->FindProperty("Anything"), nullptr);
}

// ---- Conversions of the published tables -------------------------------------------------

enum TShade { shLight, shDark };
enum TMark { mkA, mkB, mkC };

} // namespace

// An explicit specialisation has to stand in a namespace that encloses its template, so the
// unnamed namespace is closed around these two and reopened after them. They must also come before
// KindsInfo, whose Prop calls make use of them.
template <> struct EnumIdents<TShade> {
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const std::vector<std::pair<const char*, TShade>>& List() {
        static const std::vector<std::pair<const char*, TShade>> list = {{"shLight", shLight},
                                                                         {"shDark", shDark}};
        return list;
    }
};
template <> struct EnumIdents<TMark> {
    static const std::vector<std::pair<const char*, TMark>>& List() {
        static const std::vector<std::pair<const char*, TMark>> list = {
            {"mkA", mkA}, {"mkB", mkB}, {"mkC", mkC}};
        return list;
    }
};

namespace {

// Identifiers for a plain int property. A number in the list reads back as its name, as 1 does as
// mrOk; a number outside it, such as 7, is still accepted and reads back as digits.
const IntIdents& ResultIdents() {
    static const IntIdents idents = {{"mrNone", 0}, {"mrOk", 1}};
    return idents;
}

// One property of each kind the tables convert.
class TKinds : public TComponent {
  public:
    using TComponent::TComponent;
    // Getter and setter share one name throughout this class. KindsInfo passes the same member
    // name twice and leaves it to the parameter types of Prop to pick the overload, so the
    // signatures must keep this pattern.
    bool Flag() const { return flag_; }
    void Flag(bool v) { flag_ = v; }
    TShade Shade() const { return shade_; }
    void Shade(TShade v) { shade_ = v; }
    short Small() const { return small_; }
    void Small(short v) { small_ = v; }
    unsigned Count() const { return count_; }
    void Count(unsigned v) { count_ = v; }
    std::string Text() const { return text_; }
    void Text(const std::string& v) { text_ = v; }
    // Signed, so a colour with its top bit set is held as a negative number.
    std::int32_t Tint() const { return tint_; }
    void Tint(std::int32_t v) { tint_ = v; }
    int Result() const { return result_; }
    void Result(int v) { result_ = v; }
    std::set<TMark> Marks() const { return marks_; }
    void Marks(const std::set<TMark>& v) { marks_ = v; }

  private:
    bool flag_ = false;
    TShade shade_ = shLight;
    short small_ = 0;
    unsigned count_ = 0;
    std::string text_;
    std::int32_t tint_ = 0;
    int result_ = 0;
    std::set<TMark> marks_;
};

// Built once and kept, because the tests hold PropertyInfo pointers into it.
const ClassInfo& KindsInfo() {
    static const ClassInfo info =
        Published<TKinds>("TKinds", "TComponent")
            .Prop("Flag", &TKinds::Flag, &TKinds::Flag)
            .Prop("Shade", &TKinds::Shade, &TKinds::Shade)
            .Prop("Small", &TKinds::Small, &TKinds::Small)
            .Prop("Count", &TKinds::Count, &TKinds::Count)
            .Prop("Text", &TKinds::Text, &TKinds::Text)
            .Color("Tint", &TKinds::Tint, &TKinds::Tint)
            .Prop("Result", &TKinds::Result, &TKinds::Result, ResultIdents())
            .Prop("Marks", &TKinds::Marks, &TKinds::Marks)
            .Info();
    return info;
}

// Leaves the kind alone and so counts on a new StoredValue being an Integer.
StoredValue Int(std::int64_t v) {
    StoredValue s;
    s.integer = v;
    return s;
}
StoredValue Str(const std::string& t) {
    StoredValue s;
    s.kind = StoredValue::Kind::String;
    s.text = t;
    return s;
}
// Differs from Str in the kind alone, which lets the cases check that the same text is accepted as
// one kind and refused as the other.
StoredValue Ident(const std::string& t) {
    StoredValue s;
    s.kind = StoredValue::Kind::Ident;
    s.text = t;
    return s;
}
StoredValue Set(std::vector<std::string> items) {
    StoredValue s;
    s.kind = StoredValue::Kind::Set;
    s.set = std::move(items);
    return s;
}

// How a value reads back, for comparison.
std::string Spell(const StoredValue& v) {
    switch (v.kind) {
    case StoredValue::Kind::Integer:
        return std::to_string(v.integer);
    case StoredValue::Kind::String:
        return "'" + v.text + "'";
    case StoredValue::Kind::Ident:
        return v.text;
    case StoredValue::Kind::Set: {
        std::string s = "[";
        // The comma goes before each item but the first, so mkA and mkC give [mkA,mkC] and an
        // empty set gives [].
        for (std::size_t i = 0; i < v.set.size(); ++i)
            s += (i ? "," : "") + v.set[i];
        return s + "]";
    }
    }
    return "?";
}

struct ConversionCase {
    const char* property;
    StoredValue value;
    const char* readBack; // nullptr: the writer must refuse the value
};

TEST(PublishedTest, WritersConvertEachKindAndRefuseWhatDoesNotFit) {
    // The integer rows sit on both sides of each limit: 32767 fits a short and 32768 does not,
    // 4294967295 fits a 32-bit unsigned and 4294967296 does not. The set is given as mkC, mkA and
    // comes back as mkA, mkC, since a std::set does not keep the order of insertion.
    const ConversionCase cases[] = {
        {"Flag", Ident("True"), "True"},
        {"Flag", Ident("False"), "False"},
        {"Flag", Ident("Yes"), nullptr},
        {"Flag", Int(1), nullptr},
        {"Shade", Ident("shDark"), "shDark"},
        {"Shade", Ident("shMedium"), nullptr},
        {"Shade", Int(1), nullptr},
        {"Small", Int(-32768), "-32768"},
        {"Small", Int(32767), "32767"},
        {"Small", Int(32768), nullptr},
        {"Small", Int(-32769), nullptr},
        {"Small", Str("5"), nullptr},
        {"Count", Int(-1), nullptr},
        {"Count", Int(4294967295), "4294967295"},
        {"Count", Int(4294967296), nullptr},
        {"Text", Str("it's"), "'it's'"},
        {"Text", Ident("abc"), nullptr},
        {"Tint", Ident("clNavy"), "clNavy"},
        {"Tint", Ident("clSilver"), "clSilver"},
        {"Tint", Ident("clWindowText"), "clWindowText"},
        {"Tint", Int(0x123456), "1193046"},
        {"Tint", Ident("clPlaid"), nullptr},
        {"Result", Ident("mrOk"), "mrOk"},
        {"Result", Int(7), "7"},
        {"Result", Ident("mrMaybe"), nullptr},
        {"Marks", Set({"mkC", "mkA"}), "[mkA,mkC]"},
        {"Marks", Set({}), "[]"},
        {"Marks", Set({"mkD"}), nullptr},
        {"Marks", Ident("mkA"), nullptr},
    };
    for (const ConversionCase& c : cases) {
        // Names the row in a failure message, which would otherwise show only a line inside the
        // loop.
        SCOPED_TRACE(std::string(c.property) + " = " + Spell(c.value));
        // A new object for each row, so that no row can pass on a value left by an earlier one.
        TKinds object(nullptr);
        const PropertyInfo* p = KindsInfo().FindProperty(c.property);
        ASSERT_NE(p, nullptr);
        if (c.readBack) {
            ASSERT_NO_THROW(p->write(object, c.value));
            EXPECT_EQ(Spell(p->read(object)), c.readBack);
        } else {
            EXPECT_THROW(p->write(object, c.value), EPropertyValue);
        }
    }
}

// The round trips above would pass even if a name stood for the wrong number both ways, so the
// stored numbers are checked here.
TEST(PublishedTest, ColourIdentifiersHaveTheirValues) {
    TKinds object(nullptr);
    const PropertyInfo* tint = KindsInfo().FindProperty("Tint");
    tint->write(object, Ident("clNavy"));
    EXPECT_EQ(object.Tint(), 0x800000);
    tint->write(object, Ident("clBtnFace"));
    // The top bit is set, so Tint() is negative; the cast lets it be compared with the unsigned
    // constant.
    EXPECT_EQ(static_cast<std::uint32_t>(object.Tint()), 0x8000000Fu);
}

} // namespace
