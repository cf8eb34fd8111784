/*
 * Wraps a capture window in a Qt widget: setters keep the host's wishes, and messages sent through
 * window_ carry them out. The window is connected on the first turn of the event loop or by the
 * first call that needs it, and format and preview wishes made before then are applied at that
 * point. Frame rate, time limit, audio format and output file are handed over only when start()
 * runs. The window's answers are read back where it may settle on something else, and signals
 * report the outcome. State goes from Closed to Previewing, then between Previewing and Capturing.
 */
#include "glimra/capture_widget.h"

#include "capture_window_handle.h"

#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace glimra {

namespace {

// Milliseconds between looks at a running capture, so Tick() reports progress about four times a
// second at most.
constexpr int kProgressMs = 250;

// Lists the sources anew on each call, so the answer reflects what is present now; nullopt means
// that no source has this id.
std::optional<CaptureSourceInfo> SourceNamed(const QString& id) {
    for (CaptureSourceInfo& s : ListCaptureSources())
        if (QString::fromStdString(s.id) == id) return std::move(s);
    return std::nullopt;
}

// The name of the pixel format a header states, as the source lists it.
QString PixelFormatOf(const CaptureSourceInfo& source, const BITMAPINFOHEADER& h) {
    // Both fields have to match, since one compression value such as BI_RGB covers several bit
    // depths.
    for (const CaptureFormatInfo& f : source.formats)
        if (f.compression == h.biCompression && f.bitCount == h.biBitCount)
            return QString::fromStdString(f.pixelFormat);
    return QString();
}

// The pointer leads into source.formats, so it is good only while that source lives unchanged.
// Null means the source has no format of this name.
const CaptureFormatInfo* FormatNamed(const CaptureSourceInfo& source, const QString& name) {
    for (const CaptureFormatInfo& f : source.formats)
        if (QString::fromStdString(f.pixelFormat) == name) return &f;
    return nullptr;
}

// Microseconds per frame, rounded: 29.97 gives 33367. The rate must be above zero, which
// setFrameRate() ensures.
DWORD PeriodOf(double fps) {
    return static_cast<DWORD>(std::lround(1e6 / fps));
}

} // namespace

CaptureWidget::CaptureWidget(QWidget* parent)
    : QWidget(parent), window_(std::make_unique<CaptureWindowHandle>(*this)) {
    // Black fills whatever the fitted picture leaves uncovered.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMs);
    connect(progressTimer_, &QTimer::timeout, this, &CaptureWidget::Tick);
    ReadBack();
    // Waits for the event loop, so the host can choose a source and size and connect its signals
    // first. If a call such as start() has connected by then, this does nothing.
    QTimer::singleShot(0, this, [this] { EnsureConnected(); });
}

CaptureWidget::~CaptureWidget() = default;

// Takes the window's own defaults as the starting values, so the getters agree with the window
// before anything is set.
void CaptureWidget::ReadBack() {
    source_ = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_SOURCE));
    LRESULT quality = 0;
    codec_ = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_CODEC, &quality));
    quality_ = static_cast<int>(quality);
    audioSource_ = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_AUDIO_SOURCE));
    outputFile_ = QString::fromStdString(window_->Text(WM_CAP_FILE_GET_CAPTURE_FILE));
    WAVEFORMATEX audio{};
    if (window_->Send(WM_CAP_GET_AUDIOFORMAT, sizeof audio, &audio)) {
        audioRate_ = static_cast<int>(audio.nSamplesPerSec);
        audioChannels_ = audio.nChannels;
        audioBits_ = audio.wBitsPerSample;
    }
    const CAPTUREPARMS setup = window_->Setup();
    // A period of 0 would divide by zero, so the default rate stays. A period of 40000 gives 25
    // frames a second.
    if (setup.dwRequestMicroSecPerFrame) frameRate_ = 1e6 / setup.dwRequestMicroSecPerFrame;
}

// On failure the state stays Closed, so the next call that needs the window tries again. Once
// connected it costs nothing to call.
bool CaptureWidget::EnsureConnected() {
    if (state_ != State::Closed) return true;
    if (!window_->Valid()) return false;
    LearnOwnSize(source_);
    if (!window_->Send(WM_CAP_DRIVER_CONNECT, 0)) return false;
    Connected();
    return true;
}

// The id is read again because connecting may settle on another source than the one asked for.
// Format and preview are applied before the state changes, so videoFormatChanged can arrive ahead
// of stateChanged.
void CaptureWidget::Connected() {
    const QString id = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_SOURCE));
    const bool changed = id != source_;
    source_ = id;
    ApplyFormat();
    ApplyPreview();
    SetState(State::Previewing);
    if (changed) emit sourceChanged(source_);
}

// Merges the host's wishes into the window's present format, sends the result only if it differs,
// and then believes what the window reports, not what was asked.
void CaptureWidget::ApplyFormat() {
    auto header = window_->VideoFormat();
    if (!header) return;
    const auto source = SourceNamed(source_);
    // After the format dialog sizeChosen_ is true while wantSize_ is invalid. The size then stays
    // as the dialog left it, and the source's own size does not override it.
    const QSize want = sizeChosen_ ? wantSize_ : ownSize_;
    BITMAPINFOHEADER next = *header;
    if (want.isValid()) {
        next.biWidth = want.width();
        next.biHeight = want.height();
    }
    if (source && !wantPixelFormat_.isEmpty())
        if (const CaptureFormatInfo* f = FormatNamed(*source, wantPixelFormat_)) {
            next.biCompression = f->compression;
            next.biBitCount = f->bitCount;
        }
    if (next.biWidth != header->biWidth || next.biHeight != header->biHeight ||
        next.biCompression != header->biCompression || next.biBitCount != header->biBitCount) {
        // The old byte count belongs to the old format, so it is cleared instead of being sent
        // along.
        next.biSizeImage = 0;
        window_->Send(WM_CAP_SET_VIDEOFORMAT, sizeof next, &next);
        header = window_->VideoFormat();
    }
    // A bitmap header states a top-down picture by a negative height, hence the absolute value.
    const QSize size = header ? QSize(header->biWidth, std::abs(header->biHeight)) : videoSize_;
    const QString pixelFormat = header && source ? PixelFormatOf(*source, *header) : pixelFormat_;
    if (size == videoSize_ && pixelFormat == pixelFormat_) return;
    videoSize_ = size;
    pixelFormat_ = pixelFormat;
    // sizeHint() returns videoSize_, so layouts must be told that it changed, and the fitted
    // picture depends on the new proportions.
    updateGeometry();
    PlacePicture();
    emit videoFormatChanged();
}

void CaptureWidget::LearnOwnSize(const QString& id) {
    // Asked before the window opens it: once open, a camera is at the size the window set.
    const auto source = SourceNamed(id);
    ownSize_ = source && source->width > 0 ? QSize(source->width, source->height) : QSize();
}

void CaptureWidget::ApplyPreview() {
    // The window takes milliseconds per frame, not a rate: 30 frames a second becomes 33.
    window_->Send(WM_CAP_SET_PREVIEWRATE, static_cast<WPARAM>(std::lround(1000 / previewRate_)));
    window_->Send(WM_CAP_SET_SCALE, scaled_ ? 1 : 0);
    window_->Send(WM_CAP_SET_PREVIEW, preview_ ? 1 : 0);
    PlacePicture();
}

void CaptureWidget::ApplySetup() {
    // Starts from the window's current setup, so fields not set below keep their values.
    CAPTUREPARMS setup = window_->Setup();
    setup.dwRequestMicroSecPerFrame = PeriodOf(frameRate_);
    setup.fMakeUserHitOKToCapture = FALSE;
    setup.fYield = TRUE; // start() never blocks
    setup.vKeyAbort = 0; // and no key or click of the host's ends a capture
    setup.fAbortLeftMouse = FALSE;
    setup.fAbortRightMouse = FALSE;
    // A limit of 0 means no limit, so the flag has to follow the number.
    setup.fLimitEnabled = timeLimit_ > 0;
    setup.wTimeLimit = static_cast<UINT>(timeLimit_);
    setup.fCaptureAudio = audio_;
    window_->SetSetup(setup);
}

void CaptureWidget::ApplyAudioFormat() {
    WAVEFORMATEX audio{};
    audio.wFormatTag = WAVE_FORMAT_PCM;
    audio.nChannels = static_cast<WORD>(audioChannels_);
    audio.nSamplesPerSec = static_cast<DWORD>(audioRate_);
    audio.wBitsPerSample = static_cast<WORD>(audioBits_);
    // Bytes for one sample across all channels: 2 channels of 16 bits make 4, and at 44100 samples
    // a second that is 176400 bytes a second.
    audio.nBlockAlign = static_cast<WORD>(audioChannels_ * audioBits_ / 8);
    audio.nAvgBytesPerSec = audio.nSamplesPerSec * audio.nBlockAlign;
    window_->Send(WM_CAP_SET_AUDIOFORMAT, sizeof audio, &audio);
}

// Centres the largest picture that keeps the video's proportions: 640x480 video in a 1000x600
// widget becomes 800x600 at x = 100. Unscaled, or before a size is known, the picture gets the
// whole widget.
void CaptureWidget::PlacePicture() {
    QWidget* picture = window_->Picture();
    if (!picture) return;
    QRect area = rect();
    if (scaled_ && videoSize_.isValid() && !area.isEmpty()) {
        const QSize fitted = videoSize_.scaled(area.size(), Qt::KeepAspectRatio);
        area = QRect(QPoint((area.width() - fitted.width()) / 2,
                            (area.height() - fitted.height()) / 2),
                     fitted);
    }
    picture->setGeometry(area);
}

void CaptureWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePicture();
}

QSize CaptureWidget::sizeHint() const {
    return videoSize_;
}

// The field changes before the signal, so a slot that calls state() sees the new value. Setting
// the same state again is silent.
void CaptureWidget::SetState(State state) {
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state_);
}

void CaptureWidget::start() {
    if (!EnsureConnected()) return;
    if (state_ == State::Capturing) {
        // Set before the message goes out, because the refusal may be reported while Send is still
        // running. Reported() uses it to keep the running capture from being marked as failed.
        refusedStart_ = true; // the window refuses it and says why; the capture goes on
        window_->Send(WM_CAP_SEQUENCE);
        return;
    }
    ApplySetup();
    ApplyAudioFormat();
    const std::string file = outputFile_.toStdString();
    window_->Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, file.c_str());
    // Clears what the previous capture left, so an old request or error cannot decide how this one
    // is said to have ended.
    requested_.reset();
    failed_ = false;
    lastFrames_ = lastElapsed_ = 0;
    // Kept apart from outputFile_, which the host may change during the capture; the result must
    // name the file in use.
    capturingFile_ = outputFile_;
    // When the window refuses, the state stays Previewing and no captureEnded follows.
    if (!window_->Send(WM_CAP_SEQUENCE)) return;
    SetState(State::Capturing);
    progressTimer_->start();
}

// The first request wins: abort() after stop() still gives Stopped as the ending. It is noted
// before the message, so CaptureFinished() finds it even if it runs inside Send.
void CaptureWidget::stop() {
    if (state_ == State::Capturing && !requested_) requested_ = CaptureResult::Ending::Stopped;
    window_->Send(WM_CAP_STOP);
}

void CaptureWidget::abort() {
    if (state_ == State::Capturing && !requested_) requested_ = CaptureResult::Ending::Aborted;
    window_->Send(WM_CAP_ABORT);
}

// An error during a capture marks it as failed, with two exceptions: the notice of dropped frames,
// and the one error expected from a refused second start. The host hears of each of them through
// errorOccurred, and a driver error also emits sourceLost.
void CaptureWidget::Reported(int id, const QString& text) {
    if (refusedStart_ && id == IDS_CAP_RECORDING_ERROR) {
        refusedStart_ = false;
    } else if (state_ == State::Capturing && id != IDS_CAP_STAT_FRAMESDROPPED) {
        failed_ = true;
    }
    emit errorOccurred(id, text);
    if (id == IDS_CAP_DRIVER_ERROR) emit sourceLost(text);
}

// Nothing is needed here, as start() itself moves to Capturing once the window accepts the
// sequence.
void CaptureWidget::CaptureBegan() {}

void CaptureWidget::CaptureFinished() {
    // Only a capture that start() saw accepted gets a result, and only once, because the state
    // leaves Capturing below.
    if (state_ != State::Capturing) return;
    progressTimer_->stop();
    const CAPSTATUS status = window_->Status();
    CaptureResult result;
    result.frames = status.dwCurrentVideoFrame;
    result.dropped = status.dwCurrentVideoFramesDropped;
    result.elapsedMs = status.dwCurrentTimeElapsedMS;
    result.waveSamples = status.dwCurrentWaveSamples;
    result.file = capturingFile_;
    // The limit ends it on the frame slot that reaches it, within one frame period.
    const bool limitReached =
        timeLimit_ > 0 && double(result.elapsedMs) + 1000 / frameRate_ >= timeLimit_ * 1000.0;
    // A failure outranks a request, and a request outranks the limit; an end with none of these
    // counts as Stopped. With a limit of 10 s at 25 frames a second, an end at 9960 ms counts as
    // the limit, since 9960 + 40 reaches 10000.
    result.how = failed_      ? CaptureResult::Ending::Failed
                 : requested_ ? *requested_
                 : limitReached ? CaptureResult::Ending::TimeLimit
                                : CaptureResult::Ending::Stopped;
    requested_.reset();
    // The state changes before captureEnded, so a slot on that signal can call start() again. The
    // last progress comes between them, because the timer may have missed the final frames.
    SetState(State::Previewing);
    emit progress(result.frames, result.dropped, result.elapsedMs);
    emit captureEnded(result);
}

void CaptureWidget::Tick() {
    const CAPSTATUS status = window_->Status();
    if (!status.fCapturingNow) return; // its end is on its way
    // Neither frames nor time have moved since the last report, so no signal is repeated.
    if (status.dwCurrentVideoFrame == lastFrames_ && status.dwCurrentTimeElapsedMS == lastElapsed_)
        return;
    lastFrames_ = status.dwCurrentVideoFrame;
    lastElapsed_ = status.dwCurrentTimeElapsedMS;
    emit progress(status.dwCurrentVideoFrame, status.dwCurrentVideoFramesDropped,
                  status.dwCurrentTimeElapsedMS);
}

QImage CaptureWidget::grabFrame() {
    return EnsureConnected() ? window_->Grab() : QImage();
}

bool CaptureWidget::copyFrame() {
    return EnsureConnected() && window_->Send(WM_CAP_EDIT_COPY) != FALSE;
}

// False covers both a missing frame and a failed write. QImage picks the file format from the
// name's suffix.
bool CaptureWidget::saveFrame(const QString& file) {
    const QImage frame = grabFrame();
    return !frame.isNull() && frame.save(file);
}

bool CaptureWidget::saveCaptureAs(const QString& file) {
    const std::string name = file.toStdString();
    return window_->Send(WM_CAP_FILE_SAVEAS, 0, name.c_str()) != FALSE;
}

void CaptureWidget::showSourceDialog() {
    if (!EnsureConnected()) return;
    window_->Send(WM_CAP_DLG_VIDEOSOURCE);
    // The user may have picked another source in the dialog, so the id is read back, and the
    // format is reapplied in either case.
    const QString id = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_SOURCE));
    if (id != source_) {
        source_ = id;
        emit sourceChanged(source_);
    }
    ApplyFormat();
}

void CaptureWidget::showFormatDialog() {
    if (!EnsureConnected()) return;
    if (window_->Send(WM_CAP_DLG_VIDEOFORMAT)) {
        // The user's choice replaces earlier wishes. Were they kept, ApplyFormat() below would put
        // the old size and pixel format back.
        sizeChosen_ = true;
        wantSize_ = QSize();
        wantPixelFormat_.clear();
    }
    ApplyFormat();
}

void CaptureWidget::showCompressionDialog() {
    if (!EnsureConnected()) return;
    window_->Send(WM_CAP_DLG_VIDEOCOMPRESSION);
    LRESULT quality = 0;
    const QString codec = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_CODEC, &quality));
    // Codec and quality share one signal, which is sent only if the dialog changed at least one of
    // them.
    if (codec == codec_ && quality == quality_) return;
    codec_ = codec;
    quality_ = static_cast<int>(quality);
    emit codecChanged();
}

QString CaptureWidget::source() const {
    return source_;
}

void CaptureWidget::setSource(const QString& id) {
    if (id == source_) return;
    // The new source's size must be learnt before the window switches to it, so the old one is
    // kept to be restored if the switch is refused.
    const QSize ownBefore = ownSize_;
    LearnOwnSize(id);
    const std::string text = id.toStdString();
    if (!window_->Send(WM_CAP_GLIMRA_SET_SOURCE, 0, text.c_str())) { // reported
        ownSize_ = ownBefore;
        return;
    }
    source_ = QString::fromStdString(window_->Text(WM_CAP_GLIMRA_GET_SOURCE));
    // While closed there is no format to set; Connected() does it later.
    if (state_ != State::Closed) ApplyFormat();
    emit sourceChanged(source_);
}

QSize CaptureWidget::videoSize() const {
    return videoSize_;
}

void CaptureWidget::setVideoSize(const QSize& size) {
    if (!size.isValid()) return;
    sizeChosen_ = true;
    // Only a wish: videoSize() goes on returning the size the window reported, which may differ
    // from this one.
    wantSize_ = size;
    if (state_ != State::Closed) ApplyFormat();
}

QString CaptureWidget::pixelFormat() const {
    return pixelFormat_;
}

void CaptureWidget::setPixelFormat(const QString& name) {
    // An empty name withdraws the wish, and a name the source does not list leaves the current
    // format alone.
    wantPixelFormat_ = name;
    if (state_ != State::Closed) ApplyFormat();
}

double CaptureWidget::frameRate() const {
    return frameRate_;
}

void CaptureWidget::setFrameRate(double fps) {
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(fps > 0) || fps == frameRate_) return;
    frameRate_ = fps;
    emit frameRateChanged(frameRate_);
}

QString CaptureWidget::codec() const {
    return codec_;
}

void CaptureWidget::setCodec(const QString& encoder) {
    if (encoder == codec_) return;
    const std::string name = encoder.toStdString();
    // The message carries codec and quality together, so the present quality goes along. If it is
    // refused, the old codec stays and no signal is sent.
    if (!window_->Send(WM_CAP_GLIMRA_SET_CODEC, static_cast<WPARAM>(quality_), name.c_str()))
        return;
    codec_ = encoder;
    emit codecChanged();
}

int CaptureWidget::quality() const {
    return quality_;
}

void CaptureWidget::setQuality(int quality) {
    const std::string name = codec_.toStdString();
    if (quality < 0 || !window_->Send(WM_CAP_GLIMRA_SET_CODEC, WPARAM(quality), name.c_str()))
        return;
    // The window may keep another quality than the one asked for, so its own value is stored and
    // compared.
    LRESULT now = 0;
    window_->Text(WM_CAP_GLIMRA_GET_CODEC, &now);
    if (now == quality_) return;
    quality_ = static_cast<int>(now);
    emit codecChanged();
}

bool CaptureWidget::audioEnabled() const {
    return audio_;
}

void CaptureWidget::setAudioEnabled(bool on) {
    if (on == audio_) return;
    audio_ = on;
    emit audioChanged();
}

QString CaptureWidget::audioSource() const {
    return audioSource_;
}

void CaptureWidget::setAudioSource(const QString& source) {
    if (source == audioSource_) return;
    const std::string name = source.toStdString();
    // Sent at once, unlike the sample rate, channels and bits, which wait for start().
    if (!window_->Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, name.c_str())) return;
    audioSource_ = source;
    emit audioChanged();
}

int CaptureWidget::audioSampleRate() const {
    return audioRate_;
}

void CaptureWidget::setAudioSampleRate(int rate) {
    if (rate <= 0 || rate == audioRate_) return;
    // Only stored; ApplyAudioFormat() sends it with the next start.
    audioRate_ = rate;
    emit audioChanged();
}

int CaptureWidget::audioChannels() const {
    return audioChannels_;
}

void CaptureWidget::setAudioChannels(int channels) {
    if (channels <= 0 || channels == audioChannels_) return;
    audioChannels_ = channels;
    emit audioChanged();
}

int CaptureWidget::audioBits() const {
    return audioBits_;
}

void CaptureWidget::setAudioBits(int bits) {
    if (bits <= 0 || bits == audioBits_) return;
    audioBits_ = bits;
    emit audioChanged();
}

bool CaptureWidget::previewEnabled() const {
    return preview_;
}

void CaptureWidget::setPreviewEnabled(bool on) {
    if (on == preview_) return;
    preview_ = on;
    if (state_ != State::Closed) ApplyPreview();
    emit previewChanged();
}

double CaptureWidget::previewRate() const {
    return previewRate_;
}

void CaptureWidget::setPreviewRate(double fps) {
    // ApplyPreview() divides by this rate, so zero must never be stored.
    if (!(fps > 0) || fps == previewRate_) return;
    previewRate_ = fps;
    if (state_ != State::Closed) ApplyPreview();
    emit previewChanged();
}

bool CaptureWidget::previewScaled() const {
    return scaled_;
}

void CaptureWidget::setPreviewScaled(bool scaled) {
    if (scaled == scaled_) return;
    scaled_ = scaled;
    if (state_ != State::Closed) ApplyPreview();
    emit previewChanged();
}

QString CaptureWidget::outputFile() const {
    return outputFile_;
}

void CaptureWidget::setOutputFile(const QString& file) {
    if (file == outputFile_) return;
    // The window learns the name at the next start; a running capture keeps its file.
    outputFile_ = file;
    emit outputFileChanged(outputFile_);
}

int CaptureWidget::timeLimit() const {
    return timeLimit_;
}

void CaptureWidget::setTimeLimit(int seconds) {
    // Clamped before the comparison, so that asking for 70000 twice signals at most once, with
    // 65535. Negative values become 0, which is no limit.
    seconds = std::clamp(seconds, 0, 65535);
    if (seconds == timeLimit_) return;
    timeLimit_ = seconds;
    emit timeLimitChanged(timeLimit_);
}

CaptureWidget::State CaptureWidget::state() const {
    return state_;
}

} // namespace glimra
