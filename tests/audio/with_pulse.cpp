// Runs a command (the demo) with a private PulseAudio server that plays the sine:
//   with-pulse build/demo/glimra-demo
// or, with --clicks MS, that records a click at each multiple of MS ms of CLOCK_MONOTONIC
// (as a fake camera with flash=MS flashes its frames):
//   with-pulse --clicks 2000 COMMAND
// The command records from it through GLIMRA_AUDIO_SOURCE; the server goes when it ends.
#include "audio/support/click_feeder.h"
#include "audio/support/pulse_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile pid_t command = 0;
void Forward(int signal) {
    if (command > 0) kill(command, signal);
}
} // namespace

int main(int argc, char** argv) {
    using glimra::audio_testing::PulseServer;
    int first = 1;
    long clicksMs = 0;
    if (argc > 2 && std::string(argv[1]) == "--clicks") {
        clicksMs = std::strtol(argv[2], nullptr, 10);
        first = 3;
    }
    if (argc <= first || (first == 3 && clicksMs <= 0)) {
        std::fprintf(stderr, "usage: %s [--clicks MS] COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    try {
        PulseServer server(clicksMs > 0 ? PulseServer::Pipe::Source : PulseServer::Pipe::None);
        server.Export();
        std::unique_ptr<glimra::audio_testing::ClickFeeder> clicks;
        if (clicksMs > 0)
            clicks = std::make_unique<glimra::audio_testing::ClickFeeder>(
                server.PipePath(), PulseServer::kPipeRate, std::chrono::milliseconds(clicksMs));
        setenv("GLIMRA_AUDIO_SOURCE",
               (clicksMs > 0 ? server.PipeAudioSource() : server.AudioSource()).c_str(), 1);
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[first], argv + first);
            std::perror(argv[first]);
            _exit(127);
        }
        // Ctrl+C reaches the command itself, a termination is passed on to it; the server is
        // stopped once it has gone.
        command = child;
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, Forward);
        std::signal(SIGHUP, Forward);
        int status = 0;
        if (child < 0) return 127;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR) return 127;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "with-pulse: %s\n", e.what());
        return 127;
    }
}
