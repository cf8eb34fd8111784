/*
 * Replays a log of file changes in memory to get the bytes a crash could have left. ReadWriteLog
 * loads the log, and CrashState applies its changes up to a chosen position, using SyncedBefore to
 * tell which writes are certain and which the caller's predicate decides.
 */
#include "crashsafe/support/crash_states.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace glimra::crashsafe {

std::vector<LoggedChange> ReadWriteLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<LoggedChange> log;
    LoggedChange change;
    while (in.read(reinterpret_cast<char*>(&change.record), sizeof change.record)) {
        change.bytes.clear();
        if (change.record.op == LoggedOp::Write) {
            change.bytes.resize(std::size_t(change.record.length));
            if (!in.read(reinterpret_cast<char*>(change.bytes.data()), change.record.length))
                return {};
        }
        log.push_back(change);
    }
    // A record cut short also sets eof but leaves gcount above zero, so the whole log is dropped
    // then.
    return in.eof() && in.gcount() == 0 ? log : std::vector<LoggedChange>{};
}

std::int64_t SyncedBefore(const std::vector<LoggedChange>& log, std::size_t at) {
    std::int64_t synced = 0;
    // Syncs that overlap can be logged out of order, so a later record may cover fewer writes; the
    // maximum keeps the furthest one.
    for (std::size_t i = 0; i < at && i < log.size(); ++i)
        if (log[i].record.op == LoggedOp::Sync) synced = std::max(synced, log[i].record.offset);
    return synced;
}

std::vector<std::uint8_t> CrashState(const std::vector<LoggedChange>& log, std::size_t at,
                                     const std::function<bool(std::int64_t)>& keep) {
    const std::int64_t synced = SyncedBefore(log, at);
    std::vector<std::uint8_t> file;
    for (std::size_t i = 0; i < at && i < log.size(); ++i) {
        const LogRecord& r = log[i].record;
        switch (r.op) {
        case LoggedOp::Write:
            // With `synced` at 3, writes 1 to 3 are applied unasked and `keep` decides from 4 on.
            if (r.number > synced && !keep(r.number)) break;
            // Growing fills with zeros, so the gap of a dropped earlier write reads as zeros.
            if (file.size() < std::size_t(r.offset + r.length))
                file.resize(std::size_t(r.offset + r.length));
            std::memcpy(file.data() + r.offset, log[i].bytes.data(), log[i].bytes.size());
            break;
        case LoggedOp::Resize:
            file.resize(std::size_t(r.length));
            break;
        case LoggedOp::Allocate:
            if (!(r.flags & 1)) // FALLOC_FL_KEEP_SIZE leaves the size
                file.resize(std::max(file.size(), std::size_t(r.offset + r.length)));
            break;
        default:
            break;
        }
    }
    return file;
}

} // namespace glimra::crashsafe
