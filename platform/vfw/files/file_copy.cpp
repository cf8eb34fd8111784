/*
 * Copies inside the kernel where the file systems allow it, and through a buffer otherwise. The
 * source is read at an explicit offset and the target written at its own position, so the two ways
 * can take turns within one copy.
 */
#include "vfw/files/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace glimra::vfw {

bool CopyBytes(int from, int to, std::int64_t bytes, int& err) {
    off_t in = 0;
    while (bytes > 0) {
        ssize_t n = ::copy_file_range(from, &in, to, nullptr, std::size_t(bytes), 0);
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // Plain copy where the file systems cannot copy between themselves.
            char buf[1 << 16];
            ssize_t r = ::pread(from, buf, std::min<std::int64_t>(bytes, sizeof buf), in);
            if (r <= 0) {
                // The source ended before the bytes asked for; read sets no errno for that, so EIO
                // reports it.
                err = r < 0 ? errno : EIO;
                return false;
            }
            for (ssize_t done = 0; done < r;) {
                ssize_t w = ::write(to, buf + done, std::size_t(r - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    err = w < 0 ? errno : ENOSPC;
                    return false;
                }
                done += w;
            }
            in += r;
            bytes -= r;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return false;
        }
        // One call may copy less than asked; the kernel has already moved both offsets on by n.
        bytes -= n;
    }
    return true;
}

} // namespace glimra::vfw
