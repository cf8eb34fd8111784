// The registry of the bridge driver's source kinds: the one place that tells a source id's kind.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_kind.h"

#include <string>

namespace glimra::vfw {

// The kind `sourceId` names; null for an id of none.
const SourceKind* SourceKindOf(const std::string& sourceId);

} // namespace glimra::vfw
