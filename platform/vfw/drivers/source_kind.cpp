/*
 * Gives the defaults of a source kind without picture controls: an empty control list, and a
 * refusal naming the source for an attempt to set one.
 */
#include "vfw/drivers/source_kind.h"

namespace glimra::vfw {

std::vector<SourceControl> SourceKind::Controls(const std::string&) const {
    return {};
}

bool SourceKind::SetControl(const std::string& sourceId, const std::string&, int,
                            std::string& error) const {
    return RefuseControl(sourceId, error);
}

bool RefuseControl(const std::string& sourceId, std::string& error) {
    error = "The source \"" + sourceId + "\" has no picture controls.";
    return false;
}

} // namespace glimra::vfw
