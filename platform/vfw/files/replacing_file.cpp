/*
 * Writes a replacement beside its target and swaps it in by rename. Begin resolves the links,
 * takes the hold on the name, checks what stands there and creates the temporary file; the caller
 * writes through Fd and then calls Commit. The object keeps the hold for its whole life, and its
 * destructor removes a temporary file that was not renamed.
 */
#include "vfw/files/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimra::vfw {

namespace {

constexpr char kTemporaryMark[] = ".glimra-partial-";

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

// Compares device and inode, so a hard link or another spelling of the path still matches. An
// empty or missing `other` matches nothing.
bool SameFile(const struct stat& a, const std::string& other) {
    struct stat b {};
    return !other.empty() && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Whether a capture (of any process) holds the file: its open file description's lock.
bool HeldByCapture(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the name since the check.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // The probe asks for a write lock over the whole file (a length of 0 reaches to its end), so
    // any lock held through another open conflicts. The kernel sets l_type to F_UNLCK when none
    // does; nothing is locked by asking.
    return ::fcntl(fd.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

} // namespace

bool IsReplacementTemporary(const std::string& leaf) {
    return leaf.find(kTemporaryMark) != std::string::npos;
}

std::unique_ptr<ReplacingFile> ReplacingFile::Begin(const std::string& path,
                                                    const std::string& guarded, std::string& why) {
    auto refuse = [&](std::string reason) {
        why = std::move(reason);
        return nullptr;
    };
    auto resolved = ResolveName(path);
    if (!resolved) return refuse(std::strerror(errno));
    std::unique_ptr<ReplacingFile> file(new ReplacingFile);
    file->target_ = *resolved;
    // Held from the check to the rename, so that no capture starts on the name meanwhile.
    if (!file->hold_.Take(file->target_))
        return refuse(errno == EAGAIN ? "another capture, copy or picture is being written to it"
                                      : std::strerror(errno));
    struct stat st {};
    if (::stat(file->target_.path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return refuse(std::string("it is ") + KindOf(st.st_mode) + ", not a regular file");
        if (SameFile(st, guarded)) return refuse("it is the capture file itself");
        if (HeldByCapture(file->target_.path))
            return refuse("a capture is being recorded into it");
        file->replaces_ = true;
        file->mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return refuse(std::strerror(errno));
    }
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep temporary names apart between processes and within one.
    // The same folder means the same file system, which rename needs.
    file->temporary_ = file->target_.folder + "/" + file->target_.leaf + kTemporaryMark +
                       std::to_string(::getpid()) + "-" + std::to_string(counter++);
    file->fd_ = UniqueFd(
        ::open(file->temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file->fd_.get() < 0) {
        // Cleared because the name was not created here: after EEXIST the destructor would
        // otherwise delete someone else's file.
        file->temporary_.clear();
        return refuse(std::strerror(errno));
    }
    return file;
}

ReplacingFile::~ReplacingFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// The order matters: mode and data are settled before the rename, so the target name never points
// to a half-written file. A new file keeps the mode that open gave it under the umask.
bool ReplacingFile::Commit() {
    if (replaces_ && ::fchmod(fd_.get(), mode_) != 0) return false;
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) return false;
    // close can still report a failed write, so it is checked while the old file is in place.
    if (::close(fd_.Release()) != 0) return false;
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0) return false;
    // The temporary name no longer exists, so the destructor has nothing to remove, even if the
    // folder's sync fails.
    temporary_.clear();
    // The rename itself lasts only once the folder is synced.
    UniqueFd folder(::open(target_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL) return false;
    return true;
}

} // namespace glimra::vfw
