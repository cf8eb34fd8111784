// Copies of the capture file, and its preallocation.
#include "vfw/files/save_as.h"

#include "vfw/files/avi_repair.h"
#include "vfw/files/capture_file_open.h"
#include "vfw/files/file_copy.h"
#include "vfw/files/replacing_file.h"
#include "vfw/files/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace glimra::vfw {

namespace {

// Puts the bytes together lowest first, whatever the host's order: 10 27 00 00 in hex gives 10000.
// The last byte is widened first because shifting it as an int could reach the sign bit.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// A size beyond the file system's limit (EFBIG) is reported as missing space too.
CaptureError SpaceError(const std::string& path, std::uint64_t bytes, int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return {IDS_CAP_NODISKSPACE, "Not enough disk space to set aside " + std::to_string(bytes) +
                                         " bytes for \"" + path + "\": " + std::strerror(err)};
    return {IDS_CAP_SETFILESIZE, "Cannot set aside " + std::to_string(bytes) + " bytes for \"" +
                                     path + "\": " + std::strerror(err)};
}

// The bytes of `fd` that make up the AVI: its RIFF 'AVI ' part and any 'AVIX' parts after it;
// -1 when the file holds no complete AVI.
std::int64_t AviExtent(int fd, std::int64_t fileSize) {
    // Walks from one RIFF part to the next by their stored sizes. Bytes after the last part that
    // do not form another one, such as space still set aside, end the walk and are left out of the
    // extent.
    std::int64_t pos = 0;
    bool first = true;
    while (pos + 12 <= fileSize) {
        unsigned char head[12];
        if (::pread(fd, head, sizeof head, pos) != ssize_t(sizeof head)) break;
        const bool riff = std::memcmp(head, "RIFF", 4) == 0;
        const bool part = std::memcmp(head + 8, first ? "AVI " : "AVIX", 4) == 0;
        if (!riff || !part) break;
        std::int64_t size = Le32(head + 4);
        // The size does not count the 8 bytes of id and size, and an odd size is followed by a pad
        // byte: at pos 0 a size of 1001 ends at 8 + 1001 + 1 = 1010.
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

} // namespace

// A finished capture is copied byte for byte up to the end of its AVI parts; an unfinished one
// goes through WriteRepairedCopy instead. Both write into a ReplacingFile, so `to` changes only
// once Commit renames the copy.
bool SaveCaptureAs(const std::string& from, const std::string& to, CaptureError& error) {
    if (to.empty()) {
        error = {IDS_CAP_CANTOPEN, "No file name to save the captured data to"};
        return false;
    }
    // O_NONBLOCK so that a FIFO under this name does not hold up the open; the S_ISREG test below
    // then refuses it.
    UniqueFd src(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (src.get() < 0) {
        error = {IDS_CAP_CANTOPEN,
                 "Cannot open the capture file \"" + from + "\": " + std::strerror(errno)};
        return false;
    }
    // Zeroed, so that a failed fstat leaves a mode that is not a regular file and ends in the
    // refusal below.
    struct stat in {};
    ::fstat(src.get(), &in);
    // Killed before it was finished, or left so by an older version: a repaired copy.
    const bool finished = S_ISREG(in.st_mode) && CaptureFileFinished(src.get(), in.st_size);
    const std::int64_t extent = finished ? AviExtent(src.get(), in.st_size) : -1;
    // An unfinished regular file passes with extent at -1, which is not used on the repair path.
    if (!S_ISREG(in.st_mode) || (finished && extent < 0)) {
        error = {IDS_CAP_CANTOPEN,
                 "The capture file \"" + from + "\" holds no complete captured AVI data"};
        return false;
    }
    std::string why;
    // Passing `from` as the guarded file refuses a copy onto the capture itself, also through a
    // link.
    const auto out = ReplacingFile::Begin(to, from, why);
    if (!out) {
        error = {IDS_CAP_CANTOPEN, "Cannot write the copy \"" + to + "\" of the capture file: " + why};
        return false;
    }
    if (!finished) {
        int id = IDS_CAP_CANTOPEN;
        // An empty `why` means success. Otherwise `id` decides the wording below: IDS_CAP_CANTOPEN
        // blames the source, any other id the copy being written.
        why = WriteRepairedCopy(src.get(), in.st_size, out->Fd(), id);
        if (why.empty() && !out->Commit()) {
            id = IDS_CAP_WRITEERROR;
            why = std::string("saving it: ") + std::strerror(errno);
        }
        if (why.empty()) return true;
        error = {id, id == IDS_CAP_CANTOPEN
                         ? "The capture file \"" + from + "\" " + why
                         : "Cannot write the repaired copy \"" + to + "\" of \"" + from + "\": " + why};
        return false;
    }
    int err = 0;
    bool ok = CopyBytes(src.get(), out->Fd(), extent, err);
    if (ok && !out->Commit()) {
        // Commit reports through errno while CopyBytes uses `err`, so both end up in `err` for one
        // message.
        err = errno;
        ok = false;
    }
    if (!ok) error = WriteFailure(to, err);
    return ok;
}

// Works in two steps: the space is first reserved without changing the file's size or contents,
// and only then is the old capture dropped and the size set. The lock from OpenCaptureFile is held
// throughout.
bool PreallocateCaptureFile(const std::string& path, std::uint64_t bytes, CaptureError& error) {
    if (path.empty()) {
        error = {IDS_CAP_CANTOPEN, "No capture file is named"};
        return false;
    }
    bool created = false;
    UniqueFd fd = OpenCaptureFile(path, {.truncate = false, .errorId = IDS_CAP_CANTOPEN}, error,
                                  &created);
    if (fd.get() < 0) return false;
    // The error comes in as an argument, so closing and unlinking cannot disturb it. Only a file
    // created by this call is removed; an existing one stays.
    auto fail = [&](int err) {
        fd = UniqueFd(-1);
        if (created) ::unlink(path.c_str());
        error = SpaceError(path, bytes, err);
        return false;
    };
    // off_t is signed, so a larger value would turn negative in the casts below.
    if (bytes > std::uint64_t(INT64_MAX)) return fail(EFBIG);
    // The space is taken beside what the file holds before anything of it is given up: a
    // request the disk cannot hold leaves the file as it was.
    if (bytes > 0) {
        // FALLOC_FL_KEEP_SIZE reserves blocks past the end without moving it, and data already
        // there is not overwritten.
        const int err = ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0 ? 0 : errno;
        if (err == EOPNOTSUPP) {
            struct statvfs fs {};
            struct stat st {};
            // Without fallocate the space can only be estimated. The file's own blocks count as
            // available because the truncation frees them: 2048 blocks of 512 bytes add 1 MiB to
            // what the file system has free.
            if (::fstatvfs(fd.get(), &fs) == 0 && ::fstat(fd.get(), &st) == 0 &&
                bytes > std::uint64_t(st.st_blocks) * 512 + std::uint64_t(fs.f_bavail) * fs.f_frsize)
                return fail(ENOSPC);
        } else if (err != 0) {
            return fail(err);
        }
    }
    // Held: now the old capture goes, and the file is the space set aside, reading as zeros.
    if (::ftruncate(fd.get(), 0) != 0) return fail(errno);
    // From here a failure can no longer bring the old contents back. posix_fallocate returns its
    // error instead of setting errno, and a request of 0 bytes just leaves the file empty.
    int err = bytes ? ::posix_fallocate(fd.get(), 0, off_t(bytes)) : 0;
    // Where blocks cannot be reserved, the file only gets its length, so later writes may still
    // run out of space.
    if (err == EOPNOTSUPP || err == EINVAL)
        err = ::ftruncate(fd.get(), off_t(bytes)) == 0 ? 0 : errno;
    if (err != 0) return fail(err);
    if (::close(fd.Release()) != 0) {
        error = {IDS_CAP_SETFILESIZE,
                 "Cannot set aside space for \"" + path + "\": " + std::strerror(errno)};
        return false;
    }
    return true;
}

} // namespace glimra::vfw
