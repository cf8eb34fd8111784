// Runs one sequence capture through a real capture window, with no time limit, until it is
// killed or asked to end (SIGTERM ends it through the message loop as a program's would).
// Usage: crashsafe_capture FILE CODEC YIELD   (CODEC rawvideo or mjpeg, YIELD 0 or 1)
// Prints "capturing" once the capture has started, and "ended N" with its frame count.
#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/vfw.h"

#include <QComboBox>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT PrintError(HWND, int id, const char* text) {
    if (id) std::printf("error %d %s\n", id, text ? text : "");
    std::fflush(stdout);
    return 0;
}

LRESULT Started(HWND, int id, const char*) {
    if (id == IDS_CAP_STAT_CAP_INIT) std::printf("capturing\n");
    std::fflush(stdout);
    return 0;
}

void ChooseCodec(HWND cap, const std::string& encoder) {
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>("codec");
        const int index = list ? list->findData(QString::fromStdString(encoder)) : -1;
        if (index < 0) {
            std::fprintf(stderr, "no codec %s\n", encoder.c_str());
            std::exit(2);
        }
        list->setCurrentIndex(index);
        dialog.accept();
    });
    SendMessageA(cap, WM_CAP_DLG_VIDEOCOMPRESSION, 0, 0);
    glimra::vfw::testing::OnDriverDialogShown({});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE CODEC YIELD\n", argv[0]);
        return 2;
    }
    const HWND top = CreateWindowExA(0, "crashsafe", WS_VISIBLE, 0, 0, 320, 240, 0,
                                     [](HWND h, UINT m, WPARAM w, LPARAM l) {
                                         return DefWindowProcA(h, m, w, l);
                                     });
    const HWND cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, top, 0);
    SendMessageA(cap, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&PrintError));
    SendMessageA(cap, WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&Started));
    if (!SendMessageA(cap, WM_CAP_DRIVER_CONNECT, 0, 0)) return 3;
    ChooseCodec(cap, argv[2]);
    CAPTUREPARMS setup{};
    SendMessageA(cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    setup.dwRequestMicroSecPerFrame = 66667;
    setup.fLimitEnabled = FALSE;
    setup.fCaptureAudio = FALSE;
    setup.fYield = std::atoi(argv[3]) ? TRUE : FALSE;
    setup.vKeyAbort = 0;
    setup.fAbortLeftMouse = setup.fAbortRightMouse = FALSE;
    SendMessageA(cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(argv[1]));
    const LRESULT ok = SendMessageA(cap, WM_CAP_SEQUENCE, 0, 0);
    if (setup.fYield && ok) {
        RunMessageLoop(); // until SIGTERM; then the window goes and the capture with it
        SendMessageA(cap, WM_CAP_STOP, 0, 0);
    }
    DestroyWindow(top); // a capture on the worker finishes its file here
    ProcessPendingMessages();
    std::printf("ended %d\n", ok ? 1 : 0);
    return ok ? 0 : 1;
}
