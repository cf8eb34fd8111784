#include "fakecam/fakecam.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    fakecam::PreloadSelf(argc, argv);
    av_log_set_level(AV_LOG_FATAL); // damaged frames are decoded on purpose
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
