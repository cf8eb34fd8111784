// The extension's per-window settings: the video source, the codec and the audio source.
#include "vfw/window/capture_window.h"

#include "vfw/capture_ext.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/window/records.h"

#include <algorithm>
#include <cstring>

namespace glimra::vfw {

namespace {

// A sender's setting of at most this many characters.
constexpr std::size_t kLongestSetting = 4096;

// Gives nothing for a null pointer or a text that is too long. An empty text is a valid result
// here, and each caller decides what it means.
std::optional<std::string> ReadSetting(LPARAM text) {
    if (!text) return std::nullopt;
    const char* chars = reinterpret_cast<const char*>(text);
    // Scans one character past the limit: a text of 4096 characters passes, while a longer one
    // gives 4097 and is refused without reading further.
    const std::size_t length = strnlen(chars, kLongestSetting + 1);
    if (length > kLongestSetting) return std::nullopt;
    return std::string(chars, length);
}

LRESULT TextOut(const std::string& text, WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return FALSE;
    return CopyTextOut(text, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

} // namespace

bool IsExtensionMessage(UINT msg) {
    return msg >= WM_CAP_GLIMRA_FIRST && msg <= WM_CAP_GLIMRA_LAST;
}

LRESULT CaptureWindow::Extension(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CAP_GLIMRA_SET_SOURCE: {
        const auto id = ReadSetting(lParam);
        if (!id || Capturing() || capture_.SingleFrameOpen()) return FALSE;
        if (id->empty()) {
            ReportError(IDS_CAP_VIDEO_OPEN_ERROR, "No video source was given.");
            return FALSE;
        }
        // With a driver connected the change is tried first, and the id is kept only if it
        // succeeds, so a failed change leaves the earlier choice in place.
        if (connection_.Connected() && !ChangeSource(*id, connection_.Format())) return FALSE;
        connection_.ChooseSource(*id);
        return TRUE;
    }
    case WM_CAP_GLIMRA_GET_SOURCE:
        return TextOut(connection_.SourceId(), wParam, lParam);
    case WM_CAP_GLIMRA_SET_CODEC: {
        const auto encoder = ReadSetting(lParam);
        if (!encoder || Capturing() || capture_.SingleFrameOpen()) return FALSE;
        const auto codecs = AvailableVideoCodecs();
        if (std::none_of(codecs.begin(), codecs.end(),
                         [&](const CodecInfo& c) { return c.encoder == *encoder; })) {
            ReportError(IDS_CAP_COMPRESSOR_ERROR,
                        "The codec \"" + *encoder + "\" is not one this system can write.");
            return FALSE;
        }
        // WPARAM is unsigned, so a negative quality arrives as a huge number and is refused here
        // too.
        if (wParam > 100) {
            ReportError(IDS_CAP_COMPRESSOR_ERROR, "The quality " + std::to_string(wParam) +
                                                      " is outside 0 to 100.");
            return FALSE;
        }
        // A quality of 0 means that none was given and takes the default of VideoCodecChoice; 75
        // is kept as 75.
        capture_.ChooseCodec({*encoder, wParam ? int(wParam) : VideoCodecChoice{}.quality});
        return TRUE;
    }
    case WM_CAP_GLIMRA_GET_CODEC:
        // Success answers with the quality itself instead of TRUE, so one message returns both
        // halves of the choice.
        return TextOut(capture_.Codec().encoder, wParam, lParam) ? capture_.Codec().quality
                                                                 : FALSE;
    case WM_CAP_GLIMRA_SET_AUDIO_SOURCE: {
        const auto source = ReadSetting(lParam);
        // An open single-frame capture does not refuse this setting, unlike the source and the
        // codec above.
        if (!source || Capturing()) return FALSE;
        capture_.SetAudioSource(*source);
        return TRUE;
    }
    case WM_CAP_GLIMRA_GET_AUDIO_SOURCE:
        return TextOut(capture_.AudioSource(), wParam, lParam);
    default:
        return 0;
    }
}

} // namespace glimra::vfw
