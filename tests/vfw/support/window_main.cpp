// The test program of platform/vfw (the capture window's and the capture engine's tests).
#include "win/winapi.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ProcessPendingMessages(); // deletes the widgets of the windows the tests destroyed
    return result;
}
