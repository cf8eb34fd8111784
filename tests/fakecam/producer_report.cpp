#include "producer_report.h"

#include "report_file.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace fakecam {

void ReportProducerCpu(const std::string& node, std::uint64_t frames) {
    const char* path = std::getenv("GLIMRA_FAKECAM_CPU_REPORT");
    if (!path || !*path) return;
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    char line[512];
    const int length = std::snprintf(line, sizeof line, "node=%s producer_cpu_ns=%lld frames=%llu\n", node.c_str(),
                                     static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec,
                                     static_cast<unsigned long long>(frames));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) return;
    AppendReportLine(path, std::string(line, static_cast<std::size_t>(length)), "the producer's CPU report");
}

} // namespace fakecam
