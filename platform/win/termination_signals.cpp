/*
 * Turns SIGTERM and SIGINT into a posted quit message by way of a pipe. The handler writes one
 * byte, and a Qt socket notifier on the read end drains the pipe and calls PostQuitMessage from
 * the event loop, where ordinary code may run. Pipe, notifier and handlers are set up once per
 * process; a count of listening objects tells the handler whether there is a loop to end.
 */
#include "win/termination_signals.h"

#include "win/winapi.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace glimra::win {

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<int> loopsListening{0};
// The handler loads this count, and an atomic built on a lock could deadlock inside a signal
// handler.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int sig) {
    if (loopsListening.load() == 0) { // no loop to end: as if we had never been asked
        // The signal is blocked while its handler runs, so the raised one takes its default action
        // on return.
        std::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

bool InstallOnce() {
    // A failure is remembered too: the pipe is not tried again.
    static const bool installed = [] {
        if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read,
                                             QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
            }
            PostQuitMessage(0);
        });
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND; // a second signal ends the program
        for (int sig : {SIGTERM, SIGINT}) {
            struct sigaction old {};
            // A signal the program's starter set to be ignored stays ignored.
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            sigaction(sig, &action, nullptr);
        }
        return true;
    }();
    return installed;
}

} // namespace

TerminationSignalsToQuit::TerminationSignalsToQuit() {
    listening_ = QCoreApplication::instance() && InstallOnce();
    if (listening_) ++loopsListening;
}

TerminationSignalsToQuit::~TerminationSignalsToQuit() {
    if (listening_) --loopsListening;
}

} // namespace glimra::win
