// A private PulseAudio server for the tests and the demo: its own folder, its own socket, a
// sine playing into a null sink, nothing shared with a server the machine may run; on request
// also a source fed through a pipe (see ClickFeeder), which is then not the default source.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace glimra::audio_testing {

class PulseServer {
  public:
    static constexpr int kSineHz = 660; // not the built-in tone's 440 Hz

    enum class Pipe { None, Source };
    static constexpr int kPipeRate = 48000; // the pipe source's samples: mono, s16le

    // Starts the server and waits until it serves the sine's source (and the pipe's); throws
    // std::runtime_error with the server's own log when it does not come up.
    explicit PulseServer(Pipe pipe = Pipe::None);
    // Stops the server and removes its folder.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The source that records the sine, as GLIMRA_AUDIO_SOURCE names it.
    std::string AudioSource() const { return "pulse:" + SourceName(); }
    std::string SourceName() const { return "glimra_sine.monitor"; }
    // The source recording what is written to PipePath(), as GLIMRA_AUDIO_SOURCE names it.
    std::string PipeAudioSource() const { return "pulse:" + PipeSourceName(); }
    std::string PipeSourceName() const { return "glimra_pipe"; }
    std::string PipePath() const { return folder_ + "/pipe"; }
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
    Pipe pipe_ = Pipe::None;
};

} // namespace glimra::audio_testing
