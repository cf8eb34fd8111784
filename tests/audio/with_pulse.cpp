// Runs a command (the demo) with a private PulseAudio server that plays the sine:
//   with-pulse build/demo/glimra-demo
// The command records from it through GLIMRA_AUDIO_SOURCE; the server goes when it ends.
#include "audio/support/pulse_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile pid_t command = 0;
void Forward(int signal) {
    if (command > 0) kill(command, signal);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    try {
        glimra::audio_testing::PulseServer server;
        server.Export();
        setenv("GLIMRA_AUDIO_SOURCE", server.AudioSource().c_str(), 1);
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[1], argv + 1);
            std::perror(argv[1]);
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
