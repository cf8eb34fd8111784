// Shared pieces of the capture window's tests: a window, the errors it reported, waiting.
#pragma once

#include "support/vfw_drivers/scripted_driver.h"
#include "vfw/vfw.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimra::vfw::window_testing {

struct ReportedError {
    HWND hwnd;
    int id;
    std::string text;
};

// What the error callback of every test window received, in order.
class ErrorLog {
  public:
    static LRESULT Callback(HWND hwnd, int id, const char* text);
    static std::vector<ReportedError>& All();
    static void Clear() { All().clear(); }
};

// A top-level window holding a capture window of 160 x 120 (or the given size), with the
// error callback registered. The environment picks the test pattern.
class CaptureWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    HWND Create(int width = 160, int height = 120);
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(cap, msg, wParam, lParam);
    }
    template <class T> LRESULT Send(UINT msg, WPARAM wParam, T* pointer) {
        return SendMessageA(cap, msg, wParam, reinterpret_cast<LPARAM>(pointer));
    }
    CAPSTATUS Status();
    HWND top = 0;
    HWND cap = 0;
};

// Runs the event loop for `ms` milliseconds.
void PumpFor(int ms);
// Runs the event loop until `done` holds or the (generous) timeout passes.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
// A fresh folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};
// The frame number the test pattern drew into an image (-1 if none).
std::int64_t FrameNumberOf(const QImage& image);
// The scripted driver for one test: installed on construction, removed on destruction.
class ScriptedDriverScope {
  public:
    explicit ScriptedDriverScope(std::shared_ptr<ScriptedDriver> driver = nullptr);
    ~ScriptedDriverScope();
    ScriptedDriver& operator*() const { return *driver_; }
    ScriptedDriver* operator->() const { return driver_.get(); }

  private:
    std::shared_ptr<ScriptedDriver> driver_;
};

} // namespace glimra::vfw::window_testing
