// The file a crash could leave, rebuilt from the write log of a real capture
// (write_log/write_log.h): what was synced stays, what was written since may be lost.
#pragma once

#include "crashsafe/write_log/write_log.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimra::crashsafe {

struct LoggedChange {
    LogRecord record;
    std::vector<std::uint8_t> bytes; // a write's
};

// The log's records; empty when it cannot be read whole.
std::vector<LoggedChange> ReadWriteLog(const std::string& path);

// The number of the last write that a sync completed before change `at` covers.
std::int64_t SyncedBefore(const std::vector<LoggedChange>& log, std::size_t at);

// The file after a crash just before change `at`: the changes before it in their order, the
// writes not yet synced only where `keep` says so for their number.
std::vector<std::uint8_t> CrashState(const std::vector<LoggedChange>& log, std::size_t at,
                                     const std::function<bool(std::int64_t)>& keep);

} // namespace glimra::crashsafe
