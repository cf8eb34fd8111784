#include "capture_state.h"

HWND CapWnd = 0;
SetupBuf* CurrentSetup = nullptr;
std::string CapWndFile;
StatusBuf* CurrentStatus = nullptr;
WaveFormatBuf* CurrentAudio = nullptr;
TextBuffer* CurrentText = nullptr;

// Compares addresses only, so the record's type does not matter.
void ForgetRecord(const void* record) {
    if (!record) return;
    if (CurrentSetup == record) CurrentSetup = nullptr;
    if (CurrentStatus == record) CurrentStatus = nullptr;
    if (CurrentAudio == record) CurrentAudio = nullptr;
    if (CurrentText == record) CurrentText = nullptr;
}

void GetSetup() {
    if (CurrentSetup)
        SendMessageA(CapWnd, WM_CAP_GET_SEQUENCE_SETUP, sizeof(SetupBuf),
                     reinterpret_cast<LPARAM>(CurrentSetup));
}

void PutSetup() {
    if (CurrentSetup)
        SendMessageA(CapWnd, WM_CAP_SET_SEQUENCE_SETUP, sizeof(SetupBuf),
                     reinterpret_cast<LPARAM>(CurrentSetup));
}

void GetStatus() {
    if (CurrentStatus)
        SendMessageA(CapWnd, WM_CAP_GET_STATUS, sizeof(StatusBuf),
                     reinterpret_cast<LPARAM>(CurrentStatus));
}
