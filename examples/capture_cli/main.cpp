// Captures a file from the command line, showing nothing but the capture window.
//
//   capture_cli --out FILE [--seconds N] [--size WxH] [--codec ENCODER]
//
// ENCODER is one the Compression dialog lists (rawvideo, rgb24, mjpeg, ffv1, utvideo, huffyuv,
// mpeg4, libx264). Prints the progress, then the result; exits 1 when the capture failed, 2 on bad
// arguments.
#include "control/glimra.h"
#include "vcl/forms.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Options {
    std::string out;
    int seconds = 5;
    int width = 0, height = 0;
    std::string codec;
};

int Usage(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\nusage: %s --out FILE [--seconds N] [--size WxH] [--codec ENCODER]\n",
                 program, why.c_str(), program);
    return 2;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    char x = 0;
    return std::sscanf(text.c_str(), "%d%c%d", &width, &x, &height) == 3 && x == 'x' &&
           width > 0 && height > 0;
}

// The capture window takes a new frame size by the classic format message.
bool SetFrameSize(HWND capWnd, int width, int height) {
    BITMAPINFOHEADER format{};
    SendMessageA(capWnd, WM_CAP_GET_VIDEOFORMAT, sizeof format, reinterpret_cast<LPARAM>(&format));
    format.biWidth = width;
    format.biHeight = height;
    return SendMessageA(capWnd, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                        reinterpret_cast<LPARAM>(&format)) != FALSE;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage(argv[0], flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--out") options.out = value;
        else if (flag == "--seconds") options.seconds = std::atoi(value.c_str());
        else if (flag == "--size") {
            if (!ParseSize(value, options.width, options.height))
                return Usage(argv[0], "--size wants WxH, not " + value);
        } else if (flag == "--codec") options.codec = value;
        else return Usage(argv[0], "unknown option " + flag);
    }
    if (options.out.empty()) return Usage(argv[0], "--out is needed");
    if (options.seconds < 1) return Usage(argv[0], "--seconds wants a whole number from 1");
    // The capture window starts with the codec this platform setting names.
    if (!options.codec.empty()) setenv("GLIMRA_VIDEO_CODEC", options.codec.c_str(), 1);

    Application->Initialize();
    auto* form = new TForm(Application);
    form->Caption("capture_cli");
    auto* glimra = new TGlimra(form);
    glimra->Parent(form);
    glimra->Caption(options.out);

    bool failed = false;
    glimra->OnError([&](TObject*, int id, const std::string& text) {
        std::fprintf(stderr, "error %d: %s\n", id, text.c_str());
        failed = true;
    });
    glimra->OnProgress([](TObject*, const TCaptureProgress& p) {
        std::printf("%6.1f s  %u frames  %u dropped\n", p.ElapsedMS / 1000.0, p.Frames, p.Dropped);
        std::fflush(stdout);
    });
    TCaptureResult result;
    bool ended = false;
    glimra->OnCaptureEnded([&](TObject*, const TCaptureResult& r) {
        result = r;
        ended = true;
    });
    glimra->ActivateWindow(true); // Messages stays False: no dialogs, errors come to OnError
    glimra->ConnectDriver(true);
    if (failed) return 1;
    if (options.width > 0 && !SetFrameSize(static_cast<HWND>(glimra->CapWindowHandle()), options.width, options.height)) {
        std::fprintf(stderr, "error: the video source does not offer %dx%d\n", options.width,
                     options.height);
        return 1;
    }
    form->ClientWidth(glimra->Width());
    form->ClientHeight(glimra->Height());
    form->Show();

    glimra->UseTimeLimit(true);
    glimra->TimeLimit(options.seconds);
    glimra->SetDefaultFileName(options.out);
    glimra->StartCapture(true); // returns when the time limit has ended the capture

    if (!ended) {
        std::fprintf(stderr, "error: no capture ran\n");
        return 1;
    }
    const char* how[] = {"time limit", "stopped", "aborted", "failed"};
    std::printf("%s: %u frames (%u dropped) in %u ms, ended by %s\n", result.FileName.c_str(),
                result.Frames, result.Dropped, result.ElapsedMS, how[result.How]);
    const bool ok = !failed && result.How != ceFailed && result.Frames > 0;
    delete form;
    return ok ? 0 : 1;
}
