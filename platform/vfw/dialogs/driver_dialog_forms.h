// The driver's dialogs as forms: each asks and returns the choice, or nullopt for Cancel.
// Internal to platform/vfw.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/drivers/source_controls.h"
#include "vfw/drivers/video_feed.h"

#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// Object names tests find the controls by: "frameSize" and "pixelFormat" (Format); "source",
// a widget per picture control named after it ("Brightness": a slider, with "Brightness/value"
// and "Brightness/default"; a check box, a list or a button by the control's kind) and
// "controlError" (Source); "codec" and "quality" (Compression). The Source dialog sets the
// controls as they are changed and puts them back on Cancel.
std::optional<VideoFormat> AskVideoFormat(const std::vector<VideoFormat>& offered,
                                          const VideoFormat& current);
std::optional<SourceChoice> AskVideoSource(const std::vector<SourceInfo>& sources,
                                           const std::string& current);
std::optional<VideoCodecChoice> AskCompression(const std::vector<CodecInfo>& codecs,
                                               const VideoCodecChoice& current);
void ShowDisplayDialog();

} // namespace glimra::vfw
