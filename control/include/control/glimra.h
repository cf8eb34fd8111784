/// @file
/// TGlimra, the capture control.
#pragma once

#include "control/glimra_events.h"
#include "vcl/controls.h"
#include "vfw/vfw.h"

#include <cstdint>
#include <memory>
#include <string>

struct SetupBuf;
struct TextBuffer;
class CaptureEvents;

/// A windowed control that hosts a capture window and offers it as properties.
///
/// Reading a property never sends anything. A write either stores the value, or stores it and
/// sends messages to the capture window at once (`SendMessageA`, so the write returns when
/// the window has handled them). Boolean commands (`StartCapture`, `GrabFrame`, ...) act on
/// each write of True and only record a write of False; they are never reset by the control.
/// Failures come back through the error callback (`Messages`) and `OnError`, never as results.
///
/// Everything runs on the thread of the message loop: the writes, the error dialogs and every
/// event. Two kinds of write block that thread for long: `StartCapture` and `SequenceNoFile`
/// with `Yield` False run the whole capture inside the write (the window keeps being painted
/// and takes Escape), and the four dialog commands return when the user closes the dialog.
///
/// One capture window per program: the capture window and the records the control exchanges
/// with it are held once for the program, not per control, so the control activated last is
/// the one every control talks to, and one capture runs at a time. A start while a capture
/// runs is refused with an error (IDS_CAP_RECORDING_ERROR) and ends at once as failed. For
/// several cameras at once, use one glimra::CaptureWidget per camera (glimra/capture_widget.h).
///
/// Without a stored form, construct it on a form and write the properties in the order a
/// stored form applies them:
/// @code
/// auto* glimra = new TGlimra(form);
/// glimra->Parent(form);
/// glimra->Messages(true);
/// glimra->ActivateWindow(true);
/// glimra->ConnectDriver(true);
/// form->Show();
/// @endcode
class TGlimra : public TCustomControl {
  public:
    /// 160 × 120 pixels, capture and preview rates 15, the capture file "C:\Capture.avi".
    /// Sends WM_CAP_SET_PREVIEWRATE to the capture window activated last, if any.
    explicit TGlimra(TComponent* AOwner);
    /// Disconnects a connected driver and destroys the control's window with its capture window.
    ~TGlimra() override;
    /// "TGlimra".
    std::string ClassName() const override { return "TGlimra"; }

    /// @name Lifecycle
    ///@{

    /// Default False. True: the capture window follows the control's size and scales the image to
    /// it. False: while connected the control keeps its client area at the image size.
    bool Stretch() const { return stretch_; }
    void Stretch(bool value) { stretch_ = value; }
    ///@}
    ///@{
    /// Default False. Read at activation: True registers the error callback that shows each error
    /// in an "Error" dialog (and for a driver error asks whether to end the program). Writing it
    /// later changes nothing for a capture window that exists.
    bool Messages() const { return messages_; }
    void Messages(bool value) { messages_ = value; }
    ///@}
    ///@{
    /// Default False. True creates the capture window as a child of the control's window, makes
    /// it the program's capture window and draws the title bar active; False destroys it.
    bool ActivateWindow() const { return activateWindow_; }
    void ActivateWindow(bool value);
    ///@}
    ///@{
    /// Default False. True (once activated) connects capture driver 0, reads its name and audio
    /// format, fits the control to the image and starts the preview. False disconnects.
    bool ConnectDriver() const { return connectDriver_; }
    void ConnectDriver(bool value);
    ///@}
    ///@{
    /// Default False; connection sets it. True while connected starts the preview, False stops it.
    bool EnablePreview() const { return enablePreview_; }
    void EnablePreview(bool value);
    ///@}
    ///@{
    /// Default False. True while connected turns overlay on where the driver uses it; it then
    /// reads whether overlay is in use. False is not stored.
    bool EnableOverLay() const { return enableOverLay_; }
    void EnableOverLay(bool value);
    ///@}
    ///@{
    /// Default empty. The driver's name, read at connection; a write only stores it.
    std::string Drivername() const { return drivername_; }
    void Drivername(const std::string& value) { drivername_ = value; }
    ///@}
    ///@{
    /// Default 0. The capture window's handle after activation, 0 after deactivation; a write
    /// only stores it.
    std::int32_t CapWindowHandle() const { return capWindowHandle_; }
    void CapWindowHandle(std::int32_t value) { capWindowHandle_ = value; }
    ///@}
    ///@{
    /// Always reads False. Writing True shows the About box modally and returns when it closes.
    bool About() const { return about_; }
    void About(bool value);
    ///@}

    /// @name Settings
    /// Those marked "connected" are dropped while no driver is connected.
    ///@{

    /// Default 0; connection reads the driver's. Connected: composes the audio format from the
    /// three audio values, sends it and reads back what the driver took (all three then show it).
    WORD AudioBits() const { return audioBits_; }
    void AudioBits(WORD value);
    ///@}
    ///@{
    /// Channels of the audio format; as AudioBits().
    WORD AudioChannels() const { return audioChannels_; }
    void AudioChannels(WORD value);
    ///@}
    ///@{
    /// Samples per second of the audio format; as AudioBits().
    std::int32_t AudioRate() const { return audioRate_; }
    void AudioRate(std::int32_t value);
    ///@}
    ///@{
    /// Default False. Each write of True sends WM_CAP_PAL_AUTOCREATE with PalNumFrames() and
    /// PalNumColors().
    bool PalAutoCreate() const { return palAutoCreate_; }
    void PalAutoCreate(bool value);
    ///@}
    ///@{
    /// Default 5: frames the next palette creation samples. A write only stores it.
    std::int32_t PalNumFrames() const { return palNumFrames_; }
    void PalNumFrames(std::int32_t value) { palNumFrames_ = value; }
    ///@}
    ///@{
    /// Default 256: colours of the next palette creation. A write only stores it.
    std::int32_t PalNumColors() const { return palNumColors_; }
    void PalNumColors(std::int32_t value) { palNumColors_ = value; }
    ///@}
    ///@{
    /// Default 15, frames per second, at least 1 (smaller writes are ignored). Connected: goes
    /// into the sequence setup as a period in microseconds. Not connected: reads 15 again.
    std::int32_t CaptureRate() const { return captureRate_; }
    void CaptureRate(std::int32_t value);
    ///@}
    ///@{
    /// Default False. Connected: the setup's fYield. True makes StartCapture() return at once
    /// while the capture runs on its own thread, to be ended by CaptureStop() or CaptureAbort().
    bool Yield() const { return yield_; }
    void Yield(bool value);
    ///@}
    ///@{
    /// Default 15, frames per second, at least 1. A changed value sends WM_CAP_SET_PREVIEWRATE
    /// as a period in milliseconds, connected or not.
    std::int32_t PreviewRate() const { return previewRate_; }
    void PreviewRate(std::int32_t value);
    ///@}
    ///@{
    /// Default False. Connected: the setup's fMakeUserHitOKToCapture, a dialog that asks to
    /// confirm each capture before it starts.
    bool HitOkToCaptureDlg() const { return hitOkToCaptureDlg_; }
    void HitOkToCaptureDlg(bool value);
    ///@}
    ///@{
    /// Default 0, 0 to 2147483647. A changed value preallocates that many bytes of the capture
    /// file (WM_CAP_FILE_ALLOCATE).
    std::int32_t AllocateFileBytes() const { return allocateFileBytes_; }
    void AllocateFileBytes(std::int32_t value);
    ///@}
    ///@{
    /// Default False. Connected: the setup's fLimitEnabled; captures then end after TimeLimit().
    bool UseTimeLimit() const { return useTimeLimit_; }
    void UseTimeLimit(bool value);
    ///@}
    ///@{
    /// Default 0, seconds. Connected and changed: the setup's wTimeLimit.
    std::int32_t TimeLimit() const { return timeLimit_; }
    void TimeLimit(std::int32_t value);
    ///@}
    ///@{
    /// Default False. Connected: the setup's fCaptureAudio; captures then record audio too.
    bool CaptureAudio() const { return captureAudio_; }
    void CaptureAudio(bool value);
    ///@}

    /// @name Commands
    /// Each write of True sends the command's message and waits for it to return.
    ///@{

    /// Default 0. The elapsed time the status reports after each StartCapture() or
    /// SequenceNoFile(): with `Yield` False the length of the capture just made.
    std::int32_t CapTimeInMSec() const { return capTimeInMSec_; }
    void CapTimeInMSec(std::int32_t value) { capTimeInMSec_ = value; }
    ///@}
    ///@{
    /// True opens the driver's Video Source dialog; returns when it closes.
    bool VideoSourceDlg() const { return videoSourceDlg_; }
    void VideoSourceDlg(bool value);
    ///@}
    ///@{
    /// True opens the Video Format dialog; returns when it closes, with the capture window and
    /// the control fitted to the chosen image size.
    bool VideoFormatDlg() const { return videoFormatDlg_; }
    void VideoFormatDlg(bool value);
    ///@}
    ///@{
    /// True opens the Video Display dialog (only for drivers with overlay).
    bool VideoDisplayDlg() const { return videoDisplayDlg_; }
    void VideoDisplayDlg(bool value);
    ///@}
    ///@{
    /// True opens the Video Compression dialog, which chooses the capture file's codec.
    bool VideoCompressionDlg() const { return videoCompressionDlg_; }
    void VideoCompressionDlg(bool value);
    ///@}
    ///@{
    /// Ignored entirely while not connected. True captures into the file SetDefaultFileName()
    /// names (WM_CAP_SEQUENCE), then takes CapTimeInMSec() from the status. With `Yield` False
    /// the write returns when the capture has ended (time limit, Escape, a mouse click).
    bool StartCapture() const { return startCapture_; }
    void StartCapture(bool value);
    ///@}
    ///@{
    /// True ends a running capture at once, not waiting for its audio to catch up (WM_CAP_ABORT).
    bool CaptureAbort() const { return captureAbort_; }
    void CaptureAbort(bool value);
    ///@}
    ///@{
    /// True ends a running capture, keeping every frame (WM_CAP_STOP).
    bool CaptureStop() const { return captureStop_; }
    void CaptureStop(bool value);
    ///@}
    ///@{
    /// True grabs one frame into the capture window and stops the preview.
    bool GrabFrame() const { return grabFrame_; }
    void GrabFrame(bool value);
    ///@}
    ///@{
    /// True grabs one frame, the preview running on.
    bool GrabFrameNoStop() const { return grabFrameNoStop_; }
    void GrabFrameNoStop(bool value);
    ///@}
    ///@{
    /// True captures as StartCapture() does but into no file (frames reach the stream callbacks
    /// only); not guarded by the connection.
    bool SequenceNoFile() const { return sequenceNoFile_; }
    void SequenceNoFile(bool value);
    ///@}
    ///@{
    /// True copies the current frame to the clipboard as an image.
    bool EditCopy() const { return editCopy_; }
    void EditCopy(bool value);
    ///@}
    ///@{
    /// True appends one frame to the file SingleFrameOpen() opened.
    bool SingleFrame() const { return singleFrame_; }
    void SingleFrame(bool value);
    ///@}
    ///@{
    /// True opens the capture file for single-frame capture.
    bool SingleFrameOpen() const { return singleFrameOpen_; }
    void SingleFrameOpen(bool value);
    ///@}
    ///@{
    /// True closes the single-frame capture file, leaving a complete AVI.
    bool SingleFrameClose() const { return singleFrameClose_; }
    void SingleFrameClose(bool value);
    ///@}

    /// @name File names
    /// 8-bit text; "C:\..." names map onto the directory GLIMRA_DRIVE_C names (default: home).
    ///@{

    /// Default "C:\Capture.avi". A write names the capture file (WM_CAP_FILE_SET_CAPTURE_FILE)
    /// and reads back the name the capture window holds, which the property then shows.
    std::string SetDefaultFileName() const { return setDefaultFileName_; }
    void SetDefaultFileName(const std::string& value);
    ///@}
    ///@{
    /// A write copies the last capture file to that name (WM_CAP_FILE_SAVEAS).
    std::string SaveFileAs() const { return saveFileAs_; }
    void SaveFileAs(const std::string& value);
    ///@}
    ///@{
    /// A write saves the current frame as a BMP file of that name (WM_CAP_FILE_SAVEDIB).
    std::string SaveFileDIB() const { return saveFileDIB_; }
    void SaveFileDIB(const std::string& value);
    ///@}

    /// @name Events for host programs
    /// Called on the message loop's thread; see glimra_events.h. Assign them before
    /// ActivateWindow() or later; while none is assigned the control sends nothing for them.
    ///@{

    /// Each error report of the capture window (id not 0), with `Messages` True or False; with
    /// `Messages` True before the "Error" dialog shows.
    TCaptureErrorEvent OnError() const;
    void OnError(TCaptureErrorEvent handler);
    ///@}
    ///@{
    /// The counts of a running sequence capture, at most four times a second.
    TCaptureProgressEvent OnProgress() const;
    void OnProgress(TCaptureProgressEvent handler);
    ///@}
    ///@{
    /// Once per sequence capture, as it ends, on the control whose StartCapture or
    /// SequenceNoFile write started it and on no other: how it ended, its counts, and the file
    /// the capture window wrote (the name it was given last, by whichever control), judged by
    /// the window's own sequence setup.
    TCaptureEndedEvent OnCaptureEnded() const;
    void OnCaptureEnded(TCaptureEndedEvent handler);
    ///@}

  protected:
    /// Adds the control's window style: a title bar and a sizing border.
    void CreateParams(TCreateParams& params) override;

  private:
    void WMSizeGlimra(TMessage& message);
    void FitToImageSize();
    void ReadDriverName();
    void ReadAudioFormat();
    void ComposeAudioFormat();
    void ApplyAudioFormat();
    // Sends one command message once the value is recorded; false when False was written.
    bool RunCommand(bool& state, bool value, UINT message);
    // Runs a sequence capture's message, the capture's events around it.
    void RunSequence(bool& state, bool value, UINT message);
    // Reads the status after a sequence capture into CapTimeInMSec.
    void TakeElapsedTime();
    // Runs `send` with `name` in a zero-terminated heap buffer that is the current text buffer
    // meanwhile; returns the buffer's text afterwards.
    template <class Send>
    std::string ExchangeFileName(std::unique_ptr<TextBuffer>& buffer, const std::string& name,
                                 Send send);

    std::unique_ptr<PCMWAVEFORMAT> audioFormat_;
    std::unique_ptr<TextBuffer> driverNameBuffer_;
    std::unique_ptr<TextBuffer> dibFileNameBuffer_;
    std::unique_ptr<TextBuffer> fileNameBuffer_;
    std::unique_ptr<SetupBuf> setup_;
    std::unique_ptr<CAPSTATUS> status_;
    bool connectDriver_ = false, enablePreview_ = false, activateWindow_ = false,
         videoCompressionDlg_ = false, videoDisplayDlg_ = false, videoSourceDlg_ = false,
         videoFormatDlg_ = false;
    std::int32_t previewRate_ = 0;
    bool hitOkToCaptureDlg_ = false, startCapture_ = false;
    std::string setDefaultFileName_;
    bool captureAbort_ = false, captureStop_ = false;
    std::int32_t allocateFileBytes_ = 0;
    std::string saveFileAs_;
    bool grabFrame_ = false, grabFrameNoStop_ = false, sequenceNoFile_ = false, editCopy_ = false;
    std::string saveFileDIB_;
    bool singleFrame_ = false, singleFrameOpen_ = false, singleFrameClose_ = false,
         useTimeLimit_ = false;
    std::int32_t timeLimit_ = 0;
    bool captureAudio_ = false;
    std::int32_t captureRate_ = 0;
    std::int32_t capWindowHandle_ = 0;
    std::int32_t capTimeInMSec_ = 0;
    bool yield_ = false, enableOverLay_ = false, palAutoCreate_ = false;
    std::int32_t palNumColors_ = 0, palNumFrames_ = 0;
    std::string drivername_;
    WORD audioBits_ = 0, audioChannels_ = 0;
    std::int32_t audioRate_ = 0;
    bool about_ = false, messages_ = false, stretch_ = false;
    // The host's events and what they need of the captures; after the classic state.
    std::unique_ptr<CaptureEvents> events_;
};

/// Registers TGlimra with the form loader, so stored forms may hold it; later calls do nothing.
void RegisterGlimra();
