// One capture job for bench/run: the test pattern through the real feed and the capture
// engine into an AVI, paced in real time. Prints what the capture counted.
#include "vfw/capture_engine.h"
#include "vfw/video_feed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace glimra::vfw;

int main(int argc, char** argv) {
    int width = 640, height = 480, fps = 30, seconds = 10;
    std::string codec = "rawvideo", out = "/tmp/glimra-bench.avi";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--size")
            std::sscanf(v.c_str(), "%dx%d", &width, &height);
        else if (k == "--fps")
            fps = std::atoi(v.c_str());
        else if (k == "--seconds")
            seconds = std::atoi(v.c_str());
        else if (k == "--codec")
            codec = v;
        else if (k == "--out")
            out = v;
    }
    std::string why;
    auto feed = OpenVideoFeed("testpattern", {width, height, AV_PIX_FMT_BGR24, {fps, 1}}, why);
    if (!feed) {
        std::fprintf(stderr, "capture_bench: %s\n", why.c_str());
        return 1;
    }
    CaptureRequest request;
    request.path = out;
    request.setup.dwRequestMicroSecPerFrame = DWORD((1'000'000 + fps / 2) / fps);
    request.setup.wPercentDropForError = 100;
    request.setup.fLimitEnabled = TRUE;
    request.setup.wTimeLimit = UINT(seconds);
    request.codec.encoder = codec;
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(*feed, request, counters, error);
    if (!session) {
        std::fprintf(stderr, "capture_bench: %d %s\n", error.id, error.text.c_str());
        return 1;
    }
    session->RunHere([] { return true; });
    for (const CaptureError& e : session->TakeErrors())
        std::fprintf(stderr, "capture_bench: %d %s\n", e.id, e.text.c_str());
    session.reset();
    std::printf("frames=%u dropped=%u\n", unsigned(counters.frames), unsigned(counters.dropped));
    return 0;
}
