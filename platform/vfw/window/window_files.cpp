// The capture file's name, preallocation, the copy of captured data, and DIB files.
#include "vfw/window/capture_window.h"

#include "vfw/files/dib_file.h"
#include "vfw/files/file_names.h"
#include "vfw/window/records.h"

namespace glimra::vfw {

// Name, driver, frame and conversion are settled in this order before the file is written, so a
// failure in any of them leaves the disk untouched.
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
    // No pixels means that the conversion failed. This has to be caught before WriteDibFile, which
    // would otherwise get an image with nothing in it.
    if (image.pixels.empty()) {
        ReportError(IDS_CAP_ERRORDIBSAVE,
                    "The current frame cannot be converted for the DIB file " + described + ".");
        return FALSE;
    }
    DibError error;
    if (!WriteDibFile(MapFileName(*target), image, file_.Path(), error)) {
        // A file that could not be opened and one that failed during writing are told under
        // different ids, while the sender gets FALSE for both.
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
