/// @file
/// glimra::CaptureWidget, a camera's preview and capture as a widget of a Qt program.
#pragma once

#include "glimra/capture_sources.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;

namespace glimra {

class CaptureWindowHandle;

/// How a capture ended, its counts and its file (CaptureWidget::captureEnded).
struct CaptureResult {
    /// What ended the capture.
    enum class Ending { TimeLimit, Stopped, Aborted, Failed };
    Ending how = Ending::Stopped; ///< what ended it
    quint32 frames = 0;  ///< frame slots of the file, dropped ones included
    quint32 dropped = 0; ///< of those, slots that hold no picture (empty chunks)
    quint32 elapsedMs = 0;   ///< how long it ran
    quint32 waveSamples = 0; ///< audio samples recorded
    QString file;            ///< the file written
};

/// A QWidget that shows one video source and records it into an AVI file.
///
/// Each widget owns a capture window of its own, so any number work at once in one process,
/// each on its own source; two on one camera cannot: the second reports the camera busy
/// through errorOccurred. The classic control (TGlimra) keeps its one program-wide window
/// and is unaffected.
///
/// Everything runs on the GUI thread: the calls, and every signal, which arrives from the
/// event loop (never inside the call that caused it). Captures run on a worker thread of the
/// capture window, so start() returns at once; they end only by stop(), abort(), the time
/// limit or a failure, never by a key or a mouse click, and the widget never holds back the
/// program's input. No modal dialog opens unless one of the dialog slots is called; errors come
/// as errorOccurred.
///
/// The widget connects to its source on the first turn of the event loop after construction
/// (or at the first call that needs it), so properties set right after construction, the
/// source above all, apply before anything opens. Until the host chooses a frame size, the
/// widget takes its source's own size (a camera's current format; 160 × 120 for the test
/// pattern). The defaults of source, codec and audio source come from GLIMRA_VIDEO_SOURCE,
/// GLIMRA_VIDEO_CODEC and GLIMRA_AUDIO_SOURCE.
///
/// @code
/// auto* camera = new glimra::CaptureWidget(window);
/// camera->setSource("v4l2:/dev/video0");
/// camera->setOutputFile("/tmp/take.avi");
/// layout->addWidget(camera);
/// connect(camera, &glimra::CaptureWidget::captureEnded, [](const glimra::CaptureResult& r) {
///     qDebug() << r.file << r.frames;
/// });
/// camera->start();
/// @endcode
class CaptureWidget : public QWidget {
    Q_OBJECT
    /// The video source: "v4l2:/dev/videoN", "screen" or "testpattern" (Sources() lists them).
    /// A source that cannot be opened is reported and the previous one kept.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    /// The frame size; the source's format nearest to it is taken.
    Q_PROPERTY(QSize videoSize READ videoSize WRITE setVideoSize NOTIFY videoFormatChanged)
    /// The pixel format, as VideoFormatInfo::pixelFormat names it.
    Q_PROPERTY(QString pixelFormat READ pixelFormat WRITE setPixelFormat NOTIFY videoFormatChanged)
    /// Frames per second recorded (default 15); a camera streams at the nearest rate it offers.
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
    /// The codec of the file, a CodecInfo::encoder.
    Q_PROPERTY(QString codec READ codec WRITE setCodec NOTIFY codecChanged)
    /// 1 (smallest file) to 100 (best picture), for a codec with a quality; 0 sets the default.
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY codecChanged)
    /// Whether captures record audio (default off).
    Q_PROPERTY(bool audioEnabled READ audioEnabled WRITE setAudioEnabled NOTIFY audioChanged)
    /// "tone", "alsa:DEVICE", "pulse:DEVICE", or "" for the system's default device.
    Q_PROPERTY(QString audioSource READ audioSource WRITE setAudioSource NOTIFY audioChanged)
    /// The PCM format recorded: samples per second (default 11025),
    Q_PROPERTY(int audioSampleRate READ audioSampleRate WRITE setAudioSampleRate NOTIFY audioChanged)
    /// channels (1 or 2, default 1)
    Q_PROPERTY(int audioChannels READ audioChannels WRITE setAudioChannels NOTIFY audioChanged)
    /// and bits per sample (8 or 16, default 8).
    Q_PROPERTY(int audioBits READ audioBits WRITE setAudioBits NOTIFY audioChanged)
    /// Whether the live picture is shown (default on),
    Q_PROPERTY(bool previewEnabled READ previewEnabled WRITE setPreviewEnabled NOTIFY previewChanged)
    /// how often (frames per second, default 15),
    Q_PROPERTY(double previewRate READ previewRate WRITE setPreviewRate NOTIFY previewChanged)
    /// and whether it is scaled to the widget keeping its aspect ratio (default) or shown at its
    /// own size from the top left corner.
    Q_PROPERTY(bool previewScaled READ previewScaled WRITE setPreviewScaled NOTIFY previewChanged)
    /// The capture file: a path, or a DOS-style name mapped as GLIMRA_DRIVE_C says.
    Q_PROPERTY(QString outputFile READ outputFile WRITE setOutputFile NOTIFY outputFileChanged)
    /// Seconds after which a capture ends by itself; 0 for none (default).
    Q_PROPERTY(int timeLimit READ timeLimit WRITE setTimeLimit NOTIFY timeLimitChanged)
    /// Closed, Previewing or Capturing.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

  public:
    /// Closed: no source open (before the first connection, or when it failed). Previewing: the
    /// source is open. Capturing: a capture runs.
    enum class State { Closed, Previewing, Capturing };
    Q_ENUM(State)

    /// A widget owned by `parent`, as Qt's are; its source opens on the event loop's next turn.
    explicit CaptureWidget(QWidget* parent = nullptr);
    /// Ends a running capture as stop() does (its file is finished) and closes the source.
    ~CaptureWidget() override;

    /// The source property: read, and set (reopens at the nearest format).
    ///@{
    QString source() const;
    void setSource(const QString& id);
    ///@}
    /// The videoSize property.
    ///@{
    QSize videoSize() const;
    void setVideoSize(const QSize& size);
    ///@}
    /// The pixelFormat property.
    ///@{
    QString pixelFormat() const;
    void setPixelFormat(const QString& name);
    ///@}
    /// The frameRate property.
    ///@{
    double frameRate() const;
    void setFrameRate(double fps);
    ///@}
    /// The codec property.
    ///@{
    QString codec() const;
    void setCodec(const QString& encoder);
    ///@}
    /// The quality property.
    ///@{
    int quality() const;
    void setQuality(int quality);
    ///@}
    /// The audioEnabled property.
    ///@{
    bool audioEnabled() const;
    void setAudioEnabled(bool on);
    ///@}
    /// The audioSource property.
    ///@{
    QString audioSource() const;
    void setAudioSource(const QString& source);
    ///@}
    /// The audioSampleRate property.
    ///@{
    int audioSampleRate() const;
    void setAudioSampleRate(int rate);
    ///@}
    /// The audioChannels property.
    ///@{
    int audioChannels() const;
    void setAudioChannels(int channels);
    ///@}
    /// The audioBits property.
    ///@{
    int audioBits() const;
    void setAudioBits(int bits);
    ///@}
    /// The previewEnabled property.
    ///@{
    bool previewEnabled() const;
    void setPreviewEnabled(bool on);
    ///@}
    /// The previewRate property.
    ///@{
    double previewRate() const;
    void setPreviewRate(double fps);
    ///@}
    /// The previewScaled property.
    ///@{
    bool previewScaled() const;
    void setPreviewScaled(bool scaled);
    ///@}
    /// The outputFile property.
    ///@{
    QString outputFile() const;
    void setOutputFile(const QString& file);
    ///@}
    /// The timeLimit property.
    ///@{
    int timeLimit() const;
    void setTimeLimit(int seconds);
    ///@}
    /// The state property: what the widget does now.
    State state() const;

    /// The image size (the frame size once the source is open).
    QSize sizeHint() const override;

  public slots:
    /// Starts a capture into outputFile and returns at once; captureEnded follows when it
    /// ends. A start while one runs, or without a source, reports an error.
    void start();
    /// Ends the capture keeping every frame taken; abort() the same, reported as aborted.
    ///@{
    void stop();
    void abort();
    ///@}
    /// The current frame; a null image when there is none, or while a capture runs.
    QImage grabFrame();
    /// Puts the current frame on the clipboard; false when there is none.
    bool copyFrame();
    /// Saves the current frame as a picture, its format from the file's suffix (png, jpg, bmp).
    bool saveFrame(const QString& file);
    /// Copies the last capture file to `file`.
    bool saveCaptureAs(const QString& file);
    /// The source's dialogs (modal; they return when closed): the source with its picture
    /// controls, the frame format, the codec.
    ///@{
    void showSourceDialog();
    void showFormatDialog();
    void showCompressionDialog();
    ///@}

  signals:
    /// A property changed (the NOTIFY signals of the properties above).
    ///@{
    void sourceChanged(const QString& id);
    void videoFormatChanged();
    void frameRateChanged(double fps);
    void codecChanged();
    void audioChanged();
    void previewChanged();
    void outputFileChanged(const QString& file);
    void timeLimitChanged(int seconds);
    void stateChanged(glimra::CaptureWidget::State state);
    ///@}
    /// The counts of the running capture, at most four times a second.
    void progress(quint32 frames, quint32 dropped, quint32 elapsedMs);
    /// A capture ended, however it did, with its counts and its file; once for each start().
    void captureEnded(const glimra::CaptureResult& result);
    /// An error of the source, the capture or a setting, with its capture-window error id.
    void errorOccurred(int id, const QString& text);
    /// The source failed (a camera unplugged); errorOccurred tells it too.
    void sourceLost(const QString& reason);
    /// The lost source delivers again: a camera plugged in again (at the same node) is reopened
    /// by itself at the format and control values it had, and the preview resumes.
    void sourceReturned();

  protected:
    /// Places the picture anew in the widget's new size.
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class CaptureWindowHandle;
    // What the capture window reported, on the event loop's turn after it did.
    void Reported(int id, const QString& text);
    void CaptureBegan();
    void CaptureFinished();
    bool EnsureConnected();
    void Connected();
    void ApplySetup();
    void ApplyFormat();
    void LearnOwnSize(const QString& id);
    void ApplyPreview();
    void ApplyAudioFormat();
    void ReadBack();
    void PlacePicture();
    void SetState(State state);
    void Tick();

    std::unique_ptr<CaptureWindowHandle> window_;
    bool sizeChosen_ = false;
    QSize wantSize_, ownSize_;
    QString wantPixelFormat_;
    QString source_, codec_, audioSource_, outputFile_, pixelFormat_;
    QSize videoSize_{160, 120};
    int quality_ = 0;
    double frameRate_ = 15, previewRate_ = 15;
    bool audio_ = false, preview_ = true, scaled_ = true;
    int audioRate_ = 11025, audioChannels_ = 1, audioBits_ = 8;
    int timeLimit_ = 0;
    State state_ = State::Closed;
    // The capture that runs: an end asked for, and whether an error failed it.
    std::optional<CaptureResult::Ending> requested_;
    bool failed_ = false, refusedStart_ = false;
    QString capturingFile_;
    QTimer* progressTimer_ = nullptr;
    quint32 lastFrames_ = 0, lastElapsed_ = 0;
};

} // namespace glimra
