// The capture file's name, preallocation, the copy of captured data, and DIB files.
#include "vfw/window/capture_window.h"

#include "vfw/files/dib_file.h"
#include "vfw/files/file_names.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/window/records.h"

#include <cstring>

namespace glimra::vfw {

namespace {
// Longer names than a path can have are refused rather than read on without end.
constexpr std::size_t kLongestName = 4096;

std::string Describe(const std::string& name) {
    const std::string mapped = MapFileName(name);
    return mapped == name ? "\"" + name + "\"" : "\"" + name + "\" (" + mapped + ")";
}
} // namespace

std::optional<std::string> CaptureWindow::ReadName(LPARAM name, int errorId, const char* what) {
    if (!name) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(name);
    const std::size_t length = strnlen(text, kLongestName + 1);
    if (length == 0) {
        ReportError(errorId, std::string("No file name was given for ") + what + ".");
        return std::nullopt;
    }
    if (length > kLongestName) {
        ReportError(errorId, std::string("The file name given for ") + what + " is longer than " +
                                 std::to_string(kLongestName) + " characters.");
        return std::nullopt;
    }
    return std::string(text, length);
}

LRESULT CaptureWindow::SetCaptureFile(LPARAM name) {
    if (Capturing() || singleFrame_) return FALSE;
    auto text = ReadName(name, IDS_CAP_CANTOPEN, "the capture file");
    if (!text) return FALSE;
    captureFile_ = *text;
    return TRUE;
}

LRESULT CaptureWindow::GetCaptureFile(WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return FALSE;
    std::string name = captureFile_;
    if (auto scripted = ScriptedFor(); scripted && scripted->reportedCaptureFile)
        name = *scripted->reportedCaptureFile;
    return CopyTextOut(name, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

LRESULT CaptureWindow::AllocateFile(LPARAM bytes) {
    if (Capturing() || bytes < 0) return FALSE;
    if (connection_ && connection_->scripted && !connection_->scripted->realFrames) {
        preallocated_ = static_cast<std::uint64_t>(bytes);
        return TRUE;
    }
    const std::string path = MapFileName(captureFile_);
    CaptureError error{};
    if (!PreallocateCaptureFile(path, static_cast<std::uint64_t>(bytes), error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    preallocated_ = static_cast<std::uint64_t>(bytes);
    preallocatedPath_ = path;
    return TRUE;
}

LRESULT CaptureWindow::SaveAs(LPARAM name) {
    if (Capturing()) return FALSE;
    auto target = ReadName(name, IDS_CAP_CANTOPEN, "the copy of the capture file");
    if (!target) return FALSE;
    if (connection_ && connection_->scripted && !connection_->scripted->realFrames) return TRUE;
    CaptureError error{};
    if (!SaveCaptureAs(MapFileName(captureFile_), MapFileName(*target), error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

LRESULT CaptureWindow::SaveDib(LPARAM name) {
    auto target = ReadName(name, IDS_CAP_CANTOPEN, "the DIB file");
    if (!target) return FALSE;
    if (!connection_) return FALSE;
    if (!HasFrames()) return TRUE; // a scripted driver without frames answers and writes nothing
    auto frame = CurrentFrame(IDS_CAP_ERRORDIBSAVE, "saved as a DIB file");
    if (!frame) return FALSE;
    const BgrImage image = converter_->ToBgr(*frame->frame);
    if (image.pixels.empty()) {
        ReportError(IDS_CAP_ERRORDIBSAVE,
                    "The current frame cannot be converted for the DIB file " + Describe(*target) +
                        ".");
        return FALSE;
    }
    DibError error;
    if (!WriteDibFile(MapFileName(*target), image, error)) {
        if (error.opening)
            ReportError(IDS_CAP_CANTOPEN, "Cannot create the DIB file " + Describe(*target) + ": " +
                                              error.reason + ".");
        else
            ReportError(IDS_CAP_ERRORDIBSAVE, "Writing the DIB file " + Describe(*target) +
                                                  " failed: " + error.reason + ".");
        return FALSE;
    }
    return TRUE;
}

} // namespace glimra::vfw
