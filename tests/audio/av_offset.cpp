// Prints the offsets of a flash-and-click capture file: `av-offset FILE`, one line per flash
// ("flash_s=… offset_ms=…", positive: the sound after the picture), then the counts and the
// file's lengths. Exit status 1 when the file cannot be read or holds no pair.
#include "audio/support/av_marks.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using namespace glimra::audio_testing;
    const AvMarks marks = ReadAvMarks(argv[1]);
    if (!marks.error.empty()) {
        std::fprintf(stderr, "av-offset: %s\n", marks.error.c_str());
        return 1;
    }
    const auto offsets = OffsetsMs(marks);
    for (double flash : marks.flashes) {
        std::printf("flash_s=%.6f", flash);
        if (const auto offset = ClickOffsetMs(marks, flash)) std::printf(" offset_ms=%.3f", *offset);
        std::printf("\n");
    }
    std::printf("flashes=%zu clicks=%zu pairs=%zu video_s=%.6f audio_s=%.6f rate=%d/%d\n",
                marks.flashes.size(), marks.clicks.size(), offsets.size(), marks.videoSeconds,
                marks.audioSeconds, marks.videoRateNum, marks.videoRateDen);
    return offsets.empty() ? 1 : 0;
}
