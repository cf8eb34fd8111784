// The test program of the capture files' survival: capture windows in this process, and
// captures in helper processes that are killed.
#include "win/winapi.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ProcessPendingMessages();
    return result;
}
