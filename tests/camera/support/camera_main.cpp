// The camera tests' program: the userspace camera is preloaded before anything else runs.
#include "win/winapi.h"

#include <fakecam/fakecam.h>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    fakecam::PreloadSelf(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ProcessPendingMessages(); // deletes the widgets of the windows the tests destroyed
    return result;
}
