// What the tests of a control's events share: controls on the real driver, each with its
// events assigned before it is activated and connected, the window's status read as it is
// now, and the loop run until something has been heard.
#pragma once

#include "support/glimra_fixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace glimra::test {

class EventFixture : public RealDriverFixture {
  protected:
    // A new control (its window `label` in the trace) with `messages` as the stored form would
    // set it, its events assigned by `listen`, then activated and connected.
    TGlimra* Listening(const std::string& label, bool messages,
                       const std::function<void(TGlimra& glimra)>& listen) {
        TGlimra* glimra = NewGlimra(label);
        glimra->Messages(messages);
        listen(*glimra);
        glimra->ActivateWindow(true);
        glimra->ConnectDriver(true);
        return glimra;
    }
    static CAPSTATUS Status() {
        CAPSTATUS status{};
        SendMessageA(CapWnd, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
        return status;
    }
    // Runs the loop until `done`, at most `limit`; whether it is.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            ProcessPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

} // namespace glimra::test
