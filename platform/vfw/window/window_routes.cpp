// The capture window's message table: each message, the states it is taken in, and the job
// that answers it.
#include "vfw/window/capture_window.h"

#include "vfw/capture_ext.h"
#include "vfw/window/extension_settings.h"

#include <algorithm>
#include <iterator>

namespace glimra::vfw {

namespace {

using S = WindowState;

// Gives each state a bit of its own, so that a route holds a set of states in one unsigned: the
// state with value 3 becomes 1u << 3 = 8. The values must stay below the width of unsigned, as a
// larger shift is undefined.
constexpr unsigned Bit(S state) {
    return 1u << static_cast<unsigned>(state);
}

// The states are named by hand. A state added to WindowState is refused even by kAny routes until
// its bit is added here.
constexpr unsigned kAny = Bit(S::Idle) | Bit(S::Connected) | Bit(S::CapturingHere) |
                          Bit(S::CapturingOnWorker) | Bit(S::Stopping) |
                          Bit(S::DestroyedCapturingHere) | Bit(S::DestroyedWhileBusy);
// No capture runs and the window is not gone.
constexpr unsigned kIdle = Bit(S::Idle) | Bit(S::Connected);
// Stop and abort also count while a capture winds down, and after the window was destroyed under a
// capture in CapturingHere's manner; DestroyedWhileBusy is left out.
constexpr unsigned kCapture = Bit(S::CapturingHere) | Bit(S::CapturingOnWorker) | Bit(S::Stopping) |
                              Bit(S::DestroyedCapturingHere);

// Has the full signature of a handler, so it fits into the table like any job. It touches nothing
// of the window and can therefore answer in whatever state the window is.
LRESULT Refused(CaptureWindow&, UINT, WPARAM, LPARAM) {
    return FALSE;
}

} // namespace

// Shared by the six callback messages, which is why `msg` is passed on: it tells callbacks_ which
// one to set. Keep it above kRoutes, whose entries are built from it, since objects of one file
// are initialised in the order they are defined.
const CaptureWindow::Route::Handler CaptureWindow::kSetCallback =
    [](CaptureWindow& w, UINT msg, WPARAM, LPARAM callback) -> LRESULT {
        return w.callbacks_.Set(msg, callback) ? TRUE : FALSE;
    };

// An entry holds the message, the states it is taken in, what else it needs, its handler and, for
// some, a text told on refusal. Dispatch takes the first entry that matches, so a second one for
// the same message would never be reached. An entry with kAny and no needs leaves every further
// check to its job.
const CaptureWindow::Route CaptureWindow::kRoutes[] = {
    // there is no stream object to hand out
    {WM_CAP_GET_CAPSTREAMPTR, kAny, 0, Refused},
    // A capture, streaming or single-frame, keeps the callbacks it started with.
    {WM_CAP_SET_CALLBACK_ERROR, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_SET_CALLBACK_STATUS, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_SET_CALLBACK_YIELD, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_SET_CALLBACK_FRAME, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_SET_CALLBACK_VIDEOSTREAM, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_SET_CALLBACK_WAVESTREAM, kIdle, Route::kNoSingleFrame, kSetCallback},
    {WM_CAP_GET_USER_DATA, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) -> LRESULT { return w.callbacks_.UserData(); }},
    {WM_CAP_SET_USER_DATA, kIdle, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM l) -> LRESULT {
         w.callbacks_.SetUserData(l);
         return TRUE;
     }},
    {WM_CAP_DRIVER_CONNECT, kIdle, 0,
     [](CaptureWindow& w, UINT, WPARAM index, LPARAM) { return w.Connect(index); }},
    {WM_CAP_DRIVER_DISCONNECT, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.Disconnect(); }},
    {WM_CAP_DRIVER_GET_NAME, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT msg, WPARAM size, LPARAM buffer) {
         // Name and version go through the same method, which tells them apart by `msg`.
         return w.connection_.TextOut(msg, size, buffer);
     }},
    {WM_CAP_DRIVER_GET_VERSION, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT msg, WPARAM size, LPARAM buffer) {
         return w.connection_.TextOut(msg, size, buffer);
     }},
    {WM_CAP_DRIVER_GET_CAPS, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.connection_.CapsOut(size, buffer);
     }},
    {WM_CAP_FILE_SET_CAPTURE_FILE, kIdle, Route::kNoSingleFrame,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM name) {
         return w.file_.TakeName(name, w.context_.Errors());
     }},
    {WM_CAP_FILE_GET_CAPTURE_FILE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         // A driver may report a capture file of its own. With no driver answering, NameOut gets
         // an empty value in its place.
         const auto driver = w.connection_.Answering();
         return w.file_.NameOut(size, buffer,
                                driver ? driver->ReportedCaptureFile() : std::nullopt);
     }},
    // A driver without frames in memory writes no file to set space aside in.
    {WM_CAP_FILE_ALLOCATE, kIdle, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM bytes) {
         // The flag is false only for a connected driver without a feed: with no driver at all,
         // space can still be set aside.
         return w.file_.AllocateFor(bytes, !w.connection_.Connected() || w.connection_.Feed(),
                                    w.context_.Errors());
     }},
    {WM_CAP_FILE_SAVEAS, kIdle, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM name) {
         // The opposite of the flag for allocation: true only when a driver is connected and has
         // no feed.
         return w.file_.CopyTo(name, w.connection_.Connected() && !w.connection_.Feed(),
                               w.context_.Errors());
     }},
    // info chunks are not written into capture files
    {WM_CAP_FILE_SET_INFOCHUNK, kAny, 0, Refused},
    {WM_CAP_FILE_SAVEDIB, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM name) {
         // The entry does not ask Dispatch for a driver. The job is told whether one is connected
         // and has to answer for a missing one itself.
         return w.frames_.SaveDib(name, w.connection_.Connected(), w.connection_.Feed(),
                                  w.file_.Path(), w.context_.Errors());
     }},
    {WM_CAP_EDIT_COPY, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) {
         // The feed is null for a driver without frames in memory, so a connected driver does not
         // spare the job that case.
         return w.frames_.CopyOut(w.connection_.Feed(), w.context_.Errors());
     }},
    {WM_CAP_SET_AUDIOFORMAT, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         // The table lets this through during a capture as well, so a refusal then has to come
         // from the job.
         return w.capture_.AudioIn(size, buffer);
     }},
    {WM_CAP_GET_AUDIOFORMAT, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.capture_.AudioOut(size, buffer);
     }},
    {WM_CAP_DLG_VIDEOFORMAT, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.dialogs_.Format(); }},
    {WM_CAP_DLG_VIDEOSOURCE, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.dialogs_.Source(); }},
    {WM_CAP_DLG_VIDEODISPLAY, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.dialogs_.Display(); }},
    {WM_CAP_DLG_VIDEOCOMPRESSION, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.dialogs_.Compression(); }},
    {WM_CAP_GET_VIDEOFORMAT, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.connection_.FormatOut(size, buffer);
     }},
    {WM_CAP_SET_VIDEOFORMAT, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         // The capture check is handed over as a function, so it is made when the connection asks
         // and not before the call. The lambda refers to `w` and must not be kept after TakeFormat
         // returns.
         return w.connection_.TakeFormat(size, buffer, w.capture_.Rate(),
                                         [&w] { return w.Capturing(); }, w.context_.Errors());
     }},
    {WM_CAP_SET_PREVIEW, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM on, LPARAM) -> LRESULT {
         w.preview_.SetPreview(on != 0);
         return TRUE;
     }},
    {WM_CAP_SET_OVERLAY, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM on, LPARAM) {
         // The job is told both what the sender wants and whether the connection has overlay,
         // since the entry itself checks only for a driver.
         return w.preview_.SetOverlay(on != 0, w.connection_.Overlay());
     }},
    {WM_CAP_SET_PREVIEWRATE, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM ms, LPARAM) -> LRESULT {
         // The handle goes along because the preview's timer is tied to the window.
         w.preview_.SetRate(w.hwnd_, ms);
         return TRUE;
     }},
    {WM_CAP_SET_SCALE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM on, LPARAM) -> LRESULT {
         // The setting has to change before the frame is shown again, or the frame would be
         // prepared for the old size.
         w.preview_.SetScale(on != 0);
         // at the size the new setting paints
         w.frames_.ShowAgain(w.connection_.Feed(), w.preview_);
         return TRUE;
     }},
    {WM_CAP_GET_STATUS, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.status_.Out(size, buffer);
     }},
    {WM_CAP_SET_SCROLL, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM point) { return w.preview_.SetScroll(point); }},
    {WM_CAP_GRAB_FRAME, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) {
         // The second argument is what sets the two grab messages apart: true lets this one end
         // the preview, false below keeps it running.
         return w.frames_.Grab(w.connection_.Feed(), true, w.preview_, w.callbacks_.Frame(),
                               w.context_);
     }},
    {WM_CAP_GRAB_FRAME_NOSTOP, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) {
         return w.frames_.Grab(w.connection_.Feed(), false, w.preview_, w.callbacks_.Frame(),
                               w.context_);
     }},
    // A capture that runs goes on; the sender of a second one learns why nothing started.
    {WM_CAP_SEQUENCE, kIdle, Route::kDriver | Route::kNoSingleFrame,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.Run(true); },
     "A capture is already running in this window; it was not started again."},
    {WM_CAP_SEQUENCE_NOFILE, kIdle, Route::kDriver | Route::kNoSingleFrame,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.Run(false); },
     "A capture is already running in this window; it was not started again."},
    {WM_CAP_SET_SEQUENCE_SETUP, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.capture_.SetupIn(size, buffer);
     }},
    {WM_CAP_GET_SEQUENCE_SETUP, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.capture_.SetupOut(size, buffer);
     }},
    // no MCI devices (VCRs, laserdiscs) on this system
    {WM_CAP_SET_MCI_DEVICE, kAny, 0, Refused},
    {WM_CAP_GET_MCI_DEVICE, kAny, 0, Refused},
    {WM_CAP_STOP, kCapture, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.End(false); }},
    {WM_CAP_ABORT, kCapture, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.End(true); }},
    {WM_CAP_SINGLE_FRAME_OPEN, kIdle, Route::kDriver | Route::kNoSingleFrame,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.OpenSingle(); }},
    {WM_CAP_SINGLE_FRAME_CLOSE, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.CloseSingle(); }},
    {WM_CAP_SINGLE_FRAME, kAny, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM) { return w.capture_.AddSingle(); }},
    // palette files and pasted palettes are not supported
    {WM_CAP_PAL_OPEN, kAny, 0, Refused},
    {WM_CAP_PAL_SAVE, kAny, 0, Refused},
    {WM_CAP_PAL_PASTE, kAny, 0, Refused},
    {WM_CAP_PAL_AUTOCREATE, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM frames, LPARAM colours) {
         // The status callback may have ended the driver or the window.
         return w.frames_.AutoPalette(
             frames, colours,
             [&w] { return w.lifecycle_.Destroyed() ? nullptr : w.connection_.Feed(); },
             w.context_);
     }},
    {WM_CAP_PAL_MANUALCREATE, kIdle, Route::kDriver,
     [](CaptureWindow& w, UINT, WPARAM sample, LPARAM colours) {
         // The feed is looked up once, before the job starts, while the automatic palette above
         // gets a lookup to use after its status report.
         return w.frames_.ManualPalette(sample, colours, w.connection_.Feed(), w.context_.Errors());
     }},

    // The extension's per-window settings: the video source, the codec and the audio source.
    {WM_CAP_GLIMRA_SET_SOURCE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM text) { return w.capture_.TakeSource(text); }},
    {WM_CAP_GLIMRA_GET_SOURCE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return SettingOut(w.connection_.SourceId(), size, buffer);
     }},
    {WM_CAP_GLIMRA_SET_CODEC, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM quality, LPARAM text) {
         // The message carries the quality in wParam and the encoder's name in lParam; the job
         // takes them in the opposite order. As with the other extension setters, the table admits
         // it in any of its states, so the job must decide what a running capture forbids.
         return w.capture_.TakeCodec(text, quality);
     }},
    {WM_CAP_GLIMRA_GET_CODEC, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return w.capture_.CodecOut(size, buffer);
     }},
    {WM_CAP_GLIMRA_SET_AUDIO_SOURCE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM, LPARAM text) {
         return w.capture_.TakeAudioSource(text);
     }},
    {WM_CAP_GLIMRA_GET_AUDIO_SOURCE, kAny, 0,
     [](CaptureWindow& w, UINT, WPARAM size, LPARAM buffer) {
         return SettingOut(w.capture_.AudioSource(), size, buffer);
     }},
};

// Passes a message through fixed gates: the driver's own refusal, the table, the need for a
// driver, then the state and single-frame check. The first gate that fails gives the answer, and
// the job runs only after the last one.
LRESULT CaptureWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The driver is asked before the table, so it can refuse even a message that the table does
    // not list. Without an answering driver, or without a refusal, the message goes on.
    if (const auto driver = connection_.Answering())
        if (const auto refusal = driver->Refusal(msg)) {
            ReportError(refusal->id, refusal->text);
            return FALSE;
        }
    const auto route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                    [msg](const Route& r) { return r.Msg() == msg; });
    if (route == std::end(kRoutes)) return 0; // a message this system does not have
    // This comes before any finished capture is wound up, and a missing driver is answered with
    // FALSE alone, without an error report.
    if (route->Needs(Route::kDriver) && !connection_.Connected()) return FALSE;
    // A message refused while a capture runs: a capture its worker ended is finished first.
    if (!route->TakenIn(WindowState::CapturingOnWorker)) Capturing();
    // The state must be read after Capturing(), which may change it. A frame grab sent after the
    // worker has ended finds the capture finished first and can then be taken; sent while the
    // worker still runs, it is refused. WM_CAP_STOP is taken in that state, so it skips the
    // finishing.
    if (!route->TakenIn(lifecycle_.State()) ||
        (route->Needs(Route::kNoSingleFrame) && capture_.SingleFrameOpen())) {
        // Only the two sequence messages carry a text; the others are refused silently. The text
        // is also told when an open single-frame capture is the cause.
        if (route->Refusal()) ReportError(IDS_CAP_RECORDING_ERROR, route->Refusal());
        return FALSE;
    }
    // The job may run callbacks that end the driver or the window, so the checks above hold only
    // as it starts, and nothing here is read after it returns.
    return route->Handle(*this, msg, wParam, lParam);
}

} // namespace glimra::vfw
