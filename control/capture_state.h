// The module-wide capture state: one capture window and one set of current records for every
// control of the program, and the three messages that pass the current records.
#pragma once

#include "vfw/vfw.h"
#include "win/winapi.h"

#include <cstddef>
#include <memory>
#include <string>

// The first 22 fields of CAPTUREPARMS: what the control exchanges as the sequence setup.
#pragma pack(push, 1)
struct SetupBuf {
    DWORD dwRequestMicroSecPerFrame;
    BOOL fMakeUserHitOKToCapture;
    UINT wPercentDropForError;
    BOOL fYield;
    DWORD dwIndexSize;
    UINT wChunkGranularity;
    BOOL fUsingDOSMemory;
    UINT wNumVideoRequested;
    BOOL fCaptureAudio;
    UINT wNumAudioRequested;
    UINT vKeyAbort;
    BOOL fAbortLeftMouse;
    BOOL fAbortRightMouse;
    BOOL fLimitEnabled;
    UINT wTimeLimit;
    BOOL fMCIControl;
    BOOL fStepMCIDevice;
    DWORD dwMCIStartTime;
    DWORD dwMCIStopTime;
    BOOL fStepCaptureAt2x;
    UINT wStepCaptureAverageFrames;
    DWORD dwAudioBufferSize;
};
#pragma pack(pop)
static_assert(sizeof(SetupBuf) == 88);
static_assert(offsetof(SetupBuf, fYield) == offsetof(CAPTUREPARMS, fYield));
static_assert(offsetof(SetupBuf, fCaptureAudio) == 32);
static_assert(offsetof(SetupBuf, fLimitEnabled) == 52);
static_assert(offsetof(SetupBuf, wTimeLimit) == 56);
static_assert(offsetof(SetupBuf, dwAudioBufferSize) == offsetof(CAPTUREPARMS, dwAudioBufferSize));

using StatusBuf = CAPSTATUS;
using WaveFormatBuf = PCMWAVEFORMAT;
static_assert(sizeof(StatusBuf) == 76);
static_assert(sizeof(WaveFormatBuf) == 16);

// Records start zero-filled, so a field read before the capture window fills it reads 0.
template <class Record> std::unique_ptr<Record> NewRecord() {
    return std::make_unique<Record>();
}

// A text buffer exchanged with the capture window, zero-filled.
struct TextBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    explicit TextBuffer(std::size_t n) : bytes(std::make_unique<char[]>(n)), size(n) {}
};

// The capture window that every message of every control goes to.
extern HWND CapWnd;
// Non-owning: the records belong to the controls that allocated them. A control releasing a
// record calls ForgetRecord first, so these never name a released record.
extern SetupBuf* CurrentSetup;
extern StatusBuf* CurrentStatus;
extern WaveFormatBuf* CurrentAudio;
extern TextBuffer* CurrentText;

// The capture file name last given to CapWnd, by whichever control; empty for none since the
// window was made.
extern std::string CapWndFile;

// Clears each module-wide reference that names `record`.
void ForgetRecord(const void* record);

// Releases an owned record, clearing the module-wide references to it first.
template <class Record> void ReleaseRecord(std::unique_ptr<Record>& record) {
    ForgetRecord(record.get());
    record.reset();
}

// Each sends its message with the current record; without a current record nothing is sent.
void GetSetup();
void PutSetup();
void GetStatus();
