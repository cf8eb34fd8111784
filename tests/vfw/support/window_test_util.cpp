/*
 * Sets up a top-level window with a capture window inside it, collects the errors that window
 * reports, and runs the event loop while a test waits. Window errors go through a plain function
 * pointer, so they land in one static list shared by all the windows and emptied at the start of
 * each test. The scripted driver is likewise installed globally, by a scope object, and both that
 * object and the fixture's teardown take it out again.
 */
#include "vfw/support/window_test_util.h"

#include "vfw/drivers/video_feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace glimra::vfw::window_testing {

LRESULT ErrorLog::Callback(HWND hwnd, int id, const char* text) {
    All().push_back({hwnd, id, text ? text : ""});
    return 0;
}

std::vector<ReportedError>& ErrorLog::All() {
    static std::vector<ReportedError> errors;
    return errors;
}

void CaptureWindowTest::SetUp() {
    // Set before the capture window exists, so that nothing the window does can see an older
    // value.
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    ErrorLog::Clear();
    top = CreateWindowExA(
        0, "test", WS_VISIBLE, 0, 0, 400, 300, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    Create();
}

HWND CaptureWindowTest::Create(int width, int height) {
    // Calling this again replaces the window that SetUp made. The error callback belongs to the
    // window, so it is registered anew on each one.
    if (cap) DestroyWindow(cap);
    cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                  height, top, 0);
    SendMessageA(cap, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&ErrorLog::Callback));
    return cap;
}

void CaptureWindowTest::TearDown() {
    // Destroying the parent also destroys its child, the capture window. The pending messages then
    // run so that the windows' widgets are deleted within this test.
    DestroyWindow(top);
    ProcessPendingMessages();
    UseScriptedDriver(nullptr);
}

CAPSTATUS CaptureWindowTest::Status() {
    CAPSTATUS s{};
    EXPECT_TRUE(Send(WM_CAP_GET_STATUS, sizeof s, &s));
    return s;
}

void PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "glimra-window-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Rights are restored on the contents as well as on the folder itself, because remove_all
    // needs write permission in each subfolder it empties.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::int64_t FrameNumberOf(const QImage& image) {
    // A known byte order is needed to read the strip. Qt pads rows to 4 bytes, so the stride
    // passed on is bytesPerLine and not width * 3.
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    return DecodeFrameNumber(bgr.constBits(), bgr.width(), bgr.height(),
                             static_cast<int>(bgr.bytesPerLine()));
}

// Without a driver a default one is made, so the * and -> operators have an object to reach.
ScriptedDriverScope::ScriptedDriverScope(std::shared_ptr<ScriptedDriver> driver)
    : driver_(driver ? std::move(driver) : std::make_shared<ScriptedDriver>()) {
    UseScriptedDriver(driver_);
}

ScriptedDriverScope::~ScriptedDriverScope() {
    UseScriptedDriver(nullptr);
}

} // namespace glimra::vfw::window_testing
