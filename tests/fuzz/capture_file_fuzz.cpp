// Names an arbitrary file as the capture file and copies it with WM_CAP_FILE_SAVEAS, as a
// program repairing an unfinished capture would: the copy is either refused through the error
// callback, leaving nothing behind, or made.
#include "vfw/vfw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string gScratch;
int gErrors = 0;

LRESULT OnError(HWND, int id, const char* text) {
    if (id != 0 && (!text || !*text)) std::abort(); // an error without its reason
    ++gErrors;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    std::string scratch =
        (std::filesystem::temp_directory_path() / "glimra-fuzz-files-XXXXXX").string();
    if (!mkdtemp(scratch.data())) std::abort();
    gScratch = scratch;
    setenv("GLIMRA_DRIVE_C", gScratch.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gScratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string from = gScratch + "/capture.avi", to = gScratch + "/copy.avi";
    std::filesystem::remove(to);
    {
        std::ofstream out(from, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const HWND cap = capCreateCaptureWindowA("capture", 0, 0, 0, 160, 120, 0, 0);
    SendMessageA(cap, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&OnError));
    SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>("C:\\capture.avi"));
    gErrors = 0;
    const bool copied =
        SendMessageA(cap, WM_CAP_FILE_SAVEAS, 0, reinterpret_cast<LPARAM>("C:\\copy.avi"));
    std::error_code ec;
    const bool exists = std::filesystem::exists(to, ec);
    if (!copied) {
        if (gErrors == 0) std::abort(); // a refusal must say why
        if (exists) std::abort();       // and leave no partial copy
    } else if (!exists) {
        std::abort();
    }
    DestroyWindow(cap);
    ProcessPendingMessages();
    return 0;
}
