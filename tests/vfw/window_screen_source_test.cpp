// The X11 screen as a source, on an X server of the test's own, and what happens when that
// server goes away while the window is connected.
#include "vfw/support/window_test_util.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace glimra::vfw::window_testing;

namespace {

// Owns one Xvfb child process. An empty Display() means that none could be started.
class XServer {
  public:
    XServer() {
        // Starts between 60 and 89 depending on the process, so that tests running side by side
        // seldom try the same number: process 4321 starts at 61. Numbers in use are passed over,
        // up to 119.
        for (int n = 60 + getpid() % 30; n < 120 && display_.empty(); ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            const std::string name = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten",
                       "tcp", static_cast<char*>(nullptr));
                // Reached only if Xvfb could not be executed. _exit ends the child without running
                // the exit handlers it shares with the test process.
                _exit(127);
            }
            // The socket appears once the server listens; 500 waits of 10 ms allow it about 5
            // seconds.
            for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) {
                // Notices a child that has already ended and reaps it. Its id is forgotten, so
                // Stop cannot signal an unrelated process, and the next number is tried.
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                usleep(10'000);
            }
            if (pid_ > 0 && std::filesystem::exists(socket)) display_ = name;
        }
    }
    ~XServer() { Stop(); }
    // Returns only after the server has exited. Clearing pid_ makes the destructor's later call do
    // nothing.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class ScreenSource : public CaptureWindowTest {
  protected:
    void TearDown() override {
        if (saved_)
            setenv("DISPLAY", saved_->c_str(), 1);
        else
            unsetenv("DISPLAY");
        CaptureWindowTest::TearDown();
    }
    // Taken when the fixture is constructed, before a test changes DISPLAY, and copied because
    // setenv may invalidate the pointer from getenv.
    std::optional<std::string> saved_ =
        std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
};

TEST_F(ScreenSource, AServerThatGoesAwayIsReportedAsADriverErrorOnce) {
    XServer server;
    if (server.Display().empty()) GTEST_SKIP() << "no Xvfb to start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("GLIMRA_VIDEO_SOURCE", "screen", 1);
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, 1));
    Send(WM_CAP_SET_PREVIEWRATE, 15);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the screen delivers frames";
    // The picture is 160 by 120 although the server's screen is 640 by 480.
    EXPECT_EQ(Status().uiImageWidth, 160u);
    EXPECT_EQ(Status().uiImageHeight, 120u);
    ASSERT_TRUE(ErrorLog::All().empty());

    server.Stop();
    ASSERT_TRUE(PumpUntil([] { return !ErrorLog::All().empty(); }));
    // At 15 previews a second, half a second gives about seven more attempts to read the lost
    // screen; none of them may report the error again.
    PumpFor(500);
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_DRIVER_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, ::testing::HasSubstr("Screen " + server.Display()));

    // Connecting again with another source needs no explicit disconnect first.
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    EXPECT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0)) << "the window stays usable";
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

} // namespace
