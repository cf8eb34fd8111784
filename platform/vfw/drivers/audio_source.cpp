/*
 * Captures sound through FFmpeg and hands it on as PCM in the requested format. Open picks the
 * input, sets up demuxer, decoder and resampler, and starts the reader thread last. That thread
 * reads packets, decodes and converts them, and appends the samples to pending_ along with a clock
 * point that ties a sample number to steady time. Callers collect samples, clock and failure text
 * under mutex_, while the conversion state belongs to the reader alone. The destructor stops and
 * joins the thread before the members go away.
 */
#include "vfw/drivers/audio_source.h"

#include "vfw/vfw.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace glimra::vfw::engine {

namespace {

void RegisterDevices() {
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

// Both formats are interleaved, so Convert can do with a single output plane. Each depth other
// than 8 is treated as 16 bits.
AVSampleFormat SampleFormat(const PcmSpec& f) {
    return f.bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A wall-clock time in µs on the steady clock, by the two clocks' distance now.
std::int64_t SteadyFromWallClock(std::int64_t wallMicros) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const std::int64_t steady = SteadyMicros();
    // With the wall clock at 1,000,000,000 and the steady clock at 50,000,000, a time of
    // 999,990,000 becomes 49,990,000, again 10 ms ago.
    return wallMicros - (std::int64_t(wall.tv_sec) * 1'000'000 + wall.tv_nsec / 1000 - steady);
}

} // namespace

// FFmpeg polls this during blocking calls and aborts them on a non-zero result, which lets the
// destructor end a read that waits for sound.
int AudioSource::Interrupt(void* opaque) {
    return static_cast<AudioSource*>(opaque)->stop_.load() ? 1 : 0;
}

// On failure input_ and decoder_ may already be set; a caller that tries another input has to
// reset them first.
bool AudioSource::Setup(const char* inputFormat, const std::string& url, std::string& why) {
    const AVInputFormat* ifmt = av_find_input_format(inputFormat);
    if (!ifmt) {
        why = std::string("this system has no ") + inputFormat + " input";
        return false;
    }
    AVFormatContext* ctx = avformat_alloc_context();
    // Installed before the input is opened, as opening can block as well.
    ctx->interrupt_callback = {&AudioSource::Interrupt, this};
    AVDictionary* opts = nullptr;
    // A device is asked for the target rate and channels, though the resampler below works from
    // what the decoder reports. A lavfi graph carries its own rate in the url.
    if (std::string(inputFormat) != "lavfi") {
        av_dict_set_int(&opts, "sample_rate", format_.rate, 0);
        av_dict_set_int(&opts, "channels", format_.channels, 0);
    }
    int err = avformat_open_input(&ctx, url.c_str(), ifmt, &opts);
    // Frees the options the input did not take, on success and failure alike.
    av_dict_free(&opts);
    if (err < 0) {
        why = AvErrorText(err);
        return false;
    }
    // Owned from here on: a failed avformat_open_input has already freed the context itself.
    input_.reset(ctx);
    if ((err = avformat_find_stream_info(ctx, nullptr)) < 0) {
        why = AvErrorText(err);
        return false;
    }
    stream_ = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        why = "it delivers no audio";
        return false;
    }
    const AVCodecParameters* par = ctx->streams[stream_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        why = "its sample format cannot be decoded";
        return false;
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder_.get(), par);
    if ((err = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) {
        why = AvErrorText(err);
        return false;
    }
    // The resampler needs an input layout, so a decoder without a channel count is taken as mono.
    if (decoder_->ch_layout.nb_channels == 0) av_channel_layout_default(&decoder_->ch_layout, 1);
    AVChannelLayout out{};
    av_channel_layout_default(&out, format_.channels);
    SwrContext* swr = nullptr;
    err = swr_alloc_set_opts2(&swr, &out, SampleFormat(format_), format_.rate, &decoder_->ch_layout,
                              decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (err < 0 || (err = swr_init(swr)) < 0) {
        swr_free(&swr);
        why = "cannot convert its audio: " + AvErrorText(err);
        return false;
    }
    swr_.reset(swr);
    return true;
}

std::unique_ptr<AudioSource> AudioSource::Open(const std::string& source, const PcmSpec& format,
                                               CaptureError& error) {
    RegisterDevices();
    std::unique_ptr<AudioSource> a(new AudioSource);
    a->format_ = format;
    std::string why;
    bool ok = false;
    if (source == "tone") {
        a->label_ = "the test tone";
        ok = a->Setup("lavfi", "sine=frequency=440:sample_rate=44100,arealtime", why);
    } else if (source.rfind("alsa:", 0) == 0 || source.rfind("pulse:", 0) == 0) {
        // Splits at the first colon, so "alsa:hw:1,0" gives the kind "alsa" and the device
        // "hw:1,0".
        std::string kind = source.substr(0, source.find(':'));
        std::string device = source.substr(kind.size() + 1);
        a->label_ = "the audio device \"" + source + "\"";
        ok = a->Setup(kind.c_str(), device.empty() ? "default" : device, why);
        a->deviceClock_ = true;
    } else if (source.empty()) {
        a->label_ = "the default audio capture device";
        std::string whyPulse, whyAlsa;
        ok = a->Setup("pulse", "default", whyPulse);
        if (!ok) {
            // A PulseAudio attempt that failed halfway may have left these open; they are closed
            // before ALSA is tried.
            a->input_.reset();
            a->decoder_.reset();
            ok = a->Setup("alsa", "default", whyAlsa);
        }
        a->deviceClock_ = true;
        if (!ok)
            why = "no audio capture device is available (PulseAudio: " + whyPulse +
                  "; ALSA: " + whyAlsa + ")";
    } else {
        a->label_ = "the audio source \"" + source + "\"";
        why = "unknown kind of audio source (use tone, alsa:DEVICE or pulse:DEVICE)";
    }
    if (!ok) {
        error = {IDS_CAP_WAVE_OPEN_ERROR, "Cannot open " + a->label_ + ": " + why};
        return nullptr;
    }
    // Started once everything the thread uses is set, deviceClock_ included. The raw pointer stays
    // valid because the destructor joins.
    a->reader_ = std::thread([p = a.get()] { p->Read(); });
    return a;
}

AudioSource::~AudioSource() {
    // Set before the join, since it ends both the read loop and a blocked FFmpeg call.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
}

void AudioSource::Convert(const AVFrame* frame) {
    const int block = format_.BlockAlign();
    // The frame's first sample leaves the resampler after what it still holds.
    const std::int64_t first = converted_ + swr_get_delay(swr_.get(), format_.rate);
    // An upper bound that counts samples still held in the resampler; swr_convert returns the
    // number really written.
    int room = swr_get_out_samples(swr_.get(), frame ? frame->nb_samples : 0);
    if (room <= 0) return;
    scratch_.resize(std::size_t(room) * block);
    std::uint8_t* out[1] = {scratch_.data()};
    int n = swr_convert(swr_.get(), out, room,
                        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0);
    if (n <= 0) return;
    converted_ += n;
    std::optional<AudioClockPoint> point;
    if (frame && deviceClock_ && frame->pts != AV_NOPTS_VALUE) {
        // Pairs the capture time with the frame's first output sample: with 48000 samples handed
        // over and 16 still in the resampler, that is sample 48016.
        const AVRational base = input_->streams[stream_]->time_base;
        point = AudioClockPoint{
            first, SteadyFromWallClock(av_rescale_q(frame->pts, base, AVRational{1, 1'000'000}))};
    } else if (frame) {
        point = AudioClockPoint{converted_, SteadyMicros()}; // the newest sample arrived now
    }
    // Called outside the lock, as the settling state is used by the reader thread alone.
    if (point) point->settled = Settled(*point);
    // The lock covers just the copying, so a caller does not wait for the conversion. Samples and
    // clock point appear together.
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), scratch_.begin(), scratch_.begin() + std::size_t(n) * block);
    if (point) clock_ = point;
}

void AudioSource::Read() {
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (!stop_) {
        int err = av_read_frame(input_.get(), pkt.get());
        // No data yet; the short sleep keeps the loop from spinning.
        if (err == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (err < 0) {
            // After stop_ the error is expected to be the interrupted read and is not recorded as
            // a failure.
            if (!stop_) {
                std::lock_guard lock(mutex_);
                failure_ = label_ + " failed: " + AvErrorText(err);
            }
            return;
        }
        // Packets of other streams and those the decoder rejects are dropped. One packet may yield
        // several frames, hence the inner loop.
        if (pkt->stream_index == stream_ && avcodec_send_packet(decoder_.get(), pkt.get()) >= 0)
            while (avcodec_receive_frame(decoder_.get(), frame.get()) >= 0) {
                Convert(frame.get());
                av_frame_unref(frame.get());
            }
        av_packet_unref(pkt.get());
    }
}

void AudioSource::Take(std::vector<std::uint8_t>& out) {
    std::lock_guard lock(mutex_);
    // Appends, so whatever the caller already has in `out` is kept.
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

bool AudioSource::Settled(const AudioClockPoint& point) {
    // Once reached, the settled state is not lost again, even if later points scatter.
    if (settled_) return true;
    // When the input's sample 0 was taken, by this point: constant on a settled clock.
    recentStarts_.push_back(double(point.steadyMicros) - double(point.sample) * 1e6 / format_.rate);
    if (recentStarts_.size() > kSettlePoints) recentStarts_.pop_front();
    const auto [low, high] = std::minmax_element(recentStarts_.begin(), recentStarts_.end());
    // At 48000 Hz, sample 48000 at 5,000,000 µs puts the start at 4,000,000, and sample 52800 at
    // 5,100,500 puts it at 4,000,500: a spread of 500, within the limit. A full window is
    // required, as a single point would always agree with itself. Otherwise sample 144000, three
    // seconds in, settles it.
    settled_ = (recentStarts_.size() == kSettlePoints && *high - *low <= kSettledSpreadMicros) ||
               point.sample >= std::int64_t(kSettleSeconds * format_.rate);
    return settled_;
}

std::optional<AudioClockPoint> AudioSource::Clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

std::string AudioSource::Failure() const {
    std::lock_guard lock(mutex_);
    // Empty until a read fails; the reader thread ends then, but samples already pending can still
    // be taken.
    return failure_;
}

std::unique_ptr<AudioInput> OpenAudioInput(const std::string& source, const PcmSpec& format,
                                           CaptureError& error) {
    return AudioSource::Open(source, format, error);
}

} // namespace glimra::vfw::engine
