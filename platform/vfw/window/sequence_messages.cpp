// The capture's audio format, codec and sources, as the sender sets and reads them.
#include "vfw/window/sequence_capture.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/window/extension_settings.h"
#include "vfw/window/records.h"

#include <algorithm>

namespace glimra::vfw {

// A format stated by the driver wins over the one kept here. The result is the number of bytes
// copied, so a 16-byte buffer gets 16 and misses only cbSize.
LRESULT SequenceCapture::AudioOut(WPARAM size, LPARAM buffer) const {
    WAVEFORMATEX format = connection_.AudioFormat().value_or(audio_);
    if (!buffer) return sizeof(WAVEFORMATEX); // the size the sender needs
    if (size < sizeof(PCMWAVEFORMAT)) return FALSE;
    return static_cast<LRESULT>(
        CopyOut(&format, sizeof format, reinterpret_cast<void*>(buffer), size));
}

LRESULT SequenceCapture::AudioIn(WPARAM size, LPARAM buffer) {
    if (!buffer || size < sizeof(WAVEFORMAT) || window_.Capturing()) return FALSE;
    // Zeroed so that fields a shorter sender's record lacks read as 0, not as leftovers of the
    // format in effect.
    WAVEFORMATEX format{};
    CopyIn(&format, sizeof format, reinterpret_cast<const void*>(buffer), size);
    // For example, a block of 4 bytes with 2 channels gives 4 * 8 / 2 = 16 bits. The test of
    // nChannels keeps a zero from being divided by.
    if (size < sizeof(PCMWAVEFORMAT) && format.nChannels) // a WAVEFORMAT: bits from the block
        format.wBitsPerSample = static_cast<WORD>(format.nBlockAlign * 8 / format.nChannels);
    // A size of 17 would have copied just one of cbSize's two bytes.
    if (size < sizeof(WAVEFORMATEX)) format.cbSize = 0;
    // An empty result means the driver leaves the format to the window; otherwise its answer is
    // final and audio_ stays as it was.
    if (const auto taken = connection_.TakeAudioFormat(format)) return *taken ? TRUE : FALSE;
    if (auto refused = CheckAudioFormat(format)) {
        window_.Error(refused->id, refused->text);
        return FALSE;
    }
    // Only the fixed record is kept, so it must not announce extra bytes after it.
    format.cbSize = 0;
    audio_ = format;
    return TRUE;
}

LRESULT SequenceCapture::TakeSource(LPARAM text) {
    const auto id = ReadSetting(text);
    if (!id || window_.Capturing() || SingleFrameOpen()) return FALSE;
    return connection_.TakeSource(*id, Rate(), window_.Errors());
}

LRESULT SequenceCapture::TakeCodec(LPARAM text, WPARAM quality) {
    const auto encoder = ReadSetting(text);
    if (!encoder || window_.Capturing() || SingleFrameOpen()) return FALSE;
    const auto codecs = AvailableVideoCodecs();
    // The name has to match a listed encoder exactly; this refusal and the one for quality are
    // reported, while the earlier ones just return FALSE.
    if (std::none_of(codecs.begin(), codecs.end(),
                     [&](const CodecInfo& c) { return c.encoder == *encoder; })) {
        window_.Error(IDS_CAP_COMPRESSOR_ERROR,
                      "The codec \"" + *encoder + "\" is not one this system can write.");
        return FALSE;
    }
    if (quality > 100) {
        window_.Error(IDS_CAP_COMPRESSOR_ERROR,
                      "The quality " + std::to_string(quality) + " is outside 0 to 100.");
        return FALSE;
    }
    // A quality of 0 becomes the default of a fresh VideoCodecChoice. Going through ChooseCodec
    // also marks the codec as chosen, which ends the keeping of a camera's Motion JPEG as it
    // comes.
    ChooseCodec({*encoder, quality ? int(quality) : VideoCodecChoice{}.quality});
    return TRUE;
}

LRESULT SequenceCapture::TakeAudioSource(LPARAM text) {
    auto source = ReadSetting(text);
    if (!source || window_.Capturing()) return FALSE;
    audioSource_ = std::move(*source);
    return TRUE;
}

// The encoder's name goes into the buffer and the quality comes back as the message's result.
LRESULT SequenceCapture::CodecOut(WPARAM size, LPARAM buffer) const {
    return SettingOut(codec_.encoder, size, buffer) ? codec_.quality : FALSE;
}

} // namespace glimra::vfw
