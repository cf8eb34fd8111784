// No QApplication here on purpose: the window layer must create one on first use.
#include "win/winapi.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ProcessPendingMessages(); // deletes the widgets of the windows the tests destroyed
    return result;
}
