// The capture's audio format and codec, as the sender sets and reads them.
#include "vfw/window/sequence_capture.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/window/extension_settings.h"
#include "vfw/window/records.h"

#include <algorithm>

namespace glimra::vfw {

LRESULT SequenceCapture::AudioOut(WPARAM size, LPARAM buffer,
                                  const DriverConnection& connection) const {
    WAVEFORMATEX format = connection.AudioFormat().value_or(audio_);
    if (!buffer) return sizeof(WAVEFORMATEX); // the size the sender needs
    if (size < sizeof(PCMWAVEFORMAT)) return FALSE;
    return static_cast<LRESULT>(
        CopyOut(&format, sizeof format, reinterpret_cast<void*>(buffer), size));
}

LRESULT SequenceCapture::AudioIn(WPARAM size, LPARAM buffer, DriverConnection& connection,
                                 const std::function<bool()>& capturing, const Reporter& report) {
    if (!buffer || size < sizeof(WAVEFORMAT) || capturing()) return FALSE;
    WAVEFORMATEX format{};
    CopyIn(&format, sizeof format, reinterpret_cast<const void*>(buffer), size);
    if (size < sizeof(PCMWAVEFORMAT) && format.nChannels) // a WAVEFORMAT: bits from the block
        format.wBitsPerSample = static_cast<WORD>(format.nBlockAlign * 8 / format.nChannels);
    if (size < sizeof(WAVEFORMATEX)) format.cbSize = 0;
    if (const auto taken = connection.TakeAudioFormat(format)) return *taken ? TRUE : FALSE;
    if (auto refused = CheckAudioFormat(format)) {
        report(refused->id, refused->text);
        return FALSE;
    }
    format.cbSize = 0;
    audio_ = format;
    return TRUE;
}

LRESULT SequenceCapture::TakeCodec(const std::string& encoder, WPARAM quality,
                                   const Reporter& report) {
    const auto codecs = AvailableVideoCodecs();
    if (std::none_of(codecs.begin(), codecs.end(),
                     [&](const CodecInfo& c) { return c.encoder == encoder; })) {
        report(IDS_CAP_COMPRESSOR_ERROR,
               "The codec \"" + encoder + "\" is not one this system can write.");
        return FALSE;
    }
    if (quality > 100) {
        report(IDS_CAP_COMPRESSOR_ERROR,
               "The quality " + std::to_string(quality) + " is outside 0 to 100.");
        return FALSE;
    }
    ChooseCodec({encoder, quality ? int(quality) : VideoCodecChoice{}.quality});
    return TRUE;
}

LRESULT SequenceCapture::CodecOut(WPARAM size, LPARAM buffer) const {
    return SettingOut(codec_.encoder, size, buffer) ? codec_.quality : FALSE;
}

} // namespace glimra::vfw
