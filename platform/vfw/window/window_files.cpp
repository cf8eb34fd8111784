// The capture file's name, preallocation, the copy of captured data, and DIB files.
#include "vfw/window/capture_window.h"

#include "vfw/files/dib_file.h"
#include "vfw/files/file_names.h"
#include "vfw/window/records.h"

namespace glimra::vfw {

LRESULT CaptureWindow::SetCaptureFile(LPARAM name) {
    if (Capturing() || capture_.SingleFrameOpen()) return FALSE;
    auto text = CaptureFile::ReadName(name, IDS_CAP_CANTOPEN, "the capture file", Reporter());
    if (!text) return FALSE;
    file_.SetName(*text);
    return TRUE;
}

LRESULT CaptureWindow::GetCaptureFile(WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return FALSE;
    std::string name = file_.Name();
    if (const auto driver = connection_.Answering())
        if (auto reported = driver->ReportedCaptureFile()) name = *reported;
    return CopyTextOut(name, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

LRESULT CaptureWindow::AllocateFile(LPARAM bytes) {
    if (Capturing() || bytes < 0) return FALSE;
    // A driver without frames in memory writes no file to set space aside in.
    const bool create = !connection_.Connected() || connection_.Feed();
    return file_.Allocate(static_cast<std::uint64_t>(bytes), create, Reporter()) ? TRUE : FALSE;
}

LRESULT CaptureWindow::SaveAs(LPARAM name) {
    if (Capturing()) return FALSE;
    auto target =
        CaptureFile::ReadName(name, IDS_CAP_CANTOPEN, "the copy of the capture file", Reporter());
    if (!target) return FALSE;
    if (connection_.Connected() && !connection_.Feed()) return TRUE;
    return file_.SaveAs(*target, Reporter()) ? TRUE : FALSE;
}

LRESULT CaptureWindow::SaveDib(LPARAM name) {
    auto target = CaptureFile::ReadName(name, IDS_CAP_CANTOPEN, "the DIB file", Reporter());
    if (!target) return FALSE;
    if (!connection_.Connected()) return FALSE;
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE; // a driver without frames in memory answers and writes nothing
    auto frame = frames_.Current(*feed, {IDS_CAP_ERRORDIBSAVE, "saved as a DIB file"}, Reporter());
    if (!frame) return FALSE;
    const BgrImage image = frames_.Converter().ToBgr(*frame->frame);
    const std::string described = CaptureFile::Describe(*target);
    if (image.pixels.empty()) {
        ReportError(IDS_CAP_ERRORDIBSAVE,
                    "The current frame cannot be converted for the DIB file " + described + ".");
        return FALSE;
    }
    DibError error;
    if (!WriteDibFile(MapFileName(*target), image, file_.Path(), error)) {
        if (error.opening)
            ReportError(IDS_CAP_CANTOPEN,
                        "Cannot create the DIB file " + described + ": " + error.reason + ".");
        else
            ReportError(IDS_CAP_ERRORDIBSAVE,
                        "Writing the DIB file " + described + " failed: " + error.reason + ".");
        return FALSE;
    }
    return TRUE;
}

} // namespace glimra::vfw
