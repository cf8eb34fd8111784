/*
 * Keeps the capture file's name as the sender gave it and maps it to a path each time one is
 * needed, so a new name takes effect at the next use. The message handlers check the sender's
 * pointer or size first, then do the work through the plain methods. Failures of the file work
 * reach the caller's reporter as an id and a text, and the handler then answers FALSE.
 */
#include "vfw/window/capture_file.h"

#include "vfw/engine/capture_engine.h"
#include "vfw/files/file_names.h"
#include "vfw/files/save_as.h"
#include "vfw/window/records.h"

#include <cstring>
#include <filesystem>

namespace glimra::vfw {

namespace {
// Longer names than a path can have are refused rather than read on without end.
constexpr std::size_t kLongestName = 4096;
} // namespace

std::optional<std::string> CaptureFile::ReadName(LPARAM name, int errorId, const char* what,
                                                 const Reporter& report) {
    // A null pointer is refused without a report; an empty or overlong name is reported.
    if (!name) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(name);
    // Looking one character past the limit tells a name of exactly 4096 characters, which is
    // taken, from a longer one, which gives 4097 and is refused.
    const std::size_t length = strnlen(text, kLongestName + 1);
    if (length == 0) {
        report(errorId, std::string("No file name was given for ") + what + ".");
        return std::nullopt;
    }
    if (length > kLongestName) {
        report(errorId, std::string("The file name given for ") + what + " is longer than " +
                            std::to_string(kLongestName) + " characters.");
        return std::nullopt;
    }
    return std::string(text, length);
}

std::string CaptureFile::Describe(const std::string& name) {
    const std::string mapped = MapFileName(name);
    return mapped == name ? "\"" + name + "\"" : "\"" + name + "\" (" + mapped + ")";
}

std::string CaptureFile::Path() const {
    return MapFileName(name_);
}

bool CaptureFile::Allocate(std::uint64_t bytes, bool create, const Reporter& report) {
    if (!create) {
        preallocated_ = bytes;
        return true;
    }
    const std::string path = Path();
    CaptureError error{};
    if (!PreallocateCaptureFile(path, bytes, error)) {
        report(error.id, error.text);
        return false;
    }
    // Recorded only once the file has been made, so a failed call leaves the earlier size and path
    // in force.
    preallocated_ = bytes;
    preallocatedPath_ = path;
    return true;
}

bool CaptureFile::SaveAs(const std::string& target, const Reporter& report) const {
    CaptureError error{};
    if (!SaveCaptureAs(Path(), MapFileName(target), error)) {
        report(error.id, error.text);
        return false;
    }
    return true;
}

bool CaptureFile::Exists() const {
    std::error_code ec;
    const std::string path = Path();
    // The file type is asked first, so a missing file or a directory answers false without its
    // size being read.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0;
}

LRESULT CaptureFile::TakeName(LPARAM name, const Reporter& report) {
    auto text = ReadName(name, IDS_CAP_CANTOPEN, "the capture file", report);
    if (!text) return FALSE;
    SetName(*text);
    return TRUE;
}

LRESULT CaptureFile::NameOut(WPARAM size, LPARAM buffer,
                             const std::optional<std::string>& reported) const {
    if (!buffer || size == 0) return FALSE;
    return CopyTextOut(reported ? *reported : name_, reinterpret_cast<char*>(buffer), size)
               ? TRUE
               : FALSE;
}

LRESULT CaptureFile::AllocateFor(LPARAM bytes, bool create, const Reporter& report) {
    // LPARAM is signed: the cast below would turn a negative count into a huge size.
    if (bytes < 0) return FALSE;
    return Allocate(static_cast<std::uint64_t>(bytes), create, report) ? TRUE : FALSE;
}

LRESULT CaptureFile::CopyTo(LPARAM name, bool nothingToCopy, const Reporter& report) const {
    auto target = ReadName(name, IDS_CAP_CANTOPEN, "the copy of the capture file", report);
    if (!target) return FALSE;
    // Comes after the name check, so a bad name is still refused when there is nothing to copy.
    if (nothingToCopy) return TRUE;
    return SaveAs(*target, report) ? TRUE : FALSE;
}

} // namespace glimra::vfw
