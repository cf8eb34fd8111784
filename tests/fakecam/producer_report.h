// What a producer thread cost, for a benchmark that must not charge the camera to its client.
#pragma once

#include <cstdint>
#include <string>

namespace fakecam {

// The producer threads' name, as /proc/PID/task/TID/comm shows it.
constexpr char kProducerThreadName[] = "fakecam-produce";

// With GLIMRA_FAKECAM_CPU_REPORT naming a file: appends one line for the calling (ending)
// producer thread, "node=NODE producer_cpu_ns=N frames=F". Does nothing otherwise.
void ReportProducerCpu(const std::string& node, std::uint64_t frames);

} // namespace fakecam
