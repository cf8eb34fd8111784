// TGlimra: a windowed control that hosts a capture window and offers it as properties.
//
// Without a stored form, construct it on a form and write the properties in the order a stored
// form would apply them:
//   auto* glimra = new TGlimra(form);
//   glimra->Parent(form);
//   glimra->Messages(true);
//   glimra->ActivateWindow(true);
//   glimra->ConnectDriver(true);
//   form->Show();
#pragma once

#include "control/capture_state.h"
#include "vcl/controls.h"

#include <cstdint>
#include <memory>
#include <string>

// Writing a property is how the host acts on the capture window: many setters send a message at
// once, while the getters return the last recorded value without asking the window. Order matters,
// as ActivateWindow creates the window, ConnectDriver needs it, and StartCapture needs the driver.
// The messages go to the module-wide CapWnd, so the window created last receives them, whichever
// control's property is written.
class TGlimra : public TCustomControl {
  public:
    // Sets the size, defaults and message handlers; the capture window comes with
    // ActivateWindow(true).
    explicit TGlimra(TComponent* AOwner);
    ~TGlimra() override;
    std::string ClassName() const override { return "TGlimra"; }

    // Lifecycle.
    bool Stretch() const { return stretch_; }
    // Takes effect at the next WM_SIZE, which either scales the image to the client area or sizes
    // the client area to the image.
    void Stretch(bool value) { stretch_ = value; }
    bool Messages() const { return messages_; }
    // Read when ActivateWindow creates the window, so it must be written before that; a later
    // write waits for the next activation.
    void Messages(bool value) { messages_ = value; }
    bool ActivateWindow() const { return activateWindow_; }
    void ActivateWindow(bool value);
    bool ConnectDriver() const { return connectDriver_; }
    // False, or True without an active window, disconnects. True also reads the driver name and
    // audio format and starts the preview.
    void ConnectDriver(bool value);
    bool EnablePreview() const { return enablePreview_; }
    // Without a connected driver True turns the preview off, and the property reads False.
    void EnablePreview(bool value);
    bool EnableOverLay() const { return enableOverLay_; }
    // False is ignored, and the property keeps its value; True records whether an overlay is in
    // use, which may be False.
    void EnableOverLay(bool value);
    std::string Drivername() const { return drivername_; }
    // Records the text without choosing a driver; the next connection overwrites it with the name
    // the window gives.
    void Drivername(const std::string& value) { drivername_ = value; }
    std::int32_t CapWindowHandle() const { return capWindowHandle_; }
    void CapWindowHandle(std::int32_t value) { capWindowHandle_ = value; }
    bool About() const { return about_; }
    // True shows the about box modally; the value is not recorded.
    void About(bool value);

    // Settings.
    WORD AudioBits() const { return audioBits_; }
    void AudioBits(WORD value);
    WORD AudioChannels() const { return audioChannels_; }
    void AudioChannels(WORD value);
    std::int32_t AudioRate() const { return audioRate_; }
    void AudioRate(std::int32_t value);
    bool PalAutoCreate() const { return palAutoCreate_; }
    void PalAutoCreate(bool value);
    std::int32_t PalNumFrames() const { return palNumFrames_; }
    void PalNumFrames(std::int32_t value) { palNumFrames_ = value; }
    std::int32_t PalNumColors() const { return palNumColors_; }
    void PalNumColors(std::int32_t value) { palNumColors_ = value; }
    std::int32_t CaptureRate() const { return captureRate_; }
    void CaptureRate(std::int32_t value);
    bool Yield() const { return yield_; }
    void Yield(bool value);
    std::int32_t PreviewRate() const { return previewRate_; }
    void PreviewRate(std::int32_t value);
    bool HitOkToCaptureDlg() const { return hitOkToCaptureDlg_; }
    void HitOkToCaptureDlg(bool value);
    std::int32_t AllocateFileBytes() const { return allocateFileBytes_; }
    void AllocateFileBytes(std::int32_t value);
    bool UseTimeLimit() const { return useTimeLimit_; }
    void UseTimeLimit(bool value);
    std::int32_t TimeLimit() const { return timeLimit_; }
    void TimeLimit(std::int32_t value);
    bool CaptureAudio() const { return captureAudio_; }
    void CaptureAudio(bool value);

    // Commands.
    std::int32_t CapTimeInMSec() const { return capTimeInMSec_; }
    // A written value lasts until the next sequence capture, which replaces it with the elapsed
    // time.
    void CapTimeInMSec(std::int32_t value) { capTimeInMSec_ = value; }
    bool VideoSourceDlg() const { return videoSourceDlg_; }
    void VideoSourceDlg(bool value);
    bool VideoFormatDlg() const { return videoFormatDlg_; }
    // The dialog can change the image size, so the control is fitted to it afterwards.
    void VideoFormatDlg(bool value);
    bool VideoDisplayDlg() const { return videoDisplayDlg_; }
    void VideoDisplayDlg(bool value);
    bool VideoCompressionDlg() const { return videoCompressionDlg_; }
    void VideoCompressionDlg(bool value);
    bool StartCapture() const { return startCapture_; }
    // Without a connected driver the write is ignored entirely and the property keeps its value.
    void StartCapture(bool value);
    bool CaptureAbort() const { return captureAbort_; }
    void CaptureAbort(bool value);
    bool CaptureStop() const { return captureStop_; }
    void CaptureStop(bool value);
    bool GrabFrame() const { return grabFrame_; }
    void GrabFrame(bool value);
    bool GrabFrameNoStop() const { return grabFrameNoStop_; }
    void GrabFrameNoStop(bool value);
    bool SequenceNoFile() const { return sequenceNoFile_; }
    void SequenceNoFile(bool value);
    bool EditCopy() const { return editCopy_; }
    void EditCopy(bool value);
    bool SingleFrame() const { return singleFrame_; }
    void SingleFrame(bool value);
    bool SingleFrameOpen() const { return singleFrameOpen_; }
    void SingleFrameOpen(bool value);
    bool SingleFrameClose() const { return singleFrameClose_; }
    void SingleFrameClose(bool value);

    // File names.
    std::string SetDefaultFileName() const { return setDefaultFileName_; }
    // Reads back the name the window answers with, which can differ from the one written.
    void SetDefaultFileName(const std::string& value);
    std::string SaveFileAs() const { return saveFileAs_; }
    // The write itself saves, and writing the same name twice saves twice.
    void SaveFileAs(const std::string& value);
    std::string SaveFileDIB() const { return saveFileDIB_; }
    void SaveFileDIB(const std::string& value);

  protected:
    void CreateParams(TCreateParams& params) override;

  private:
    void WMSizeGlimra(TMessage& message);
    // Works from status_ as it stands, so GetStatus has to run before it.
    void FitToImageSize();
    void ReadDriverName();
    void ReadAudioFormat();
    void ComposeAudioFormat();
    void ApplyAudioFormat();
    // Sends one command message once the value is recorded; false when False was written.
    bool RunCommand(bool& state, bool value, UINT message);
    // Reads the status after a sequence capture into CapTimeInMSec.
    void TakeElapsedTime();
    // Runs `send` with `name` in a zero-terminated heap buffer that is the current text buffer
    // meanwhile; returns the buffer's text afterwards.
    template <class Send>
    std::string ExchangeFileName(std::unique_ptr<TextBuffer>& buffer, const std::string& name,
                                 Send send);
    // Replaces an owned record, clearing module-wide references to the one it releases.
    template <class Record> static void Release(std::unique_ptr<Record>& record) {
        // Forgetting comes first: after the reset the module-wide pointers would name freed
        // memory.
        ForgetRecord(record.get());
        record.reset();
    }

    std::unique_ptr<WaveFormatBuf> audioFormat_;
    // Filled only during one exchange with the window, then released.
    std::unique_ptr<TextBuffer> driverNameBuffer_;
    std::unique_ptr<TextBuffer> dibFileNameBuffer_;
    std::unique_ptr<TextBuffer> fileNameBuffer_;
    // Created anew at each activation together with status_ and named by CurrentSetup, so it has
    // to be released through ForgetRecord.
    std::unique_ptr<SetupBuf> setup_;
    std::unique_ptr<StatusBuf> status_;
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
    // Frames per second, handed to the events to judge whether the time limit ended a capture.
    std::int32_t captureRate_ = 0;
    std::int32_t capWindowHandle_ = 0;
    std::int32_t capTimeInMSec_ = 0;
    bool yield_ = false, enableOverLay_ = false, palAutoCreate_ = false;
    std::int32_t palNumColors_ = 0, palNumFrames_ = 0;
    std::string drivername_;
    WORD audioBits_ = 0, audioChannels_ = 0;
    std::int32_t audioRate_ = 0;
    bool about_ = false, messages_ = false, stretch_ = false;
};

// Registers TGlimra with the form loader; later calls do nothing.
void RegisterGlimra();
