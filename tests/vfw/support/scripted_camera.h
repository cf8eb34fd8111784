// The pieces of a scripted camera for the engine's tests: small pictures at 30 fps, handed over
// all at once (no real time), and the encoder that gives the video tap a capture's frames as DIB
// rows without a file.
#pragma once

#include "vfw/engine/engine_video_encoder.h"
#include "vfw/engine/video_feed.h"

#include <memory>

namespace glimra::vfw::testing {

// A 32 x 8 BGR24 picture, every byte of it `fill`.
std::shared_ptr<const AVFrame> ScriptedPicture(int fill = 0);
// The format of the scripted camera's pictures: 32 x 8 BGR24 at 30 fps.
VideoFormat ScriptedCameraFormat();
// DIB rows of those pictures for a capture at `periodUs` a frame; null with `error` set.
std::unique_ptr<engine::VideoEncoder> ScriptedTapEncoder(DWORD periodUs, CaptureError& error);

} // namespace glimra::vfw::testing
