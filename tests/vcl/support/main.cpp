#include "vcl/forms.h"

#include <gmock/gmock.h>

// The display is prepared on first use, so that listing the tests needs none.
int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Application->Reset();
    ProcessPendingMessages(); // deletes the widgets of the windows the tests destroyed
    return result;
}
