// Sends a capture window connected to the test pattern a few messages the input picks, each
// with the numbers and record (size and bytes) the input gives. File names stay inside a
// scratch folder, callbacks are the harness's own, and every capture is ended within a few
// frames; everything else is as an application could send it.
#include "fuzz_input.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/vfw.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string gScratch;
// Counts yield callbacks since LimitCapture last reset it; atomic because a capture calls back
// from its worker thread.
std::atomic<int> gYields{0};
// The answer for the next driver dialog, read by the hook set in LLVMFuzzerInitialize.
bool gAcceptDialogs = false;

// Each callback reads all it is handed, so a header that lies about its data is caught.
std::atomic<unsigned> gSink{0};
// Adding the sum to an atomic global keeps the compiler from dropping the reads, so a sanitizer
// sees an access beyond the real buffer.
void Touch(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += p[i];
    gSink += sum;
}
// Serves both the error and the status callback.
LRESULT OnText(HWND, int, const char* text) {
    if (text) Touch(text, std::strlen(text));
    return 0;
}
LRESULT OnVideo(HWND, VIDEOHDR* h) {
    if (h && h->lpData) Touch(h->lpData, h->dwBytesUsed);
    return TRUE;
}
LRESULT OnWave(HWND, WAVEHDR* h) {
    if (h && h->lpData) Touch(h->lpData, h->dwBytesRecorded);
    return TRUE;
}
// Calls one to three return 1 and the fourth returns 0, which asks the capture to end; later calls
// also return 0 until the counter is reset.
LRESULT OnYield(HWND) {
    return ++gYields < 4; // a capture ends after a few frames
}

// A name inside the scratch folder's drive: no separator, so it cannot climb out.
std::string FileName(FuzzInput& in) {
    // The modulo uses sizeof minus 1 to leave out the terminating NUL, which would otherwise cut
    // names short.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    std::string text = in.Text(64);
    std::string name = "f";
    for (char c : text)
        name += kChars[static_cast<unsigned char>(c) % (sizeof kChars - 1)];
    if (in.Byte() == 0xFF) name.append(4100, 'x'); // longer than any path
    return "C:\\" + name;
}

struct Window {
    HWND top = 0, cap = 0;
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return SendMessageA(cap, msg, w, l); }
};

// A status request that fails counts as not running, so EndCapture cannot loop on a window that no
// longer answers.
bool CaptureRunning(const Window& w) {
    CAPSTATUS s{};
    return w.Send(WM_CAP_GET_STATUS, sizeof s, reinterpret_cast<LPARAM>(&s)) && s.fCapturingNow;
}

// A capture on its worker thread ends by its yield callback; Stop and Abort follow if not.
void EndCapture(const Window& w) {
    // Messages are pumped on each pass so that work posted to this thread can proceed while it
    // waits. After 2 seconds Stop is sent on every pass, and after 6 seconds Abort as well. There
    // is no other way out, so a capture that ignores both shows up as a hang.
    const auto start = std::chrono::steady_clock::now();
    while (CaptureRunning(w)) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > std::chrono::seconds(2)) w.Send(WM_CAP_STOP);
        if (waited > std::chrono::seconds(6)) w.Send(WM_CAP_ABORT);
    }
    ProcessPendingMessages();
}

// Bounds what the input cannot be left to choose: a capture's length.
void LimitCapture(const Window& w) {
    // Reads the current setup first, so whatever else earlier messages put there stays in force.
    CAPTUREPARMS p{};
    if (!w.Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, reinterpret_cast<LPARAM>(&p))) return;
    p.fLimitEnabled = TRUE;
    // Keeps zero as an input choice and cuts any other limit to one second: 0 stays 0, 500 becomes
    // 1.
    p.wTimeLimit = p.wTimeLimit ? 1 : 0;
    w.Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, reinterpret_cast<LPARAM>(&p));
    gYields = 0;
}

void SendRecord(const Window& w, UINT msg, FuzzInput& in) {
    // Mostly the record's own sizes, sometimes any size up to 255, sometimes no buffer.
    static const std::size_t kSizes[] = {0, 8, 16, 18, 40, 44, 76, 88, 96, 100};
    const std::uint8_t pick = in.Byte();
    // Values below 160 cover the ten sizes evenly, 16 each: 37 picks entry 7, which is 88. From
    // 160 up, the next byte is the size itself.
    const std::size_t size = pick < 160 ? kSizes[pick % 10] : in.Byte();
    if (in.Byte() == 0xFF) {
        w.Send(msg, size, 0);
        return;
    }
    // The buffer is allocated at exactly the announced size, so a handler that goes beyond it
    // leaves the allocation. Once the input runs out, the rest of the record is zeros.
    std::vector<std::uint8_t> record = in.Bytes(size);
    w.Send(msg, size, record.empty() ? 0 : reinterpret_cast<LPARAM>(record.data()));
}

void SendText(const Window& w, UINT msg, FuzzInput& in) {
    const std::size_t size = in.Byte();
    std::vector<char> buffer(size);
    w.Send(msg, size, size ? reinterpret_cast<LPARAM>(buffer.data()) : 0);
    // The read stops at the announced size even if the reply has no terminator.
    if (size) Touch(buffer.data(), strnlen(buffer.data(), size));
}

// One byte picks the message and the chosen case reads its arguments from the bytes that follow.
// Reordering or extending the table therefore changes what saved inputs mean.
void SendOne(const Window& w, FuzzInput& in) {
    static const UINT kMessages[] = {
        WM_CAP_GET_CAPSTREAMPTR,     WM_CAP_SET_CALLBACK_ERROR,   WM_CAP_SET_CALLBACK_STATUS,
        WM_CAP_SET_CALLBACK_YIELD,   WM_CAP_SET_CALLBACK_FRAME,   WM_CAP_SET_CALLBACK_VIDEOSTREAM,
        WM_CAP_SET_CALLBACK_WAVESTREAM, WM_CAP_GET_USER_DATA,     WM_CAP_SET_USER_DATA,
        WM_CAP_DRIVER_CONNECT,       WM_CAP_DRIVER_DISCONNECT,    WM_CAP_DRIVER_GET_NAME,
        WM_CAP_DRIVER_GET_VERSION,   WM_CAP_DRIVER_GET_CAPS,      WM_CAP_FILE_SET_CAPTURE_FILE,
        WM_CAP_FILE_GET_CAPTURE_FILE, WM_CAP_FILE_ALLOCATE,       WM_CAP_FILE_SAVEAS,
        WM_CAP_FILE_SET_INFOCHUNK,   WM_CAP_FILE_SAVEDIB,         WM_CAP_EDIT_COPY,
        WM_CAP_SET_AUDIOFORMAT,      WM_CAP_GET_AUDIOFORMAT,      WM_CAP_DLG_VIDEOFORMAT,
        WM_CAP_DLG_VIDEOSOURCE,      WM_CAP_DLG_VIDEODISPLAY,     WM_CAP_GET_VIDEOFORMAT,
        WM_CAP_SET_VIDEOFORMAT,      WM_CAP_DLG_VIDEOCOMPRESSION, WM_CAP_SET_PREVIEW,
        WM_CAP_SET_OVERLAY,          WM_CAP_SET_PREVIEWRATE,      WM_CAP_SET_SCALE,
        WM_CAP_GET_STATUS,           WM_CAP_SET_SCROLL,           WM_CAP_GRAB_FRAME,
        WM_CAP_GRAB_FRAME_NOSTOP,    WM_CAP_SEQUENCE,             WM_CAP_SEQUENCE_NOFILE,
        WM_CAP_SET_SEQUENCE_SETUP,   WM_CAP_GET_SEQUENCE_SETUP,   WM_CAP_SET_MCI_DEVICE,
        WM_CAP_GET_MCI_DEVICE,       WM_CAP_STOP,                 WM_CAP_ABORT,
        WM_CAP_SINGLE_FRAME_OPEN,    WM_CAP_SINGLE_FRAME_CLOSE,   WM_CAP_SINGLE_FRAME,
        WM_CAP_PAL_OPEN,             WM_CAP_PAL_SAVE,             WM_CAP_PAL_PASTE,
        WM_CAP_PAL_AUTOCREATE,       WM_CAP_PAL_MANUALCREATE,
    };
    const UINT msg = kMessages[in.Byte() % (sizeof kMessages / sizeof kMessages[0])];
    switch (msg) {
    case WM_CAP_SET_CALLBACK_ERROR:
    case WM_CAP_SET_CALLBACK_STATUS:
        w.Send(msg, 0, in.Bit() ? reinterpret_cast<LPARAM>(&OnText) : 0);
        break;
    case WM_CAP_SET_CALLBACK_YIELD: // never removed: it is what ends a capture
        w.Send(msg, 0, reinterpret_cast<LPARAM>(&OnYield));
        break;
    case WM_CAP_SET_CALLBACK_FRAME:
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
        w.Send(msg, 0, in.Bit() ? reinterpret_cast<LPARAM>(&OnVideo) : 0);
        break;
    case WM_CAP_SET_CALLBACK_WAVESTREAM:
        w.Send(msg, 0, in.Bit() ? reinterpret_cast<LPARAM>(&OnWave) : 0);
        break;
    case WM_CAP_GET_USER_DATA:
    case WM_CAP_GET_CAPSTREAMPTR:
    case WM_CAP_DRIVER_DISCONNECT:
    case WM_CAP_EDIT_COPY:
    case WM_CAP_GRAB_FRAME:
    case WM_CAP_GRAB_FRAME_NOSTOP:
    case WM_CAP_STOP:
    case WM_CAP_ABORT:
    case WM_CAP_SINGLE_FRAME_OPEN:
    case WM_CAP_SINGLE_FRAME_CLOSE:
    case WM_CAP_SINGLE_FRAME:
    case WM_CAP_PAL_PASTE:
    // CAPINFOCHUNK holds a data pointer, which input bytes would turn into a wild address, so this
    // message goes out without a record.
    case WM_CAP_FILE_SET_INFOCHUNK:
        w.Send(msg);
        break;
    case WM_CAP_DLG_VIDEOFORMAT:
    case WM_CAP_DLG_VIDEOSOURCE:
    case WM_CAP_DLG_VIDEODISPLAY:
    case WM_CAP_DLG_VIDEOCOMPRESSION:
        // Must be set before sending, because the dialog is shown and answered while the message
        // is handled.
        gAcceptDialogs = in.Bit();
        w.Send(msg);
        break;
    case WM_CAP_SET_USER_DATA:
    case WM_CAP_PAL_AUTOCREATE:
    case WM_CAP_PAL_MANUALCREATE: {
        // The extra bit chooses between a full 64-bit value and a small one, so that both extreme
        // and plausible arguments come up often.
        const WPARAM wParam = in.Number(in.Bit() ? 8 : 1);
        const LPARAM lParam = LPARAM(in.Number(in.Bit() ? 8 : 2));
        w.Send(msg, wParam, lParam);
        break;
    }
    case WM_CAP_DRIVER_CONNECT:
        // Capture driver indexes run from 0 to 9, so 10 and 11 try the range check.
        w.Send(msg, in.Byte() % 12);
        break;
    case WM_CAP_SET_PREVIEW:
    case WM_CAP_SET_OVERLAY:
    case WM_CAP_SET_SCALE:
    case WM_CAP_SET_PREVIEWRATE:
        w.Send(msg, in.Number(in.Bit() ? 8 : 1));
        break;
    case WM_CAP_FILE_ALLOCATE: // up to 4 MB on disk, or a negative count
        // The shift keeps the value at or below the largest signed 64-bit number, so negating it
        // cannot overflow. The mask caps the other branch at 4194303.
        w.Send(msg, 0, in.Bit() ? -LPARAM(in.Number(8) >> 1) : LPARAM(in.Number(3) & 0x3FFFFF));
        break;
    case WM_CAP_FILE_SET_CAPTURE_FILE:
    case WM_CAP_FILE_SAVEAS:
    case WM_CAP_FILE_SAVEDIB:
    case WM_CAP_PAL_OPEN:
    case WM_CAP_PAL_SAVE:
    case WM_CAP_SET_MCI_DEVICE: {
        // One byte value in 256 sends a null name instead.
        if (in.Byte() == 0xFF) {
            w.Send(msg, 0, 0);
            break;
        }
        const std::string name = FileName(in);
        w.Send(msg, 0, reinterpret_cast<LPARAM>(name.c_str()));
        break;
    }
    case WM_CAP_DRIVER_GET_NAME:
    case WM_CAP_DRIVER_GET_VERSION:
    case WM_CAP_FILE_GET_CAPTURE_FILE:
    case WM_CAP_GET_MCI_DEVICE:
        SendText(w, msg, in);
        break;
    case WM_CAP_SET_SCROLL: {
        // Braced initialisers are evaluated left to right, so x takes the first four bytes and y
        // the next four.
        POINT p{LONG(in.Number(4)), LONG(in.Number(4))};
        w.Send(msg, 0, in.Byte() == 0xFF ? 0 : reinterpret_cast<LPARAM>(&p));
        break;
    }
    case WM_CAP_SEQUENCE:
    case WM_CAP_SEQUENCE_NOFILE:
        // The limits and the fresh yield count must be in place before the capture starts, and it
        // must be over before the next message is chosen.
        LimitCapture(w);
        w.Send(msg);
        EndCapture(w);
        break;
    // A message added to the table without its own case lands here and gets raw input bytes as its
    // record, so one whose record contains pointers needs a case above.
    default: // the records
        SendRecord(w, msg, in);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    setenv("GLIMRA_AUDIO_SOURCE", "tone", 1);
    unsetenv("GLIMRA_TRACE");
    std::string scratch =
        (std::filesystem::temp_directory_path() / "glimra-fuzz-messages-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real folder name only
    // after this call.
    if (!mkdtemp(scratch.data())) std::abort();
    gScratch = scratch;
    setenv("GLIMRA_DRIVE_C", gScratch.c_str(), 1);
    // Answers driver dialogs at once, since no user is there to close them.
    glimra::vfw::testing::OnDriverDialogShown([](QDialog& dialog) {
        if (gAcceptDialogs)
            dialog.accept();
        else
            dialog.reject();
    });
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gScratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Window w;
    w.top = CreateWindowExA(0, "fuzz", WS_VISIBLE, 0, 0, 320, 240, 0,
                            [](HWND h, UINT m, WPARAM wp, LPARAM lp) {
                                return DefWindowProcA(h, m, wp, lp);
                            });
    w.cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, w.top, 0);
    w.Send(WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&OnText));
    w.Send(WM_CAP_SET_CALLBACK_YIELD, 0, reinterpret_cast<LPARAM>(&OnYield));
    // An exhausted input reads as 0, so even an empty one connects the driver.
    if (!in.Bit()) w.Send(WM_CAP_DRIVER_CONNECT, 0);
    // At most 12 messages are sent per input, which bounds the time of a run.
    for (int i = 0; i < 12 && in.More(); ++i) {
        SendOne(w, in);
        ProcessPendingMessages();
        // Catches a capture still running after a message other than the two sequence ones, which
        // end theirs in SendOne.
        if (CaptureRunning(w)) EndCapture(w);
    }
    // The capture window is a child of this one and is destroyed with it.
    DestroyWindow(w.top);
    ProcessPendingMessages();
    std::error_code ec;
    // Empties the folder but keeps it, so files left by one input cannot change how the next
    // behaves.
    for (const auto& entry : std::filesystem::directory_iterator(gScratch, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
