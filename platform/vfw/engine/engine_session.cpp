#include "vfw/engine/engine_session.h"

#include "vfw/capture_ext.h"
#include "vfw/engine/capture_rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace glimra::vfw::engine {

namespace {

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kNoLimit = INT64_MAX;
// How long a stopped capture waits for audio still on its way from the device.
constexpr std::int64_t kAudioGraceMicros = 1'000'000;
// A capture that gets no frame for this long ends with an error rather than wait on.
constexpr std::int64_t kNoFrameMicros = 2'000'000;
// While its source is away, a capture looks this often whether it is back.
constexpr std::chrono::milliseconds kAwayLook{20};

} // namespace

SessionCore::SessionCore(VideoFeed& feed, const CaptureRequest& request, CaptureCounters& counters,
                         std::unique_ptr<AviWriter> writer, std::unique_ptr<AudioInput> audio,
                         std::unique_ptr<VideoEncoder> dibEncoder, bool passThrough)
    : feed_(feed), request_(request), counters_(&counters), writer_(std::move(writer)),
      audio_(std::move(audio)), dibEncoder_(std::move(dibEncoder)),
      period_(request_.PeriodInEffect()), slotUs_(1e6 * period_.Rate().den / period_.Rate().num),
      passThrough_(passThrough),
      audioMaster_(audio_ && request.setup.AVStreamMaster == AVSTREAMMASTER_AUDIO) {
    // A camera that delivers at the capture's period, or at a whole multiple of its rate,
    // numbers the slots itself: each k-th frame of its count from the first is taken, and a gap
    // in that count is a dropped frame whatever the load on this machine did to the arrival
    // times. A camera at the nearest rate it offers to the capture's counts the slots one to one
    // where the two are within 0.5 %.
    const AVRational rate = feed_.Format().frameRate;
    framesPerSlot_ = SourceFramesPerSlot(rate, period_.Rate());
    if (framesPerSlot_ == 0 && rate.num > 0 && rate.den > 0) {
        const double cameraUs = 1e6 * rate.den / rate.num;
        if (std::abs(cameraUs - slotUs_) <= slotUs_ * 0.005) framesPerSlot_ = 1;
    }
    if (writer_ && request_.taps.video)
        writer_->SetPacketTap(
            [this](const AVPacket& packet, const RowGather* gather) { TapPacket(packet, gather); });
    counters_->Reset();
    counters_->capturing = false;
}

SessionCore::~SessionCore() {
    FinishUnstarted();
}

void SessionCore::FinishUnstarted() {
    if (!finished_) Finish(false, 0);
}

Session::~Session() {
    core_->Stop();
    if (worker_.joinable()) {
        Join();
    } else if (core_->Running()) {
        // Destroyed from within the pump: the capture on the stack below holds the core, ends
        // and finishes the file, no longer touching the counters its owner is taking down.
        core_->Detach();
    } else {
        core_->FinishUnstarted();
    }
}

void Session::RunHere(const std::function<bool()>& pump) {
    if (started_) return;
    started_ = true;
    // The capture's own reference: the session may go from within the pump.
    const std::shared_ptr<SessionCore> core = core_;
    core->MarkRunning();
    core->Run(&pump);
}

void Session::RunOnThread() {
    if (started_) return;
    started_ = true;
    core_->MarkRunning();
    worker_ = std::thread([core = core_] { core->Run(nullptr); });
}

void Session::Join() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void SessionCore::Report(CaptureError error) {
    std::lock_guard lock(errorsMutex_);
    errors_.push_back(std::move(error));
}

std::vector<CaptureError> SessionCore::TakeErrors() {
    std::lock_guard lock(errorsMutex_);
    return std::exchange(errors_, {});
}

void SessionCore::Notice(CaptureError notice) {
    std::lock_guard lock(errorsMutex_);
    notices_.push_back(std::move(notice));
}

std::vector<CaptureError> SessionCore::TakeNotices() {
    std::lock_guard lock(errorsMutex_);
    return std::exchange(notices_, {});
}

bool SessionCore::AwaitSource() {
    if (!feed_.Away()) return false;
    const std::int64_t now = NowMicros();
    if (!awaySince_) {
        awaySince_ = now;
        Notice({IDS_CAP_GLIMRA_SOURCE_AWAY,
                "The video source went away during the capture; the capture waits up to " +
                    std::to_string(kSourceAwayMaxUs / 1'000'000) + " s for it to come back."});
    }
    if (now - *awaySince_ > kSourceAwayMaxUs) return false;
    std::this_thread::sleep_for(kAwayLook);
    return true;
}

void SessionCore::SourceBack(SourceFrame& frame, const SourceFrame& first) {
    if (awaySince_) {
        awayMicros_ += NowMicros() - *awaySince_;
        awaySince_.reset();
        gapOpen_ = true;
    }
    // Opened anew (however briefly it was away), its count starts over: this frame goes where
    // its clock says, the next ones follow it (every framesPerSlot_-th from it).
    if (const std::int64_t returns = feed_.Returns(); returns != returnsSeen_) {
        returnsSeen_ = returns;
        if (framesPerSlot_ > 0 && frame.sequence >= 0 && first.sequence >= 0)
            sequenceShift_ = FrameSlot(frame.sourceMicros - first.sourceMicros,
                                       frame.steadyMicros - first.steadyMicros, slotUs_) *
                                 framesPerSlot_ -
                             (frame.sequence - first.sequence);
    }
    if (frame.sequence >= 0) frame.sequence += sequenceShift_;
}

std::int64_t SessionCore::SlotAt(std::int64_t steadyMicros) const {
    return std::max<std::int64_t>(0, std::llround(double(steadyMicros - originMicros_) / slotUs_));
}

void SessionCore::ReportAway() {
    if (awayMicros_ <= 0 && awaySlots_ <= 0) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(awayMicros_) / 1e6);
    Report({IDS_CAP_GLIMRA_SOURCE_GAP,
            std::string("The video source was away for ") + seconds +
                " s during the capture: the " + std::to_string(awaySlots_) +
                " frames it missed are in the file as dropped frames."});
}

void SessionCore::UpdateElapsed() {
    counters_->elapsedMs = static_cast<DWORD>((NowMicros() - startMicros_) / 1000);
}

void SessionCore::TapPacket(const AVPacket& packet, const RowGather* gather) {
    const std::uint8_t* data = packet.data;
    std::size_t size = packet.size > 0 ? std::size_t(packet.size) : 0;
    if (gather) {
        tapBuffer_.resize(gather->size);
        std::size_t at = 0;
        for (const iovec& row : gather->rows) {
            const std::size_t n = std::min(row.iov_len, tapBuffer_.size() - at);
            std::memcpy(tapBuffer_.data() + at, row.iov_base, n);
            at += n;
        }
        data = tapBuffer_.data();
        size = at;
    }
    const std::int64_t slot =
        packet.pts == AV_NOPTS_VALUE ? 0 : std::max<std::int64_t>(0, packet.pts);
    request_.taps.video(data, size, static_cast<DWORD>(SlotsToMicros(slot, period_.Rate()) / 1000),
                        (packet.flags & AV_PKT_FLAG_KEY) != 0);
}

std::int64_t SessionCore::TakenAt(const SourceFrame& frame, const SourceFrame& first) const {
    if (frame.steadySource) return frame.sourceMicros;
    return first.steadyMicros + (frame.sourceMicros - first.sourceMicros);
}

std::optional<std::int64_t> SessionCore::SlotOf(const SourceFrame& frame,
                                                const SourceFrame& first) const {
    const std::int64_t arrivedUs = frame.steadyMicros - first.steadyMicros;
    std::optional<std::int64_t> counted;
    if (framesPerSlot_ > 0 && frame.sequence >= 0 && first.sequence >= 0) {
        counted = CountedSlot(frame.sequence - first.sequence, framesPerSlot_);
        if (!counted) return std::nullopt; // between the frames taken
    }
    // With the audio as master a frame goes where the audio's clock heard the instant it was
    // taken: the file's sound and picture stay together whatever either clock drifts by.
    if (audioMaster_ && audioOrigin_)
        if (const auto point = audio_->Clock(); point && point->settled) {
            const double rate = audio_->Format().rate;
            const double sample =
                double(point->sample) + double(TakenAt(frame, first) - point->steadyMicros) * rate / 1e6;
            const double fileUs = (sample - double(*audioOrigin_)) * 1e6 / rate;
            return FrameSlot(std::llround(fileUs), arrivedUs, slotUs_);
        }
    if (counted) return counted;
    return FrameSlot(frame.sourceMicros - first.sourceMicros, arrivedUs, slotUs_);
}

bool SessionCore::WriteFrame(const SourceFrame& frame, std::int64_t slot) {
    CaptureError error;
    if (writer_ && passThrough_ && frame.packet) {
        if (writer_->WriteCompressed(*frame.packet, slot, error)) return true;
    } else if (writer_) {
        if (!frame.frame) return true; // cannot happen: only pass-through takes bare packets
        if (writer_->WriteVideo(*frame.frame, slot, error)) return true;
        writeFailed_ = true;
    } else {
        if (!dibEncoder_) return true;
        const auto tap = [this](AVPacket* packet, const RowGather* gather) {
            TapPacket(*packet, gather);
            return true;
        };
        if (dibEncoder_->Encode(*frame.frame, slot, tap, error)) return true;
    }
    Report(std::move(error));
    return false;
}

bool SessionCore::AlignAudio(bool finishing) {
    if (audioOrigin_) return true;
    const auto point = audio_->Clock();
    if (!point || !(point->settled || finishing)) return false;
    const double rate = audio_->Format().rate;
    audioOrigin_ = point->sample + std::llround(double(originMicros_ - point->steadyMicros) * rate / 1e6);
    // Sound from before the input's first sample is silence.
    silenceFirst_ = std::max<std::int64_t>(0, inputNext_ - *audioOrigin_);
    return true;
}

bool SessionCore::WriteAudio(const std::uint8_t* data, std::int64_t samples) {
    const std::size_t bytes = std::size_t(samples) * std::size_t(audio_->Format().BlockAlign());
    if (request_.taps.audio) request_.taps.audio(data, bytes);
    if (writer_) {
        CaptureError error;
        if (!writer_->WriteAudio(data, bytes, error)) {
            writeFailed_ = true;
            Report(std::move(error));
            return false;
        }
    }
    audioSamples_ += samples;
    counters_->waveSamples = static_cast<DWORD>(audioSamples_);
    return true;
}

bool SessionCore::PumpAudio(std::int64_t upTo, bool finishing) {
    if (!audio_) return true;
    audio_->Take(audioBuffer_);
    // Nothing is written until the file's first instant is found on the audio's settled clock
    // (a capture ending before it settles takes the clock as it is).
    if (!AlignAudio(finishing)) return true;
    const int block = audio_->Format().BlockAlign();
    const auto room = [&] {
        return upTo >= 0 ? std::max<std::int64_t>(0, upTo - audioSamples_) : INT64_MAX;
    };
    if (silenceFirst_ > 0) {
        const std::int64_t n = std::min(silenceFirst_, room());
        const std::vector<std::uint8_t> silence(std::size_t(n) * block,
                                                audio_->Format().bits == 8 ? 0x80 : 0);
        if (n > 0 && !WriteAudio(silence.data(), n)) return false;
        silenceFirst_ -= n;
        if (silenceFirst_ > 0) return true;
    }
    std::int64_t have = std::int64_t(audioBuffer_.size()) / block;
    // Sound from before the file's first instant is not the capture's.
    const std::int64_t early = std::min(have, std::max<std::int64_t>(0, *audioOrigin_ - inputNext_));
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(early) * block);
    inputNext_ += early;
    have -= early;
    const std::int64_t n = std::min(have, room());
    if (n <= 0) return true;
    if (!WriteAudio(audioBuffer_.data(), n)) return false;
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + std::ptrdiff_t(n) * block);
    inputNext_ += n;
    return true;
}

void SessionCore::FinishAudio(std::int64_t videoSlots) {
    if (!audio_) return;
    const std::int64_t target = SlotsToSamples(videoSlots, period_.Rate(), audio_->Format().rate);
    const std::int64_t deadline = NowMicros() + kAudioGraceMicros;
    while (PumpAudio(target, true) && audioSamples_ < target && NowMicros() < deadline &&
           audio_->Failure().empty() && !abort_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void SessionCore::Finish(bool aborted, std::int64_t videoSlots) {
    finished_ = true;
    if (!aborted) FinishAudio(videoSlots);
    audio_.reset();
    if (writer_) {
        CaptureError error;
        if (!writer_->Finish(error) && !writeFailed_) Report(std::move(error));
        // Frames held back when the disk filled up never reached the file: count only those that did.
        if (writeFailed_)
            counters_->frames = static_cast<DWORD>(
                std::min<std::int64_t>(counters_->frames, writer_->VideoSlots()));
        counters_->dropped = std::min(counters_->dropped.load(), counters_->frames.load());
        writer_.reset();
    }
    const DWORD frames = counters_->frames, dropped = counters_->dropped;
    const UINT limit = request_.setup.wPercentDropForError;
    if (frames > 0 && std::uint64_t(dropped) * 100 > std::uint64_t(limit) * frames) {
        const unsigned hundredths = unsigned(std::uint64_t(dropped) * 10000 / frames);
        char pct[32];
        std::snprintf(pct, sizeof pct, "%u.%02u%%", hundredths / 100, hundredths % 100);
        Report({IDS_CAP_STAT_FRAMESDROPPED, "Dropped " + std::to_string(dropped) + " of " +
                                                std::to_string(frames) + " frames (" + pct +
                                                ") during capture."});
    }
}

void SessionCore::Run(const std::function<bool()>* pump) {
    running_ = true;
    startMicros_ = NowMicros();
    counters_->capturing = true;
    const CAPTUREPARMS& setup = request_.setup;
    std::int64_t limitSlots = kNoLimit;
    std::int64_t limitMicros = kNoLimit;
    if (setup.fLimitEnabled) {
        limitMicros = std::int64_t(setup.wTimeLimit) * 1'000'000;
        limitSlots = std::llround(double(limitMicros) / slotUs_);
    }
    // Inside the window's message the pump is offered a turn after each frame, and at least ten
    // times a second when frames are slow or stop; it decides itself how often to run.
    const auto pumpWait = std::chrono::milliseconds(
        std::clamp<std::int64_t>(std::int64_t(period_.Micros()) * 3 / 2 / 1000, 20, 100));
    // Frames are asked for as packets where they pass through, and where every frame is its
    // picture as it comes (an uncompressed source): the feed may then have this thread take them
    // from the device itself, one thread woken a frame rather than two.
    const bool packets = passThrough_ || feed_.Format().pixelFormat != kMotionJpeg;
    std::int64_t last = -1;
    if (auto latest = feed_.Latest()) last = latest->number; // only frames from now on
    returnsSeen_ = feed_.Returns();
    std::optional<SourceFrame> first;
    std::int64_t lastFrameMicros = startMicros_;
    std::int64_t next = 0; // the next slot of the file's timeline
    bool aborted = false;
    bool audioFailed = false;
    bool limitReached = false;
    for (;;) {
        if (abort_) {
            aborted = true;
            break;
        }
        if (stop_) break;
        if (next >= limitSlots) {
            limitReached = true;
            break;
        }
        if (pump && !(*pump)()) break;
        // A source that stops delivering must not hold a time-limited capture forever.
        if (limitMicros != kNoLimit &&
            NowMicros() - startMicros_ >
                limitMicros + 1'000'000 + 2 * std::int64_t(period_.Micros())) {
            limitReached = true;
            break;
        }
        const auto wait = pump ? pumpWait : std::chrono::milliseconds(50);
        auto frame = packets ? feed_.WaitNewerPacket(last, wait) : feed_.WaitNewer(last, wait);
        UpdateElapsed();
        if (!frame) {
            if (std::string why = feed_.Failure(); !why.empty()) {
                if (AwaitSource()) {
                    // The time limit passes while it is away, as it does with its frames.
                    if (first && SlotAt(NowMicros()) >= limitSlots) {
                        limitReached = true;
                        break;
                    }
                    lastFrameMicros = NowMicros();
                    continue;
                }
                if (awaySince_) {
                    why += NowMicros() - *awaySince_ > kSourceAwayMaxUs
                               ? " It was not back within " +
                                     std::to_string(kSourceAwayMaxUs / 1'000'000) + " s"
                               : std::string(" It is not waited for any longer");
                    why += ": the capture ended with the frames it had.";
                    awaySince_.reset(); // the capture ends at its last frame, as at any failure
                }
                Report({IDS_CAP_DRIVER_ERROR, why});
                break;
            }
            if (NowMicros() - lastFrameMicros >= kNoFrameMicros) {
                Report({IDS_CAP_NO_FRAME_CAP_ERROR,
                        "No frame arrived from the video source for " +
                            std::to_string(kNoFrameMicros / 1'000'000) +
                            " seconds; the capture ended with the frames it had."});
                break;
            }
            continue;
        }
        last = frame->number;
        lastFrameMicros = NowMicros();
        if (!first) {
            first = *frame;
            first->frame.reset(); // only its count and time are needed: the buffer goes back
            first->packet.reset();
            originMicros_ = TakenAt(*first, *first); // the file's sound starts when this was taken
        }
        SourceBack(*frame, *first);
        // The slot the frame falls into by the source's clock (or its own count), so that a
        // frame handed over late is no drop; frames from a faster source that fall behind the
        // timeline are skipped, slots no frame was taken for are dropped.
        const std::optional<std::int64_t> due = SlotOf(*frame, *first);
        if (!due || *due < next - 1) continue;
        const std::int64_t slot = std::max(*due, next);
        if (slot >= limitSlots) {
            limitReached = true;
            break;
        }
        if (!WriteFrame(*frame, slot)) {
            aborted = true; // the file keeps what was written before the failure
            break;
        }
        if (gapOpen_) awaySlots_ += slot - next;
        gapOpen_ = false;
        counters_->dropped = static_cast<DWORD>(counters_->dropped + (slot - next));
        next = slot + 1;
        counters_->frames = static_cast<DWORD>(next);
        if (!PumpAudio(SlotsToSamples(next, period_.Rate(), audio_ ? audio_->Format().rate : 0))) {
            aborted = true;
            break;
        }
        if (audio_ && !audioFailed) {
            if (std::string why = audio_->Failure(); !why.empty()) {
                audioFailed = true;
                Report({IDS_CAP_AUDIO_DROP_ERROR, why});
            }
        }
        if (request_.taps.yield && !request_.taps.yield()) break; // as Stop ends it
    }
    // The time limit is the file's length, whatever the source's rate: the slots after its last
    // frame are dropped ones. So is the time until a capture stopped while its source was away.
    const std::int64_t endAt = limitReached ? limitSlots
                               : awaySince_ ? std::max(next, SlotAt(NowMicros()))
                                            : next;
    if (!aborted && writer_ && next > 0 && next < endAt) {
        writer_->EndVideoAt(endAt);
        counters_->dropped = static_cast<DWORD>(counters_->dropped + (endAt - next));
        if (awaySince_) awaySlots_ += endAt - next;
        next = endAt;
        counters_->frames = static_cast<DWORD>(next);
    }
    if (awaySince_) awayMicros_ += NowMicros() - *awaySince_;
    ReportAway();
    Finish(aborted, next);
    UpdateElapsed();
    counters_->capturing = false;
    running_ = false;
}

} // namespace glimra::vfw::engine
