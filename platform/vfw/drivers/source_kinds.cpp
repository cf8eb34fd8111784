// The registry of source kinds, and what the bridge driver asks of its sources as a whole.
#include "vfw/drivers/source_kinds.h"

#include "vfw/drivers/camera_source.h"
#include "vfw/drivers/ffmpeg_feed.h"
#include "vfw/drivers/pattern_source.h"
#include "vfw/drivers/screen_source.h"
#include "vfw/settings/platform_settings.h"

#include <array>

namespace glimra::vfw {

namespace {

// The registry points at these file-scope objects, so a kind handed out by SourceKindOf stays
// valid until the program ends and is not the caller's to delete.
const CameraSource kCamera;
const ScreenSource kScreen;
const PatternSource kPattern;
// In the order the Source dialog lists them.
const std::array<const SourceKind*, 3> kKinds{&kCamera, &kScreen, &kPattern};

} // namespace

// Asks the kinds in registry order, and the first that claims the id wins.
const SourceKind* SourceKindOf(const std::string& sourceId) {
    for (const SourceKind* kind : kKinds)
        if (kind->Names(sourceId)) return kind;
    return nullptr;
}

std::vector<SourceInfo> ListVideoSources() {
    std::vector<SourceInfo> sources;
    for (const SourceKind* kind : kKinds)
        for (SourceInfo& source : kind->List())
            sources.push_back(std::move(source));
    return sources;
}

std::string DefaultVideoSource() {
    // A chosen id is returned as it stands; one that no kind claims is refused later by
    // OpenVideoFeed.
    if (std::string chosen = settings::VideoSource(); !chosen.empty()) return chosen;
    const auto cameras = kCamera.List();
    return cameras.empty() ? PatternSource::kId : cameras.front().id;
}

std::unique_ptr<VideoFeed> OpenVideoFeed(const std::string& sourceId, const VideoFormat& want,
                                         std::string& error) {
    RegisterDeviceInputs();
    if (const SourceKind* kind = SourceKindOf(sourceId)) return kind->Open(sourceId, want, error);
    // Reached only when no kind claims the id; a kind that fails to open fills in its own error.
    error = "There is no video source \"" + sourceId +
            "\" (known: testpattern, screen, v4l2:/dev/videoN).";
    return nullptr;
}

std::vector<SourceControl> SourceControls(const std::string& sourceId) {
    const SourceKind* kind = SourceKindOf(sourceId);
    // An unknown id gives an empty list, the same answer as a source without controls.
    return kind ? kind->Controls(sourceId) : std::vector<SourceControl>{};
}

bool SetSourceControl(const std::string& sourceId, const std::string& name, int value,
                      std::string& error) {
    if (const SourceKind* kind = SourceKindOf(sourceId))
        return kind->SetControl(sourceId, name, value, error);
    // An unknown id gets the same refusal as a known source without controls.
    return RefuseControl(sourceId, error);
}

bool SourceControlsNeedReopen(const std::string& sourceId) {
    const SourceKind* kind = SourceKindOf(sourceId);
    // An unknown id has no controls to set, so it needs no reopening.
    return kind && kind->ControlsNeedReopen();
}

} // namespace glimra::vfw
