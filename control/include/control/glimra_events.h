/// @file
/// The events a host program may assign on a TGlimra, beyond the classic OnClick and OnDblClick.
///
/// All of them are called on the thread that runs the message loop, the one that writes the
/// control's properties, also while a capture with `Yield` True runs on its own thread. While an
/// event is unassigned the control sends nothing for it: a control without handlers talks to
/// its capture window exactly as one from before the events existed.
#pragma once

#include "vcl/classes.h"

#include <cstdint>
#include <functional>
#include <string>

/// How a sequence capture ended.
enum TCaptureEnd {
    ceTimeLimit, ///< the time limit (`UseTimeLimit`, `TimeLimit`) was reached
    ceStopped,   ///< `CaptureStop`, the abort key or a mouse button ended it; the file keeps it all
    ceAborted,   ///< `CaptureAbort` ended it
    ceFailed,    ///< the capture window reported an error during the capture, or it did not start
};

/// The counts of a running capture, as the capture window's status reports them.
struct TCaptureProgress {
    std::uint32_t Frames = 0;    ///< frames captured so far, dropped ones included
    std::uint32_t Dropped = 0;   ///< frames dropped so far
    std::uint32_t ElapsedMS = 0; ///< milliseconds since the capture started
};

/// What a capture left behind: read from the capture window's status as it ended.
struct TCaptureResult {
    TCaptureEnd How = ceStopped;   ///< what ended it
    std::uint32_t Frames = 0;      ///< frames captured, dropped ones included
    std::uint32_t Dropped = 0;     ///< frames dropped
    std::uint32_t ElapsedMS = 0;   ///< the capture's length in milliseconds
    std::uint32_t WaveSamples = 0; ///< audio samples captured (0 without `CaptureAudio`)
    /// The capture file as `SetDefaultFileName` named it when the capture started; empty for
    /// `SequenceNoFile`.
    std::string FileName;
};

/// An error the capture window reported: its classic id (IDS_CAP_*) and its text.
using TCaptureErrorEvent = std::function<void(TObject* Sender, int Id, const std::string& Text)>;
/// A capture's counts, a few times a second while it runs.
using TCaptureProgressEvent = std::function<void(TObject* Sender, const TCaptureProgress& Progress)>;
/// A capture has ended, however it ended.
using TCaptureEndedEvent = std::function<void(TObject* Sender, const TCaptureResult& Result)>;
