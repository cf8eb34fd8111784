// The component model: objects, persistent objects, components and their published tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class StoredFormLoader;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
  public:
    virtual ~TObject() = default;
    // The name of the object's class as registered for the form loader ("TButton").
    virtual std::string ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
  public:
    std::string ClassName() const override { return "TPersistent"; }
};

// Components own the components created with them as owner and free them when they go.
class TComponent : public TPersistent {
  public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    std::string Name() const { return name_; }
    void Name(const std::string& value) { name_ = value; }
    int Tag() const { return tag_; }
    void Tag(int value) { tag_ = value; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    // The owned component of that name (names compare without regard to case), else nullptr.
    TComponent* FindComponent(const std::string& name) const;

    // Frees the owned components, last created first.
    void DestroyComponents();
    // Called by the form loader once every stored value of the component has been applied.
    virtual void Loaded() {}
    // True while the form loader applies stored values, so that controls can tell stored values
    // from changes made by code or the user (and raise no change events for them).
    bool Loading() const { return loading_; }

  private:
    friend class StoredFormLoader;
    TComponent* owner_ = nullptr;
    bool loading_ = false;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;
};

// ---- Published tables -------------------------------------------------------------------
// Each class lists its published properties once, in published order: name -> reader -> writer.
// The form loader applies stored values through these writers.

// A value as a stored form spells it.
struct StoredValue {
    enum class Kind { Integer, String, Ident, Set };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;             // String: the text; Ident: the identifier
    std::vector<std::string> set; // Set: the identifiers between [ and ]
};

// Thrown by a writer for a value of the wrong kind or out of range; the loader adds where.
struct EPropertyValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How an enumeration's identifiers read in a stored form. Specialised per enumeration:
//   template <> struct EnumIdents<TAlign> { static const std::vector<std::pair<const char*,
//   TAlign>>& List(); };
template <class E> struct EnumIdents;

struct PropertyInfo {
    std::string name;
    // Applies a stored value to the object; throws EPropertyValue when the value does not fit.
    std::function<void(TPersistent&, const StoredValue&)> write;
    // Reads the value back as a stored form would spell it (nullptr for events).
    std::function<StoredValue(TPersistent&)> read;
    // For a property that holds an object (Font): the object, whose own properties are set with
    // dotted names (Font.Name).
    std::function<TPersistent*(TPersistent&)> object;
    // For an event property: binds the handler.
    std::function<void(TPersistent&, const TNotifyEvent&)> bindEvent;
    // For a property that refers to another component of the form (ActiveControl): assigns it.
    // The loader resolves such names once the whole form has loaded.
    std::function<void(TPersistent&, TComponent*)> assignRef;
};

// A handler the loader binds by name: given the form being loaded, the event to store.
struct HandlerInfo {
    std::string name;
    std::function<TNotifyEvent(TComponent& root)> make;
};

// A field of a form that the loader fills with the component of that name.
struct FieldInfo {
    std::string name;
    std::function<void(TComponent& root, TComponent* component)> assign;
};

struct ClassInfo {
    std::string name;
    std::string parentName; // properties not listed here are looked up in the parent's table
    std::function<TComponent*(TComponent* owner)> create; // null for abstract classes
    std::vector<PropertyInfo> properties;
    std::vector<HandlerInfo> handlers;
    std::vector<FieldInfo> fields;

    // These search the parents' tables too.
    const PropertyInfo* FindProperty(const std::string& propertyName) const;
    const HandlerInfo* FindHandler(const std::string& handlerName) const;
    const FieldInfo* FindField(const std::string& fieldName) const;
};

// Registers (or replaces) a class for the form loader.
void RegisterClass(ClassInfo info);
const ClassInfo* FindClass(const std::string& name);

// Identifiers that an integer property also takes (clNavy for a colour, mrOk for a result).
using IntIdents = std::vector<std::pair<const char*, std::int64_t>>;
// The colour identifiers (clBlack .. clWindowText).
const IntIdents& ColorIdents();

namespace published_detail {
template <class V> StoredValue ToStored(const V& v);
template <class V> V FromStored(const StoredValue& v, const std::string& propertyName);
template <class V> StoredValue ToStoredInt(V v, const IntIdents& idents);
template <class V>
V FromStoredInt(const StoredValue& v, const std::string& propertyName, const IntIdents& idents);
template <class E>
StoredValue ToStoredSet(const std::set<E>& v, const std::vector<std::pair<const char*, E>>& idents);
template <class E>
std::set<E> FromStoredSet(const StoredValue& v, const std::string& propertyName,
                          const std::vector<std::pair<const char*, E>>& idents);
} // namespace published_detail

// Builds a ClassInfo in published order, for example:
//   Published<TGlimra>("TGlimra", "TCustomControl")
//       .Prop("Stretch", &TGlimra::Stretch, &TGlimra::Stretch)
//       .Event("OnClick", &TControl::OnClick)
//       .Register();
template <class T> class Published {
  public:
    Published(std::string className, std::string parentName) {
        info_.name = std::move(className);
        info_.parentName = std::move(parentName);
        if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
            info_.create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    }

    // A property read with get() and written with set(value); the writer runs the accessor.
    template <class C, class G, class D, class S>
    Published& Prop(const char* name, G (C::*get)() const, void (D::*set)(S)) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
        using V = std::decay_t<S>;
        info_.properties.push_back(
            PropertyInfo{name,
                         [set, n = std::string(name)](TPersistent& o, const StoredValue& v) {
                             (static_cast<T&>(o).*set)(published_detail::FromStored<V>(v, n));
                         },
                         [get](TPersistent& o) {
                             return published_detail::ToStored<V>((static_cast<T&>(o).*get)());
                         },
                         nullptr, nullptr, nullptr});
        return *this;
    }

    // An integer property of 0 to 2147483647: a stored negative number is refused.
    template <class C, class G, class D, class S>
    Published& Natural(const char* name, G (C::*get)() const, void (D::*set)(S)) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
        using V = std::decay_t<S>;
        static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>);
        info_.properties.push_back(PropertyInfo{
            name,
            [set, n = std::string(name)](TPersistent& o, const StoredValue& v) {
                const V value = published_detail::FromStored<V>(v, n);
                if (value < 0) throw EPropertyValue(n + " takes 0 to 2147483647");
                (static_cast<T&>(o).*set)(value);
            },
            [get](TPersistent& o) {
                return published_detail::ToStored<V>((static_cast<T&>(o).*get)());
            },
            nullptr, nullptr, nullptr});
        return *this;
    }

    // An integer property that also takes the identifiers of `idents`.
    template <class C, class G, class D, class S>
    Published& Prop(const char* name, G (C::*get)() const, void (D::*set)(S),
                    const IntIdents& idents) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
        using V = std::decay_t<S>;
        static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>);
        auto list = std::make_shared<const IntIdents>(idents);
        info_.properties.push_back(PropertyInfo{
            name,
            [set, list, n = std::string(name)](TPersistent& o, const StoredValue& v) {
                (static_cast<T&>(o).*set)(published_detail::FromStoredInt<V>(v, n, *list));
            },
            [get, list](TPersistent& o) {
                return published_detail::ToStoredInt<V>((static_cast<T&>(o).*get)(), *list);
            },
            nullptr, nullptr, nullptr});
        return *this;
    }

    // A set property whose elements read as `idents` says.
    template <class C, class G, class D, class S, class E>
    Published& Prop(const char* name, G (C::*get)() const, void (D::*set)(S),
                    const std::vector<std::pair<const char*, E>>& idents) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
        static_assert(std::is_same_v<std::decay_t<S>, std::set<E>>);
        auto list = std::make_shared<const std::vector<std::pair<const char*, E>>>(idents);
        info_.properties.push_back(PropertyInfo{
            name,
            [set, list, n = std::string(name)](TPersistent& o, const StoredValue& v) {
                (static_cast<T&>(o).*set)(published_detail::FromStoredSet<E>(v, n, *list));
            },
            [get, list](TPersistent& o) {
                return published_detail::ToStoredSet<E>((static_cast<T&>(o).*get)(), *list);
            },
            nullptr, nullptr, nullptr});
        return *this;
    }

    // A colour property: a number ($00C0C0C0) or a colour identifier (clSilver).
    template <class C, class G, class D, class S>
    Published& Color(const char* name, G (C::*get)() const, void (D::*set)(S)) {
        return Prop(name, get, set, ColorIdents());
    }

    // A property that names another component of the form (ActiveControl = OKButton).
    template <class C, class G, class D, class P>
    Published& Ref(const char* name, G* (C::*get)() const, void (D::*set)(P*)) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
        static_assert(std::is_base_of_v<TComponent, P>);
        info_.properties.push_back(
            PropertyInfo{name, nullptr,
                         [get](TPersistent& o) {
                             StoredValue s;
                             s.kind = StoredValue::Kind::Ident;
                             if (TComponent* c = (static_cast<T&>(o).*get)()) s.text = c->Name();
                             return s;
                         },
                         nullptr, nullptr,
                         [set, n = std::string(name)](TPersistent& o, TComponent* c) {
                             P* typed = dynamic_cast<P*>(c);
                             if (c && !typed)
                                 throw EPropertyValue(n + " cannot refer to " + c->Name() + " (" +
                                                      c->ClassName() + ")");
                             (static_cast<T&>(o).*set)(typed);
                         }});
        return *this;
    }

    // A property holding an object whose own properties a stored form sets (Font).
    template <class C, class P> Published& Object(const char* name, P* (C::*get)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.properties.push_back(PropertyInfo{
            name, nullptr, nullptr,
            [get](TPersistent& o) -> TPersistent* { return (static_cast<T&>(o).*get)(); }, nullptr,
            nullptr});
        return *this;
    }

    // An event property (OnClick) the loader binds to a handler of the form.
    template <class C> Published& Event(const char* name, void (C::*set)(TNotifyEvent)) {
        static_assert(std::is_base_of_v<C, T>);
        info_.properties.push_back(PropertyInfo{
            name, nullptr, nullptr, nullptr,
            [set](TPersistent& o, const TNotifyEvent& e) { (static_cast<T&>(o).*set)(e); },
            nullptr});
        return *this;
    }

    // A published handler of a form class (Button5Click).
    Published& Handler(const char* name, void (T::*method)(TObject*)) {
        info_.handlers.push_back(HandlerInfo{name, [method](TComponent& root) -> TNotifyEvent {
                                                 T* form = &static_cast<T&>(root);
                                                 return [form, method](TObject* sender) {
                                                     (form->*method)(sender);
                                                 };
                                             }});
        return *this;
    }

    // A field of a form class that holds the component of that name (Button5).
    template <class F> Published& Field(const char* name, F* T::*field) {
        info_.fields.push_back(
            FieldInfo{name, [field, n = std::string(name)](TComponent& root, TComponent* c) {
                          F* typed = dynamic_cast<F*>(c);
                          if (c && !typed)
                              throw EPropertyValue("component " + n + " has the wrong class");
                          static_cast<T&>(root).*field = typed;
                      }});
        return *this;
    }

    const ClassInfo& Info() const { return info_; }
    void Register() { RegisterClass(info_); }

  private:
    ClassInfo info_;
};

namespace published_detail {

template <class V> struct IsEnumSet : std::false_type {};
template <class E> struct IsEnumSet<std::set<E>> : std::is_enum<E> {};

template <class V> StoredValue ToStored(const V& v) {
    StoredValue s;
    if constexpr (IsEnumSet<V>::value) {
        s = ToStoredSet<typename V::value_type>(v, EnumIdents<typename V::value_type>::List());
    } else if constexpr (std::is_same_v<V, bool>) {
        s.kind = StoredValue::Kind::Ident;
        s.text = v ? "True" : "False";
    } else if constexpr (std::is_enum_v<V>) {
        s.kind = StoredValue::Kind::Ident;
        for (const auto& [ident, value] : EnumIdents<V>::List())
            if (value == v) s.text = ident;
    } else if constexpr (std::is_integral_v<V>) {
        s.kind = StoredValue::Kind::Integer;
        s.integer = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_same_v<V, std::string>) {
        s.kind = StoredValue::Kind::String;
        s.text = v;
    } else {
        static_assert(sizeof(V) == 0, "no stored form for this property type");
    }
    return s;
}

template <class V> V FromStored(const StoredValue& s, const std::string& name) {
    if constexpr (IsEnumSet<V>::value) {
        return FromStoredSet<typename V::value_type>(s, name,
                                                     EnumIdents<typename V::value_type>::List());
    } else if constexpr (std::is_same_v<V, bool>) {
        if (s.kind == StoredValue::Kind::Ident && (s.text == "True" || s.text == "False"))
            return s.text == "True";
        throw EPropertyValue(name + " takes True or False");
    } else if constexpr (std::is_enum_v<V>) {
        if (s.kind == StoredValue::Kind::Ident)
            for (const auto& [ident, value] : EnumIdents<V>::List())
                if (s.text == ident) return value;
        throw EPropertyValue(name + " takes no value " + s.text);
    } else if constexpr (std::is_integral_v<V>) {
        if (s.kind != StoredValue::Kind::Integer) throw EPropertyValue(name + " takes a number");
        using L = std::numeric_limits<V>;
        if (s.integer < static_cast<std::int64_t>(L::min()) ||
            (s.integer > 0 && static_cast<std::uint64_t>(s.integer) > L::max()))
            throw EPropertyValue(name + " is out of range");
        return static_cast<V>(s.integer);
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (s.kind != StoredValue::Kind::String) throw EPropertyValue(name + " takes a text");
        return s.text;
    } else {
        static_assert(sizeof(V) == 0, "no stored form for this property type");
    }
}

template <class E>
StoredValue ToStoredSet(const std::set<E>& v,
                        const std::vector<std::pair<const char*, E>>& idents) {
    StoredValue s;
    s.kind = StoredValue::Kind::Set;
    for (const auto& [ident, value] : idents)
        if (v.count(value)) s.set.push_back(ident);
    return s;
}

template <class E>
std::set<E> FromStoredSet(const StoredValue& s, const std::string& name,
                          const std::vector<std::pair<const char*, E>>& idents) {
    if (s.kind != StoredValue::Kind::Set) throw EPropertyValue(name + " takes a set [...]");
    std::set<E> result;
    for (const std::string& item : s.set) {
        auto it = std::find_if(idents.begin(), idents.end(),
                               [&](const auto& entry) { return item == entry.first; });
        if (it == idents.end()) throw EPropertyValue(name + " takes no element " + item);
        result.insert(it->second);
    }
    return result;
}

template <class V> StoredValue ToStoredInt(V v, const IntIdents& idents) {
    for (const auto& [ident, value] : idents)
        if (value == static_cast<std::int64_t>(v)) {
            StoredValue s;
            s.kind = StoredValue::Kind::Ident;
            s.text = ident;
            return s;
        }
    return ToStored<V>(v);
}

template <class V>
V FromStoredInt(const StoredValue& s, const std::string& name, const IntIdents& idents) {
    if (s.kind == StoredValue::Kind::Ident) {
        for (const auto& [ident, value] : idents)
            if (s.text == ident) return static_cast<V>(value);
        throw EPropertyValue(name + " takes no value " + s.text);
    }
    return FromStored<V>(s, name);
}

} // namespace published_detail
