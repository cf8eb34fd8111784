#include "vfw/engine/capture_engine.h"

#include "vfw/engine/audio_input.h"
#include "vfw/engine/avi_writer.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/engine/engine_session.h"

namespace glimra::vfw {

using namespace engine;

std::vector<CodecInfo> AvailableVideoCodecs() {
    static const CodecInfo kCandidates[] = {
        {"rawvideo", "Uncompressed frames (DIB)", false},
        {"mjpeg", "Motion JPEG", true},
        {"rgb24", "Uncompressed 24-bit RGB (DIB)", false},
        {"ffv1", "FFV1 (lossless)", false},
        {"utvideo", "Ut Video (lossless)", false},
        {"huffyuv", "HuffYUV (lossless)", false},
        {"mpeg4", "MPEG-4 Part 2", true},
        {"libx264", "H.264 (x264)", true},
    };
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    std::vector<CodecInfo> out;
    for (const CodecInfo& c : kCandidates) {
        const AVCodec* codec = avcodec_find_encoder_by_name(
            IsUncompressed({c.encoder}) ? "rawvideo" : c.encoder.c_str());
        if (!codec || !avi) continue;
        if (avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
        out.push_back(c);
    }
    return out;
}

bool IsUncompressed(const VideoCodecChoice& codec) {
    return codec.encoder == "rawvideo" || codec.encoder == "rgb24";
}

std::unique_ptr<CaptureSession> StartCapture(VideoFeed& feed, const CaptureRequest& request,
                                             CaptureCounters& counters, CaptureError& error) {
    CaptureRequest req = request;
    req.period = req.PeriodInEffect();
    std::optional<PcmSpec> pcm;
    if (req.setup.fCaptureAudio) {
        const WAVEFORMATEX& wf = req.audioFormat;
        if (auto refused = CheckAudioFormat(wf)) {
            error = *refused;
            return nullptr;
        }
        pcm = PcmSpec{int(wf.nSamplesPerSec), int(wf.nChannels), int(wf.wBitsPerSample)};
    }
    const VideoFormat format = feed.Format();
    VideoSpec video;
    video.width = format.width;
    video.height = format.height;
    video.sourceFormat = format.pixelFormat;
    video.slot = av_inv_q(req.period->Rate());
    video.codec = req.codec;
    // The file keeps the camera's own format unless 24-bit RGB is asked for.
    video.keepYuyv = !req.path.empty() && req.codec.encoder == "rawvideo";
    // A camera's Motion JPEG goes to a Motion JPEG file as it came: no decoding, no encoding.
    video.passThrough = !req.path.empty() && format.pixelFormat == kMotionJpeg &&
                        req.codec.encoder == "mjpeg";

    // The audio device first: a capture that cannot record what was asked creates no file.
    std::unique_ptr<AudioInput> audio;
    if (pcm) {
        audio = OpenAudioInput(req.audioSource, *pcm, error);
        if (!audio) return nullptr;
    }
    std::unique_ptr<AviWriter> writer;
    if (!req.path.empty()) {
        writer = AviWriter::Create(req.path, video, pcm, req.preallocatedBytes > 0, error);
        if (!writer) return nullptr;
    } else {
        // Without a file the codec is still checked, so a bad choice is reported the same way.
        if (!VideoEncoder::Create(video, error)) return nullptr;
    }
    // Without a file the video tap still gets each frame, as DIB rows.
    std::unique_ptr<VideoEncoder> dib;
    if (!writer && req.taps.video) {
        VideoSpec raw = video;
        raw.codec = VideoCodecChoice{};
        dib = VideoEncoder::Create(raw, error);
        if (!dib) return nullptr;
    }
    return std::make_unique<Session>(std::make_shared<SessionCore>(
        feed, req, counters, std::move(writer), std::move(audio), std::move(dib),
        video.passThrough));
}

} // namespace glimra::vfw
