// Captures a file from the command line, for scripts: `capture_cli --help` tells how.
//
// The exit status says how it went: 0 captured, 3 captured with a warning (too many frames
// dropped for the setup's wPercentDropForError, the audio lost, or the camera away for a moment
// and back), 1 failed, 2 bad arguments.
#include "options.h"

#include "control/glimra.h"
#include "vcl/forms.h"
#include "vfw/capture_ext.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <glimra/version.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum Exit { ExitClean = 0, ExitFailed = 1, ExitUsage = 2, ExitWarned = 3 };

// What the capture window reports that still leaves a whole capture behind.
bool IsWarning(int id) {
    return id == IDS_CAP_STAT_FRAMESDROPPED || id == IDS_CAP_AUDIO_DROP_ERROR ||
           id == IDS_CAP_GLIMRA_SOURCE_GAP;
}

BITMAPINFOHEADER VideoFormat(HWND capWnd) {
    BITMAPINFOHEADER format{};
    SendMessageA(capWnd, WM_CAP_GET_VIDEOFORMAT, sizeof format, reinterpret_cast<LPARAM>(&format));
    return format;
}

// The capture window takes a new frame size by the classic format message.
bool SetFrameSize(HWND capWnd, int width, int height) {
    BITMAPINFOHEADER format = VideoFormat(capWnd);
    format.biWidth = width;
    format.biHeight = height;
    return SendMessageA(capWnd, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                        reinterpret_cast<LPARAM>(&format)) != FALSE;
}

std::string SourceId(HWND capWnd) {
    char id[256] = {};
    SendMessageA(capWnd, WM_CAP_GLIMRA_GET_SOURCE, sizeof id, reinterpret_cast<LPARAM>(id));
    return id;
}

// The source's own frame size, as the list gives it before the window opens the source (the
// window starts every source at 160x120); for a source without one, the largest it lists. Asked
// in the pixel layout the window has now where the source offers that size in it.
struct OwnSize {
    std::string id;
    int width = 0, height = 0;
    std::vector<glimra::CaptureFormatInfo> formats;
};

OwnSize SourceOwnSize(const std::string& id) {
    for (glimra::CaptureSourceInfo& source : glimra::ListCaptureSources())
        if (source.id == id) return {id, source.width, source.height, std::move(source.formats)};
    return {id, 0, 0, {}};
}

bool TakeSourceSize(HWND capWnd, const OwnSize& own) {
    const BITMAPINFOHEADER now = VideoFormat(capWnd);
    const glimra::CaptureFormatInfo* best = nullptr;
    auto area = [](const glimra::CaptureFormatInfo* f) {
        return f ? std::int64_t(f->width) * f->height : -1;
    };
    auto inLayoutNow = [&](const glimra::CaptureFormatInfo& f) {
        return f.compression == now.biCompression && f.bitCount == now.biBitCount;
    };
    auto better = [&](const glimra::CaptureFormatInfo& f) {
        if (own.width > 0) {
            if (f.width != own.width || f.height != own.height) return false;
            return !best || inLayoutNow(f);
        }
        return area(&f) > area(best) || (area(&f) == area(best) && inLayoutNow(f));
    };
    for (const glimra::CaptureFormatInfo& f : own.formats)
        if (better(f)) best = &f;
    if (!best) return false;
    BITMAPINFOHEADER format = now;
    format.biWidth = best->width;
    format.biHeight = best->height;
    format.biBitCount = best->bitCount;
    format.biCompression = best->compression;
    return SendMessageA(capWnd, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                        reinterpret_cast<LPARAM>(&format)) != FALSE;
}

void SetFrameRate(TGlimra& glimra, unsigned num, unsigned den) {
    glimra.CaptureRate(std::max(1, int(std::lround(double(num) / den))));
    if (den == 1) return;
    const HWND capWnd = static_cast<HWND>(glimra.CapWindowHandle());
    CAPTUREPARMS setup{};
    SendMessageA(capWnd, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    setup.dwRequestMicroSecPerFrame = DWORD(std::llround(1e6 * den / num));
    SendMessageA(capWnd, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
}

// On a terminal the line is rewritten in place; into a file or pipe, one line a second.
class ProgressLine {
  public:
    explicit ProgressLine(bool quiet) : quiet_(quiet), terminal_(isatty(STDOUT_FILENO) == 1) {}
    void Show(const TCaptureProgress& p) {
        if (quiet_) return;
        if (!terminal_ && shown_ && p.ElapsedMS / 1000 == lastSecond_) return;
        lastSecond_ = p.ElapsedMS / 1000;
        shown_ = true;
        std::printf(terminal_ ? "\r%6.1f s  %u frames  %u dropped " : "%6.1f s  %u frames  %u dropped\n",
                    p.ElapsedMS / 1000.0, p.Frames, p.Dropped);
        std::fflush(stdout);
    }
    void End() {
        if (terminal_ && shown_) std::printf("\n");
    }

  private:
    bool quiet_, terminal_, shown_ = false;
    std::uint32_t lastSecond_ = 0;
};

int Usage(const std::string& program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n(%s --help tells the options)\n", program.c_str(), why.c_str(),
                 program.c_str());
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argv[0];
    std::string why;
    const auto parsed = ParseOptions({argv + 1, argv + argc}, why);
    if (!parsed) return Usage(program, why);
    const Options& options = *parsed;
    if (options.help) {
        std::printf("%s", UsageText(program).c_str());
        return ExitClean;
    }
    if (options.version) {
        std::printf("capture_cli (Glimra) %s\n", GLIMRA_VERSION_STRING);
        return ExitClean;
    }
    // With no display to show on, Qt would abort: the capture needs none.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    Application->Initialize();
    auto* form = new TForm(Application);
    form->Caption("capture_cli");
    auto* glimra = new TGlimra(form);
    glimra->Parent(form);
    glimra->Caption(options.out);

    bool failed = false, warned = false;
    glimra->OnError([&](TObject*, int id, const std::string& text) {
        const bool warning = IsWarning(id);
        std::fprintf(stderr, "%s %d: %s\n", warning ? "warning" : "error", id, text.c_str());
        (warning ? warned : failed) = true;
    });
    ProgressLine progress(options.quiet);
    glimra->OnProgress([&](TObject*, const TCaptureProgress& p) { progress.Show(p); });
    TCaptureResult result;
    bool ended = false;
    glimra->OnCaptureEnded([&](TObject*, const TCaptureResult& r) {
        result = r;
        ended = true;
    });
    glimra->ActivateWindow(true); // Messages stays False: no dialogs, errors come to OnError
    const HWND capWnd = static_cast<HWND>(glimra->CapWindowHandle());
    // Named before the connection, the source is the one the driver opens first.
    if (!options.source.empty())
        SendMessageA(capWnd, WM_CAP_GLIMRA_SET_SOURCE, 0,
                     reinterpret_cast<LPARAM>(options.source.c_str()));
    OwnSize own; // asked before the connection sets the source to the window's start format
    if (options.width == 0) own = SourceOwnSize(SourceId(capWnd));
    glimra->ConnectDriver(true);
    if (failed) return ExitFailed;
    if (!options.codec.empty() &&
        !SendMessageA(capWnd, WM_CAP_GLIMRA_SET_CODEC, 0, reinterpret_cast<LPARAM>(options.codec.c_str())))
        return ExitFailed; // the window has told why
    if (options.width == 0) {
        if (!TakeSourceSize(capWnd, own)) {
            std::fprintf(stderr, "error: the video source's own frame size cannot be taken\n");
            return ExitFailed;
        }
    } else if (!SetFrameSize(capWnd, options.width, options.height)) {
        std::fprintf(stderr, "error: the video source does not offer %dx%d\n", options.width,
                     options.height);
        return ExitFailed;
    }
    if (options.rateNum > 0) SetFrameRate(*glimra, options.rateNum, options.rateDen);
    glimra->CaptureAudio(options.audio);
    if (failed) return ExitFailed;
    form->ClientWidth(glimra->Width());
    form->ClientHeight(glimra->Height());
    form->Show();

    glimra->UseTimeLimit(true);
    glimra->TimeLimit(options.seconds);
    glimra->SetDefaultFileName(options.out);
    glimra->StartCapture(true); // returns when the time limit has ended the capture
    progress.End();

    if (!ended) {
        std::fprintf(stderr, "error: no capture ran\n");
        return ExitFailed;
    }
    const BITMAPINFOHEADER format = VideoFormat(capWnd);
    const char* how[] = {"time limit", "stopped", "aborted", "failed"};
    if (!options.quiet)
        std::printf("%s: %ldx%ld, %u frames (%u dropped) in %u ms, ended by %s\n",
                    result.FileName.c_str(), long(format.biWidth), long(std::labs(format.biHeight)),
                    result.Frames, result.Dropped, result.ElapsedMS, how[result.How]);
    delete form;
    if (failed || result.Frames == 0 || (result.How == ceFailed && !warned)) return ExitFailed;
    return warned ? ExitWarned : ExitClean;
}
