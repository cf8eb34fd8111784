// SIGTERM and SIGINT while the message loop runs: they post the quit request, so that the
// program ends as when its main window is closed (a capture running then ends as Stop ends it
// and finishes its file). Outside the loop they end the program as they always do.
#pragma once

namespace glimra::win {

// While one lives, the signals post the quit request; a second signal of the same kind ends
// the program at once. Installed on first use; the handler only writes to a pipe.
class TerminationSignalsToQuit {
  public:
    TerminationSignalsToQuit();
    ~TerminationSignalsToQuit();
    TerminationSignalsToQuit(const TerminationSignalsToQuit&) = delete;
    TerminationSignalsToQuit& operator=(const TerminationSignalsToQuit&) = delete;

  private:
    bool listening_ = false;
};

} // namespace glimra::win
