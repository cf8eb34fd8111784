#include "vfw/files/capture_file_open.h"

#include "vfw/files/name_hold.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimra::vfw {

namespace {

// Words for the error texts; it describes a mode already found not to be a regular file.
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a directory";
    return "not a regular file";
}

} // namespace

UniqueFd OpenCaptureFile(const std::string& path, const CaptureFileOpen& how,
                         CaptureError& error, bool* created) {
    const std::string named = std::string(how.what) + " \"" + path + "\"";
    // The name is held until the file is locked: a copy or picture written in its place
    // meanwhile would leave the capture writing a file no name leads to.
    NameHold hold;
    const auto resolved = ResolveName(path);
    if (resolved && !hold.Take(*resolved) && errno == EAGAIN) {
        error = {how.errorId, "Cannot capture to " + named +
                                  ": a copy or picture is being written to it"};
        return UniqueFd(-1);
    }
    struct stat before {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    if (existed && (S_ISFIFO(before.st_mode) || S_ISSOCK(before.st_mode))) {
        error = {how.errorId, "Cannot write " + named + ": it is " + KindOf(before.st_mode) +
                                  ", not a regular file"};
        return UniqueFd(-1);
    }
    // Without blocking: a FIFO put in its place meanwhile must not hold the open.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (fd.get() < 0) {
        const int err = errno;
        error = {how.errorId, "Cannot create " + named + ": " +
                                  (err == ENXIO ? std::string("it is not a regular file")
                                                : std::string(std::strerror(err)))};
        return fd;
    }
    const bool isNew = !existed;
    auto refuse = [&](std::string text) {
        error = {how.errorId, std::move(text)};
        fd = UniqueFd(-1);
        if (isNew) ::unlink(path.c_str());
        return UniqueFd(-1);
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return refuse("Cannot create " + named + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        fd = UniqueFd(-1);
        error = {how.errorId, "Cannot write " + named + ": it is " + KindOf(st.st_mode) +
                                  ", not a regular file"};
        return UniqueFd(-1);
    }
    // An open file description's lock: another window's capture conflicts as much as another
    // program's, and closing the descriptor lets go of it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES) { // not ours to remove, even if just made
            fd = UniqueFd(-1);
            error = {how.errorId, "Cannot capture to " + named +
                                      ": another capture holds the file (it is being written)"};
            return UniqueFd(-1);
        }
        return refuse("Cannot lock " + named + ": " + std::strerror(err));
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (how.truncate && ::ftruncate(fd.get(), 0) != 0)
        return refuse("Cannot empty " + named + ": " + std::strerror(errno));
    if (created) *created = isNew;
    return fd;
}

} // namespace glimra::vfw
