// Copies of the capture file, and its preallocation.
#include "vfw/engine/capture_engine.h"
#include "vfw/files/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace glimra::vfw {

namespace {

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The bytes of `fd` that make up the AVI: its RIFF 'AVI ' part and any 'AVIX' parts after it;
// -1 when the file holds no complete AVI.
std::int64_t AviExtent(int fd, std::int64_t fileSize) {
    std::int64_t pos = 0;
    bool first = true;
    while (pos + 12 <= fileSize) {
        unsigned char head[12];
        if (::pread(fd, head, sizeof head, pos) != ssize_t(sizeof head)) break;
        const bool riff = std::memcmp(head, "RIFF", 4) == 0;
        const bool part = std::memcmp(head + 8, first ? "AVI " : "AVIX", 4) == 0;
        if (!riff || !part) break;
        std::int64_t size = Le32(head + 4);
        std::int64_t end = pos + 8 + size + (size & 1);
        if (end > fileSize) return -1; // cut short
        pos = end;
        first = false;
    }
    return first ? -1 : pos;
}

CaptureError WriteFailure(const std::string& path, int err) {
    if (err == ENOSPC || err == EDQUOT)
        return {IDS_CAP_NODISKSPACE,
                "The disk is full: cannot write \"" + path + "\": " + std::strerror(err)};
    return {IDS_CAP_WRITEERROR, "Cannot write \"" + path + "\": " + std::strerror(err)};
}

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
        bytes -= n;
    }
    return true;
}

} // namespace

bool SaveCaptureAs(const std::string& from, const std::string& to, CaptureError& error) {
    if (to.empty()) {
        error = {IDS_CAP_CANTOPEN, "No file name to save the captured data to"};
        return false;
    }
    UniqueFd src(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (src.get() < 0) {
        error = {IDS_CAP_CANTOPEN,
                 "Cannot open the capture file \"" + from + "\": " + std::strerror(errno)};
        return false;
    }
    struct stat in {};
    ::fstat(src.get(), &in);
    const std::int64_t extent = AviExtent(src.get(), in.st_size);
    if (extent < 0) {
        error = {IDS_CAP_CANTOPEN,
                 "The capture file \"" + from + "\" holds no complete captured AVI data"};
        return false;
    }
    struct stat out {};
    if (::stat(to.c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        return true; // already there
    UniqueFd dst(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (dst.get() < 0) {
        error = {IDS_CAP_CANTOPEN, "Cannot create \"" + to + "\": " + std::strerror(errno)};
        return false;
    }
    struct stat made {};
    ::fstat(dst.get(), &made);
    int err = 0;
    bool ok = CopyBytes(src.get(), dst.get(), extent, err);
    if (ok && ::fsync(dst.get()) != 0 && errno != EINVAL) {
        err = errno;
        ok = false;
    }
    if (::close(dst.Release()) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        if (S_ISREG(made.st_mode)) ::unlink(to.c_str()); // no partial copy stays behind
        error = WriteFailure(to, err);
    }
    return ok;
}

bool PreallocateCaptureFile(const std::string& path, std::uint64_t bytes, CaptureError& error) {
    if (path.empty()) {
        error = {IDS_CAP_CANTOPEN, "No capture file is named"};
        return false;
    }
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        error = {IDS_CAP_CANTOPEN,
                 "Cannot create the capture file \"" + path + "\": " + std::strerror(errno)};
        return false;
    }
    int err = bytes ? ::posix_fallocate(fd.get(), 0, off_t(bytes)) : 0;
    if (err == EOPNOTSUPP || err == EINVAL)
        err = ::ftruncate(fd.get(), off_t(bytes)) == 0 ? 0 : errno;
    if (err != 0) {
        ::close(fd.Release());
        if (!existed) ::unlink(path.c_str());
        if (err == ENOSPC || err == EDQUOT || err == EFBIG)
            error = {IDS_CAP_NODISKSPACE, "Not enough disk space to set aside " +
                                              std::to_string(bytes) + " bytes for \"" + path +
                                              "\": " + std::strerror(err)};
        else
            error = {IDS_CAP_SETFILESIZE, "Cannot set aside " + std::to_string(bytes) +
                                              " bytes for \"" + path + "\": " + std::strerror(err)};
        return false;
    }
    if (::close(fd.Release()) != 0) {
        error = {IDS_CAP_SETFILESIZE,
                 "Cannot set aside space for \"" + path + "\": " + std::strerror(errno)};
        return false;
    }
    return true;
}

} // namespace glimra::vfw
