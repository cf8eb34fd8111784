// The settings: audio format, sequence setup, preview rate, preallocation and palette.
#include "control/glimra.h"

#include "capture_state.h"
#include "rate_conversion.h"

namespace {

constexpr BOOL Flag(bool value) {
    return value ? 1 : 0;
}
// Both conversions divide by the rate; a rate below 1 has no period.
constexpr bool ValidRate(std::int32_t rate) {
    // The guard keeps RatePeriod from dividing by zero and from yielding a negative period.
    return rate >= 1;
}
constexpr std::int32_t RateWhileNotConnected = 15;

} // namespace

// The three audio writes are dropped without a driver. Each one recomposes and sends the whole
// format, so changing two values sends an intermediate format first, and the read-back may alter
// values written earlier.
void TGlimra::AudioBits(WORD value) {
    if (!connectDriver_) return;
    audioBits_ = value;
    ComposeAudioFormat();
}

void TGlimra::AudioChannels(WORD value) {
    if (!connectDriver_) return;
    audioChannels_ = value;
    ComposeAudioFormat();
}

void TGlimra::AudioRate(std::int32_t value) {
    if (!connectDriver_) return;
    audioRate_ = value;
    ComposeAudioFormat();
}

void TGlimra::ComposeAudioFormat() {
    // Without a format record the value just written stays stored but nothing is sent.
    if (!audioFormat_) return;
    PCMWAVEFORMAT& format = *audioFormat_;
    format.wf.nSamplesPerSec = static_cast<DWORD>(audioRate_);
    format.wf.nChannels = audioChannels_;
    format.wBitsPerSample = audioBits_;
    // The product taken as a signed 32-bit number, the quotient truncated, its low 16 bits kept.
    const auto product =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(format.wf.nChannels) *
                                  static_cast<std::uint32_t>(format.wBitsPerSample));
    // Two channels of 16 bits give 32 / 8 = 4 bytes per block, and at 22050 samples per second
    // 88200 bytes per second. The block size must be set first because the byte rate is computed
    // from it.
    format.wf.nBlockAlign = static_cast<WORD>(product / 8);
    format.wf.nAvgBytesPerSec = format.wf.nSamplesPerSec * format.wf.nBlockAlign;
    ApplyAudioFormat();
}

// Sends the format and reads it back into the same record, so a format the driver refused or
// adjusted replaces the request. The caller must make sure audioFormat_ is not null.
void TGlimra::ApplyAudioFormat() {
    if (CurrentAudio) {
        SendMessageA(CapWnd, WM_CAP_SET_AUDIOFORMAT, sizeof(WaveFormatBuf),
                     reinterpret_cast<LPARAM>(CurrentAudio));
        SendMessageA(CapWnd, WM_CAP_GET_AUDIOFORMAT, sizeof(WaveFormatBuf),
                     reinterpret_cast<LPARAM>(CurrentAudio));
    }
    audioBits_ = audioFormat_->wBitsPerSample;
    audioChannels_ = audioFormat_->wf.nChannels;
    audioRate_ = static_cast<std::int32_t>(audioFormat_->wf.nSamplesPerSec);
}

void TGlimra::Yield(bool value) {
    if (!connectDriver_) return;
    // The setup is fetched before one field changes and is then put back whole, so the other
    // fields keep their current values. The setters below follow the same pattern.
    GetSetup();
    if (setup_) setup_->fYield = Flag(value);
    PutSetup();
    yield_ = value;
}

void TGlimra::HitOkToCaptureDlg(bool value) {
    if (!connectDriver_) return;
    hitOkToCaptureDlg_ = value;
    GetSetup();
    if (setup_) setup_->fMakeUserHitOKToCapture = Flag(value);
    PutSetup();
}

void TGlimra::UseTimeLimit(bool value) {
    if (!connectDriver_) return;
    useTimeLimit_ = value;
    GetSetup();
    if (setup_) setup_->fLimitEnabled = Flag(value);
    PutSetup();
}

void TGlimra::CaptureAudio(bool value) {
    if (!connectDriver_) return;
    if (value) {
        captureAudio_ = true;
        GetSetup();
        if (setup_) setup_->fCaptureAudio = 1;
    } else {
        GetSetup();
        if (setup_) setup_->fCaptureAudio = 0;
        captureAudio_ = false;
    }
    PutSetup();
}

void TGlimra::TimeLimit(std::int32_t value) {
    // An unchanged limit is not sent again, whereas the Boolean setters above send on each write.
    if (!connectDriver_ || value == timeLimit_) return;
    timeLimit_ = value;
    GetSetup();
    if (setup_) setup_->wTimeLimit = static_cast<UINT>(value);
    PutSetup();
}

void TGlimra::CaptureRate(std::int32_t value) {
    if (!ValidRate(value)) return;
    if (!connectDriver_) {
        // A valid rate written without a driver is not kept: writing 30 here leaves 15.
        captureRate_ = RateWhileNotConnected;
        return;
    }
    GetSetup();
    captureRate_ = value;
    // A rate of 30 gives 33333 microseconds, and 15 gives 66667.
    if (setup_)
        setup_->dwRequestMicroSecPerFrame =
            static_cast<DWORD>(RatePeriod(MicrosecondsPerSecond, value));
    PutSetup();
}

// Needs no connected driver. A rate of 15 becomes 67 ms and 16 becomes 62, since 62.5 rounds to
// even; from 2000 upwards the period is 0.
void TGlimra::PreviewRate(std::int32_t value) {
    if (!ValidRate(value) || value == previewRate_) return;
    previewRate_ = value;
    SendMessageA(CapWnd, WM_CAP_SET_PREVIEWRATE,
                 static_cast<WPARAM>(RatePeriod(MillisecondsPerSecond, value)), 0);
}

void TGlimra::AllocateFileBytes(std::int32_t value) {
    if (value == allocateFileBytes_) return;
    allocateFileBytes_ = value;
    SendMessageA(CapWnd, WM_CAP_FILE_ALLOCATE, 0, static_cast<LPARAM>(value));
}

// Frame and colour counts are read at this moment, so write them first. Repeating True sends the
// message again.
void TGlimra::PalAutoCreate(bool value) {
    palAutoCreate_ = value;
    if (value)
        SendMessageA(CapWnd, WM_CAP_PAL_AUTOCREATE, static_cast<WPARAM>(palNumFrames_),
                     static_cast<LPARAM>(palNumColors_));
}
