/*
 * Runs a pulseaudio child process in a temporary folder of its own and tells clients how to reach
 * it. The constructor clears away old folders, makes a new one, forks the server and polls until
 * pactl lists the expected sources; the destructor ends the process and removes the folder.
 * Socket, log, client cookie and fifo path all derive from that folder, so they become valid with
 * it and go with it.
 */
#include "audio/support/pulse_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace glimra::audio_testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The constructor puts its process id right after this prefix, and RemoveStaleFolders reads it
// back from there, so the two must agree on the form of the name.
constexpr const char* kFolderPrefix = "glimra-pulse-";
// SourceName() in the header spells this name out with .monitor behind it; Serves() waits for that
// name, so change both together.
const std::string kSinkName = "glimra_sine";
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(5);

// Folders of earlier runs whose test program died before it could remove them (its server
// died with it: see the child's parent-death signal).
void RemoveStaleFolders() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        // atol stops at the first character that is no digit: glimra-pulse-1234-abcdef gives 1234.
        const pid_t owner = pid_t(std::atol(name.c_str() + std::strlen(kFolderPrefix)));
        // Signal 0 only asks whether the process exists. Just ESRCH means it is gone; a living
        // process of another user fails with EPERM, and its folder must stay. Ids of 0 or less
        // would address process groups.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}

// Searches PATH as a shell would and returns the full path, which execve needs because it does no
// search itself; empty when nothing executable is found.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path && *path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The equals sign keeps longer names that merely begin with HOME; PULSE_ has none, so the whole
// family of variables is dropped, including a PULSE_SERVER that points elsewhere.
bool Overridden(const char* entry) {
    for (const char* name : {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "PULSE_"})
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    return false;
}

// Polls every 20 ms and reaps the child when it has ended, so its id must not be signalled after a
// true result. ECHILD counts as ended, since there is no such child left to wait for.
bool Exited(pid_t pid, std::chrono::steady_clock::duration within) {
    const auto end = Clock::now() + within;
    do {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return false;
}

} // namespace

PulseServer::PulseServer(Pipe pipe) : pipe_(pipe) {
    RemoveStaleFolders();
    const std::string program = FindProgram("pulseaudio");
    if (program.empty())
        throw std::runtime_error("pulseaudio is not installed (scripts/setup installs it)");
    if (FindProgram("pactl").empty())
        throw std::runtime_error("pactl is not installed (scripts/setup installs it)");
    std::string pattern =
        (fs::temp_directory_path() / (kFolderPrefix + std::to_string(getpid()) + "-XXXXXX"))
            .string();
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the server's folder");
    folder_ = pattern;

    // Everything the child needs is made before fork: after it only exec may follow.
    // As root the server warns but runs as a per-user daemon; --system is not what we want.
    std::vector<std::string> args = {
        program,
        "-n", // no default script: exactly the modules below
        "--daemonize=no",
        "--system=no",
        "--exit-idle-time=-1",
        "--disable-shm=yes",
        "--use-pid-file=no",
        "--realtime=no",
        "--high-priority=no",
        "--log-target=stderr",
        "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native",
        // The sine plays into a null sink whose monitor is the source recorded: it delivers
        // as small pieces as its client asks for (module-sine-source renders two seconds at
        // a time, whatever the client wants).
        "-L",
        "module-null-sink rate=48000 sink_name=" + kSinkName,
        "-L",
        "module-sine sink=" + kSinkName + " frequency=" + std::to_string(kSineHz),
    };
    if (pipe_ == Pipe::Source)
        for (const std::string& a :
             {std::string("-L"), "module-pipe-source source_name=" + PipeSourceName() + " file=" +
                                     PipePath() + " format=s16le channels=1 rate=" +
                                     std::to_string(kPipeRate)})
            args.push_back(a);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!Overridden(*e)) env.emplace_back(*e);
    for (const char* var :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.push_back(std::string(var) + "=" + folder_);
    // These arrays point into the strings of args and env, which must therefore stay unchanged
    // until execve has run.
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string logPath = folder_ + "/log";
    const pid_t parent = getpid();

    // Linux ties the parent-death signal set below to the thread that forks, not the whole
    // process, so the server should be constructed on a thread that outlives it.
    pid_ = fork();
    if (pid_ < 0) {
        fs::remove_all(folder_);
        throw std::runtime_error("cannot start pulseaudio: fork failed");
    }
    if (pid_ == 0) {
        // The server must not outlive a test program that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id shows that case.
        if (getppid() != parent) _exit(127);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (null >= 0) dup2(null, STDIN_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    const auto end = Clock::now() + kStartTimeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped here. A constructor that throws gets no destructor call,
            // so the folder is removed by hand, after the log in it has been read.
            pid_ = -1;
            const std::string log = Log();
            fs::remove_all(folder_);
            throw std::runtime_error("pulseaudio exited at start:\n" + log);
        }
        if (Serves()) return;
        if (Clock::now() > end) {
            const std::string log = Log();
            Stop();
            throw std::runtime_error("pulseaudio did not serve its source in time:\n" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PulseServer::~PulseServer() {
    Stop();
}

void PulseServer::Stop() {
    if (pid_ > 0) {
        // SIGTERM gives the server up to 5 s to finish; SIGKILL cannot be ignored, so the blocking
        // wait after it ends.
        kill(pid_, SIGTERM);
        if (!Exited(pid_, kStopTimeout)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // Keeps a second call from signalling an id that the system may have given to another
        // process.
        pid_ = -1;
    }
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::vector<std::pair<std::string, std::string>> PulseServer::Environment() const {
    // The client's cookie lives with the server, so that nothing is written to the home folder.
    return {{"PULSE_SERVER", Address()}, {"PULSE_COOKIE", folder_ + "/client-cookie"}};
}

void PulseServer::Export() const {
    for (const auto& [name, value] : Environment())
        setenv(name.c_str(), value.c_str(), 1);
}

bool PulseServer::Serves() const {
    // Until the socket exists there is no point in starting a pactl process for each poll.
    if (!fs::exists(folder_ + "/native")) return false;
    const std::string command = "PULSE_COOKIE='" + folder_ + "/client-cookie' pactl --server='" +
                                Address() + "' list short sources 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string out;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    const int status = pclose(pipe);
    // The server can answer before its modules are all loaded, so the names themselves are looked
    // for. With a pipe source, its presence also tells that the fifo is ready for ClickFeeder to
    // open.
    return status == 0 && out.find(SourceName()) != std::string::npos &&
           (pipe_ == Pipe::None || out.find(PipeSourceName()) != std::string::npos);
}

std::string PulseServer::Log() const {
    std::ifstream in(folder_ + "/log");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Keeps the last 4000 bytes, where the reason for a failed start is most likely to be.
    return s.size() > 4000 ? s.substr(s.size() - 4000) : s;
}

} // namespace glimra::audio_testing
