/*
 * Builds live components under a root from a stored form, with the class registry supplying the
 * creators, property writers and handlers. The text is parsed before the root is touched; then the
 * root's values are applied, the children are built depth first, and references are resolved by
 * name. Only then are the loading flags cleared and Loaded called. Errors met while creating
 * components or applying values come out as EStoredFormError, with the form, line and item.
 */
#include "vcl/loader.h"

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/font_class.h"
#include "vcl/stdctrls.h"
#include "vcl/stored_form_parser.h"

#include <map>

namespace {

struct RegisteredForm {
    std::string text;
    std::string formName;
};

// A local static is built on first use, so forms can be registered from static initialisers in
// whatever order those run.
std::map<std::string, RegisteredForm>& StoredForms() {
    static std::map<std::string, RegisteredForm> forms;
    return forms;
}

// The comma operator fixes the order, and the static runs both calls once. If one throws, the
// static stays unset and the next load tries again.
void RegisterLibraryClasses() {
    // The standard classes come last, so that their own registration of TFont wins.
    static const bool done = (RegisterFontClass(), RegisterStandardClasses(), true);
    (void)done;
}

std::string ItemName(const StoredObject& obj) {
    return obj.name.empty() ? obj.className : obj.name;
}

} // namespace

// Applies a parsed stored form to its root. A friend of TComponent: it sets the loading flags.
class StoredFormLoader {
  public:
    StoredFormLoader(TComponent& root, const std::string& formName)
        : root_(root), formName_(formName) {}

    ~StoredFormLoader() {
        // On an error too: the components made so far stay with the root, no longer loading.
        for (TComponent* c : loaded_)
            c->loading_ = false;
    }

    void Load(const StoredObject& tree) {
        rootInfo_ = FindClass(root_.ClassName());
        if (!rootInfo_)
            Fail(tree.line, ItemName(tree), "class " + root_.ClassName() + " is not registered");
        // The stored class may be the root's own or an ancestor: a form stored as TForm loads into
        // a class derived from it, but not the other way round.
        if (!IsClassOrAncestor(tree.className, *rootInfo_))
            Fail(tree.line, ItemName(tree),
                 "the form stores a " + tree.className + ", not a " + root_.ClassName());
        // Marked as loading before the first write, because setters test the flag; TLabel, for
        // one, does not refit its bounds while it is set.
        Begin(root_);
        if (!tree.name.empty()) root_.Name(tree.name);
        ApplyValues(root_, *rootInfo_, tree);
        LoadChildren(tree, root_);
        ResolveReferences();
        // Two passes, so that no Loaded runs while another component still reads as loading.
        for (TComponent* c : loaded_)
            c->loading_ = false;
        for (TComponent* c : loaded_)
            c->Loaded();
    }

  private:
    // A reference put off until all components exist. The target may be a sub-object reached by a
    // dotted name; line and item are kept for the error message.
    struct Reference {
        TPersistent* target;
        const PropertyInfo* property;
        std::string componentName;
        int line;
        std::string item;
    };

    [[noreturn]] void Fail(int line, const std::string& item, const std::string& what) const {
        throw EStoredFormError(StoredFormMessage(formName_, line, item, what));
    }

    // Follows parent names through the registry. An unregistered parent ends the walk with false,
    // and the depth limit ends it if the names form a cycle.
    static bool IsClassOrAncestor(const std::string& name, const ClassInfo& info) {
        const ClassInfo* c = &info;
        for (int depth = 0; c && depth < 64; ++depth) {
            if (c->name == name) return true;
            if (c->parentName.empty() || c->parentName == c->name) return false;
            c = FindClass(c->parentName);
        }
        return false;
    }

    void Begin(TComponent& c) {
        c.loading_ = true;
        loaded_.push_back(&c);
    }

    // Depth first: a child gets its values, then its own children, before its next sibling is
    // made. FindClass cannot give null here, since Create has already failed for an unknown class.
    void LoadChildren(const StoredObject& obj, TComponent& container) {
        for (const StoredObject& child : obj.children) {
            TComponent& c = Create(child, container);
            ApplyValues(c, *FindClass(child.className), child);
            LoadChildren(child, c);
        }
    }

    // Creates the component, names it, fills the root's field and gives it its parent.
    TComponent& Create(const StoredObject& obj, TComponent& container) {
        const std::string item = ItemName(obj);
        const ClassInfo* info = FindClass(obj.className);
        if (!info) Fail(obj.line, item, "unknown class " + obj.className);
        if (!info->create) Fail(obj.line, item, "class " + obj.className + " cannot be created");
        // Checked before creation, so a duplicate name leaves no extra component behind. Unnamed
        // components are exempt.
        if (!obj.name.empty() && root_.FindComponent(obj.name))
            Fail(obj.line, item, "a component named " + obj.name + " exists already");

        TComponent* c = nullptr;
        try {
            c = info->create(&root_);
        } catch (const EStoredFormError&) {
            // Already carries its form, line and item; wrapping it again would bury them in a
            // second message.
            throw;
        } catch (const std::exception& e) {
            Fail(obj.line, item,
                 std::string("creating a ") + obj.className + " failed: " + e.what());
        }
        if (!c) Fail(obj.line, item, "creating a " + obj.className + " gave no component");
        // Comes before naming and parenting, so that the destructor clears the flag if one of
        // those steps fails.
        Begin(*c);
        c->Name(obj.name);
        // A root class without a field of this name is no error; the component is still found by
        // name.
        if (!obj.name.empty())
            if (const FieldInfo* field = rootInfo_->FindField(obj.name)) {
                try {
                    field->assign(root_, c);
                } catch (const EPropertyValue& e) {
                    Fail(obj.line, item, e.what());
                }
            }
        // Components that are not controls take no parent, whatever they are nested in.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            auto* parent = dynamic_cast<TWinControl*>(&container);
            if (!parent)
                Fail(obj.line, item,
                     ItemName(obj) + " cannot be placed in " +
                         (container.Name().empty() ? container.ClassName() : container.Name()) +
                         ", which holds no controls");
            try {
                control->Parent(parent);
            } catch (const EStoredFormError&) {
                throw;
            } catch (const std::exception& e) {
                Fail(obj.line, item, std::string("setting the parent failed: ") + e.what());
            }
        }
        return *c;
    }

    void ApplyValues(TComponent& c, const ClassInfo& info, const StoredObject& obj) {
        for (const StoredProperty& p : obj.properties) {
            const std::string item = ItemName(obj) + "." + p.name;
            try {
                Apply(c, info, p, item);
            } catch (const EStoredFormError&) {
                throw;
            } catch (const std::exception& e) {
                Fail(p.line, item, e.what());
            }
        }
    }

    // Walks a dotted name through the object properties, then writes the last part.
    void Apply(TPersistent& object, const ClassInfo& info, const StoredProperty& p,
               const std::string& item) {
        TPersistent* target = &object;
        const ClassInfo* targetInfo = &info;
        std::size_t start = 0;
        for (;;) {
            // For "Font.Style" the first round finds the dot at 4, takes "Font" and moves to the
            // object it holds; the second starts at 5, finds no dot and writes "Style".
            std::size_t dot = p.name.find('.', start);
            std::string part = p.name.substr(start, dot == std::string::npos ? dot : dot - start);
            const PropertyInfo* prop = targetInfo->FindProperty(part);
            if (!prop) Fail(p.line, item, "unknown property " + part + " of " + targetInfo->name);
            if (dot == std::string::npos) {
                Write(*target, *prop, p, item);
                return;
            }
            if (!prop->object) Fail(p.line, item, part + " has no sub-properties");
            target = prop->object(*target);
            if (!target) Fail(p.line, item, part + " holds no object");
            // Looked up by the class of the object actually held, so the next part is sought among
            // that object's properties.
            targetInfo = FindClass(target->ClassName());
            if (!targetInfo)
                Fail(p.line, item, "class " + target->ClassName() + " is not registered");
            start = dot + 1;
        }
    }

    void Write(TPersistent& target, const PropertyInfo& prop, const StoredProperty& p,
               const std::string& item) {
        const StoredValue& v = p.value;
        if (prop.bindEvent) {
            if (v.kind != StoredValue::Kind::Ident)
                Fail(p.line, item, prop.name + " takes the name of a handler");
            // Handlers are sought in the root's class and bound to the root, even for events of
            // deeply nested components.
            const HandlerInfo* handler = rootInfo_->FindHandler(v.text);
            if (!handler) Fail(p.line, item, "no handler " + v.text + " in " + rootInfo_->name);
            prop.bindEvent(target, handler->make(root_));
        } else if (prop.assignRef) {
            if (v.kind != StoredValue::Kind::Ident)
                Fail(p.line, item, prop.name + " takes the name of a component");
            // Only noted here, as the named component may be stored further down.
            references_.push_back(Reference{&target, &prop, v.text, p.line, item});
        } else if (prop.write) {
            prop.write(target, v);
        } else if (prop.object) {
            Fail(p.line, item,
                 prop.name + " is an object: store its properties (" + prop.name + ".Name = ...)");
        } else {
            Fail(p.line, item, prop.name + " cannot be written");
        }
    }

    // Names refer to components stored anywhere in the form, so they are resolved at the end.
    void ResolveReferences() {
        for (const Reference& r : references_) {
            TComponent* c = nullptr;
            // The name nil assigns a null pointer. Otherwise components are tried before the
            // root's own name, so a component wins if both match.
            if (r.componentName != "nil") {
                c = root_.FindComponent(r.componentName);
                if (!c && r.componentName == root_.Name()) c = &root_;
                if (!c) Fail(r.line, r.item, "no component named " + r.componentName);
            }
            try {
                r.property->assignRef(*r.target, c);
            } catch (const std::exception& e) {
                Fail(r.line, r.item, e.what());
            }
        }
    }

    TComponent& root_;
    // Held by reference: the caller's string must outlive the loader.
    const std::string& formName_;
    const ClassInfo* rootInfo_ = nullptr;
    std::vector<TComponent*> loaded_; // the root, then the components in creation order
    std::vector<Reference> references_;
};

void RegisterStoredForm(const std::string& className, const std::string& text,
                        const std::string& formName) {
    // Registering a class again replaces its earlier form.
    StoredForms()[className] = RegisteredForm{text, formName.empty() ? className : formName};
}

void LoadStoredForm(TComponent& root, const std::string& text, const std::string& formName) {
    RegisterLibraryClasses();
    StoredObject tree = ParseStoredForm(text, formName);
    StoredFormLoader(root, formName).Load(tree);
}

// Needs an entry for the exact class name; ancestors are not tried. std::map keeps entries in
// place, so these references survive other forms being registered during the load.
void LoadStoredFormOf(TComponent& root) {
    auto& forms = StoredForms();
    auto it = forms.find(root.ClassName());
    if (it == forms.end())
        throw EStoredFormError("no stored form is registered for " + root.ClassName());
    LoadStoredForm(root, it->second.text, it->second.formName);
}
