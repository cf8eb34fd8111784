// The producer thread is told apart from its client: by its name while it runs, and by the CPU
// report it leaves when it ends.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fakecam::testing {
namespace {

namespace fs = std::filesystem;

int ThreadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    return count;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long long Field(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

// CPU time of this thread, spent on purpose so that a report of the process's time shows.
void Spin(long long ns) {
    timespec start{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while ((now.tv_sec - start.tv_sec) * 1000000000LL + now.tv_nsec - start.tv_nsec < ns);
}

class ReportFile {
public:
    ReportFile() : path_(fs::temp_directory_path() / ("fakecam-cpu-" + std::to_string(getpid()))) {
        fs::remove(path_);
        setenv("GLIMRA_FAKECAM_CPU_REPORT", path_.c_str(), 1);
    }
    ~ReportFile() {
        unsetenv("GLIMRA_FAKECAM_CPU_REPORT");
        fs::remove(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(ProducerReport, EachStreamingRunLeavesOneLineOfItsThreadsOwnCpu) {
    ReportFile report;
    ScopedCamera camera(0, "format=mjpeg,size=640x480,fps=30");
    CaptureClient client;
    ASSERT_EQ(client.OpenError(), 0);
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(client.Start(4), 0);
        Frame f;
        for (int i = 0; i < 6; ++i) ASSERT_EQ(client.Next(&f), 0);
        EXPECT_EQ(ThreadsNamed("fakecam-produce"), 1);
        Spin(200'000'000);
        ASSERT_EQ(client.Stop(), 0);
        EXPECT_EQ(ThreadsNamed("fakecam-produce"), 0);

        const auto lines = Lines(report.path());
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(run));
        const std::string& line = lines.back();
        EXPECT_EQ(line.rfind("node=/dev/video0 ", 0), 0u) << line;
        // The frames dequeued, and at most the four buffers filled beyond them.
        EXPECT_GE(Field(line, "frames"), 6) << line;
        EXPECT_LE(Field(line, "frames"), 6 + 4) << line;
        // Some copying, far below the client's spinning: the thread's time, not the process's.
        EXPECT_GT(Field(line, "producer_cpu_ns"), 0) << line;
        EXPECT_LT(Field(line, "producer_cpu_ns"), 100'000'000) << line;
    }
}

} // namespace
} // namespace fakecam::testing
