// A private PulseAudio server for the tests and the demo: its own folder, its own socket, a
// sine playing into a null sink, nothing shared with a server the machine may run.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace glimra::audio_testing {

class PulseServer {
  public:
    static constexpr int kSineHz = 660; // not the built-in tone's 440 Hz

    // Starts the server and waits until it serves the sine's source; throws std::runtime_error
    // with the server's own log when it does not come up.
    PulseServer();
    // Stops the server and removes its folder.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The source that records the sine, as GLIMRA_AUDIO_SOURCE names it.
    std::string AudioSource() const { return "pulse:" + SourceName(); }
    std::string SourceName() const { return "glimra_sine.monitor"; }
    // Where a client finds the server (PULSE_SERVER).
    std::string Address() const { return "unix:" + folder_ + "/native"; }
    // The variables a client of this server runs with.
    std::vector<std::pair<std::string, std::string>> Environment() const;
    // Sets Environment() in this process.
    void Export() const;
    const std::string& Folder() const { return folder_; }
    pid_t Pid() const { return pid_; }

  private:
    bool Serves() const;
    void Stop();
    std::string Log() const;

    std::string folder_;
    pid_t pid_ = -1;
};

} // namespace glimra::audio_testing
