#include "vcl/classes.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Class names to their tables. The tables stay where they are when a class is registered again,
// so that pointers handed out by FindClass remain valid.
std::map<std::string, std::unique_ptr<ClassInfo>>& Registry() {
    static std::map<std::string, std::unique_ptr<ClassInfo>> registry;
    return registry;
}

// A parent chain longer than this is a registration loop.
constexpr int kMaxClassDepth = 64;

template <class Item, class Member>
const Item* FindInChain(const ClassInfo* info, const std::string& name, Member member) {
    for (int depth = 0; info && depth < kMaxClassDepth; ++depth) {
        for (const Item& item : info->*member)
            if (item.name == name) return &item;
        if (info->parentName.empty() || info->parentName == info->name) return nullptr;
        info = FindClass(info->parentName);
    }
    return nullptr;
}

} // namespace

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameName(c->name_, name)) return c;
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Each owned component takes itself out of the list as it goes; a destructor may free
    // other owned components too, so always take the last one still there.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        last->owner_ = nullptr;
        components_.pop_back();
        delete last;
    }
}

const PropertyInfo* ClassInfo::FindProperty(const std::string& propertyName) const {
    return FindInChain<PropertyInfo>(this, propertyName, &ClassInfo::properties);
}

const HandlerInfo* ClassInfo::FindHandler(const std::string& handlerName) const {
    return FindInChain<HandlerInfo>(this, handlerName, &ClassInfo::handlers);
}

const FieldInfo* ClassInfo::FindField(const std::string& fieldName) const {
    return FindInChain<FieldInfo>(this, fieldName, &ClassInfo::fields);
}

void RegisterClass(ClassInfo info) {
    auto& slot = Registry()[info.name];
    if (slot)
        *slot = std::move(info);
    else
        slot = std::make_unique<ClassInfo>(std::move(info));
}

const ClassInfo* FindClass(const std::string& name) {
    auto& registry = Registry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.get();
}
