#include "vfw/files/name_hold.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimra::vfw {

namespace {

std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// FNV-1a: the same in every process, whatever its build.
std::uint64_t Hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

std::optional<ResolvedName> ResolveName(const std::string& path) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 40) {
            errno = ELOOP;
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0) return std::nullopt;
        const std::string link(target, std::size_t(n));
        at = link.front() == '/' ? link : Split(at).first + "/" + link;
    }
    auto [folder, leaf] = Split(at);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return std::nullopt;
    folder = real;
    return ResolvedName{folder == "/" ? "/" + leaf : folder + "/" + leaf, folder, leaf};
}

bool NameHold::Take(const ResolvedName& name) {
    struct stat folder {};
    if (::stat(name.folder.c_str(), &folder) != 0) return false;
    // One lock file for all of a user's names; a name is one byte of it, at a place its folder
    // and leaf pick. Byte-range locks of open file descriptions conflict within a process too.
    const std::string lockFile = "/tmp/glimra-names-" + std::to_string(::getuid()) + ".lock";
    UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return false;
    const std::string key = std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) +
                            "/" + name.leaf;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(Hash(key) & ((std::uint64_t(1) << 62) - 1));
    lock.l_len = 1;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EACCES) errno = EAGAIN;
        return false;
    }
    lock_ = std::move(fd);
    return true;
}

} // namespace glimra::vfw
