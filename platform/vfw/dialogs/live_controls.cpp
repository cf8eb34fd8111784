#include "vfw/dialogs/live_controls.h"

#include <algorithm>

namespace glimra::vfw {

namespace {

const SourceControl* Named(const std::vector<SourceControl>& controls, const std::string& name) {
    const auto it = std::find_if(controls.begin(), controls.end(),
                                 [&](const SourceControl& c) { return c.name == name; });
    return it == controls.end() ? nullptr : &*it;
}

// The settable controls of `was` whose value `now` no longer has.
std::vector<const SourceControl*> Differing(const std::vector<SourceControl>& was,
                                            const std::vector<SourceControl>& now) {
    std::vector<const SourceControl*> differing;
    for (const SourceControl& c : was)
        if (const SourceControl* n = Named(now, c.name); c.Settable() && n && n->value != c.value)
            differing.push_back(&c);
    return differing;
}

} // namespace

std::vector<SourceControl> LiveControls::Read(const std::string& sourceId) {
    std::vector<SourceControl> now = SourceControls(sourceId);
    opened_.try_emplace(sourceId, now);
    return now;
}

bool LiveControls::Set(const std::string& sourceId, const std::string& name, int value,
                       std::vector<SourceControl>& now, std::string& error) {
    if (!opened_.contains(sourceId)) opened_.emplace(sourceId, SourceControls(sourceId));
    const bool set = SetSourceControl(sourceId, name, value, error);
    now = SourceControls(sourceId);
    return set;
}

bool LiveControls::Changed(const std::string& sourceId) {
    const auto it = opened_.find(sourceId);
    return it != opened_.end() && !Differing(it->second, SourceControls(sourceId)).empty();
}

void LiveControls::Restore(const std::string& keep) {
    for (const auto& [sourceId, was] : opened_) {
        if (sourceId == keep) continue;
        // A second round for a value the device took only once another was back (a manual
        // setting under its automatic one).
        for (int round = 0; round < 2; ++round) {
            std::string ignored; // a source gone since cannot be put back
            for (const SourceControl* c : Differing(was, SourceControls(sourceId)))
                SetSourceControl(sourceId, c->name, c->value, ignored);
        }
    }
}

} // namespace glimra::vfw
