// DOS-style names land under the drive's root; POSIX names stay as they are.
#include "vfw/files/file_names.h"

#include <gtest/gtest.h>

#include <cstdlib>

using glimra::vfw::MapFileName;

namespace {

// Checks how MapFileName places names with a drive letter under the root given by variables such
// as GLIMRA_DRIVE_C, and passes other names through unchanged.
TEST(FileNames, DriveLettersMapOntoTheirRoots) {
    setenv("GLIMRA_DRIVE_C", "/srv/c", 1);
    setenv("GLIMRA_DRIVE_D", "/mnt/d/", 1);
    struct Case {
        const char* name;
        const char* mapped;
    };
    // The D root ends in a slash and the C root does not, yet both join with exactly one.
    for (Case c :
         {Case{"C:\\Capture.avi", "/srv/c/Capture.avi"}, Case{"c:\\dir\\x.dib", "/srv/c/dir/x.dib"},
          Case{"D:\\Films\\A B.avi", "/mnt/d/Films/A B.avi"}, Case{"c:x.avi", "/srv/c/x.avi"},
          Case{"/tmp/plain.avi", "/tmp/plain.avi"}, Case{"relative/name.avi", "relative/name.avi"},
          Case{"", ""}})
        EXPECT_EQ(MapFileName(c.name), c.mapped) << c.name;
    unsetenv("GLIMRA_DRIVE_D");
    unsetenv("GLIMRA_DRIVE_C");
}

TEST(FileNames, DriveCDefaultsToHome) {
    // A value inherited from the environment would win over the HOME default.
    unsetenv("GLIMRA_DRIVE_C");
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(MapFileName("C:\\CAPTURE.AVI"), home + "/CAPTURE.AVI");
}

} // namespace
