// The crash-state explorer: a real capture's writes and syncs are logged, and the file is
// rebuilt as a power cut could leave it at each sync and between them, with any of the writes
// not yet synced lost. In each, the header counts no frame that is not whole on the disk, and
// save-as repairs the file into a valid AVI with every whole frame.
#include "crashsafe/support/crash_states.h"
#include "crashsafe/support/helper_process.h"
#include "crashsafe/support/riff_walk.h"

#include "vfw/engine/capture_engine.h"
#include "vfw/files/avi_layout.h"
#include "vfw/files/save_as.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

extern "C" {
#include <libavutil/log.h>
}

namespace glimra::crashsafe {
namespace {

// One chunk of the movi list. `at` is the offset of its 8-byte header, and `size` is the payload
// length without that header or the pad byte.
struct Chunk {
    std::int64_t at, size;
    bool video;
};

// The chunks of the movi list of the file as it was written, up to where it ends.
std::vector<Chunk> ChunksOf(const std::vector<std::uint8_t>& file, const vfw::AviLayout& layout) {
    std::vector<Chunk> chunks;
    // A chunk needs its 8 header bytes inside the file before its id and size can be read.
    for (std::int64_t at = layout.MoviDataAt(); at + 8 <= std::int64_t(file.size());) {
        const std::uint8_t* id = &file[std::size_t(at)];
        const std::int64_t size = vfw::Le32(id + 4);
        // The walk ends at the index, at a nested list, or at a chunk whose payload runs past the
        // end of the file, so each chunk returned lies wholly inside `file`.
        if (std::memcmp(id, "idx1", 4) == 0 || std::memcmp(id, "LIST", 4) == 0 ||
            at + 8 + size > std::int64_t(file.size()))
            break;
        // The third character of the id tells the stream type: "00db" and "00dc" are both video,
        // "01wb" is audio.
        chunks.push_back({at, size, id[2] == 'd'});
        // RIFF pads odd payloads to an even length: a chunk of size 5 at 100 puts the next one at
        // 114.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Compares header and payload, not the pad byte. The length test comes first because `state` may
// be shorter than `written`; `written` must contain the chunk, as it does for those from ChunksOf.
bool Whole(const Chunk& c, const std::vector<std::uint8_t>& state,
           const std::vector<std::uint8_t>& written) {
    const auto end = std::size_t(c.at + 8 + c.size);
    return end <= state.size() &&
           std::memcmp(state.data() + c.at, written.data() + c.at, end - std::size_t(c.at)) == 0;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Replays the log into crash states and judges each against the file as it would be with no write
// lost. Every check overwrites the same two files in `dir_`, so checks can't run side by side.
class Explorer {
  public:
    Explorer(std::string dir, std::vector<LoggedChange> log)
        : dir_(std::move(dir)), log_(std::move(log)) {}

    // Empty, or what is wrong with the crash state before change `at`.
    std::string Check(std::size_t at, const std::function<bool(std::int64_t)>& keep) {
        ++checked_;
        const auto state = CrashState(log_, at, keep);
        // The same moment with every write kept: the reference for where the chunks lie and what
        // they hold.
        const auto written = CrashState(log_, at, [](std::int64_t) { return true; });
        const auto layout = vfw::ReadAviLayout(state.data(), state.size());
        const auto writtenLayout = vfw::ReadAviLayout(written.data(), written.size());
        const std::string where = "the state before change " + std::to_string(at) + ": ";
        if (!layout) return {}; // no header on the disk: it claims nothing
        if (!writtenLayout) return where + "a header that was never written";
        const std::int64_t claimed = vfw::Le32(state.data() + layout->avihFramesAt);
        const std::vector<Chunk> chunks = ChunksOf(written, *writtenLayout);
        // `video` is the index of the next frame, `claimedPictures` counts the claimed frames that
        // have data, and `leadingWhole` counts the frames before the first damaged chunk.
        std::int64_t video = 0, claimedPictures = 0, leadingWhole = 0;
        bool damaged = false;
        for (const Chunk& c : chunks) {
            const bool whole = Whole(c, state, written);
            // An audio chunk counts as damage too: with frame, broken audio, frame, `leadingWhole`
            // stays 1 although both frames are whole.
            damaged = damaged || !whole;
            if (!c.video) continue;
            if (video < claimed) {
                if (!whole)
                    return where + "the header counts " + std::to_string(claimed) +
                           " frames, and frame " + std::to_string(video) + " is not whole";
                // A frame of size 0 counts as a frame in the header but holds no picture to
                // decode, so it is left out of what FFmpeg must return.
                if (c.size > 0) ++claimedPictures;
            }
            ++video;
            if (!damaged) ++leadingWhole;
        }
        // The loop only tests frames that exist, so a header counting 12 frames where 10 were
        // written is caught here.
        if (video < claimed)
            return where + "the header counts " + std::to_string(claimed) + " frames of " +
                   std::to_string(video) + " written";

        const std::string statePath = dir_ + "/state.avi", copyPath = dir_ + "/repaired.avi";
        WriteFile(statePath, state);
        const ReadBack read = ReadCaptureFile(statePath);
        // With a count of 0 the damaged file need not open at all; only the repaired copy is then
        // held to account.
        if (claimed > 0 && (!read.opened || read.pictures < claimedPictures))
            return where + "FFmpeg reads " + std::to_string(read.pictures) + " of the " +
                   std::to_string(claimedPictures) + " pictures the header counts " + read.error;

        // Clears the copy of the previous check, so that the walk below can't read an old result.
        std::filesystem::remove(copyPath);
        vfw::CaptureError error{};
        if (!vfw::SaveCaptureAs(statePath, copyPath, error))
            return where + "save-as fails: " + error.text;
        const RiffWalk walk = WalkAviFile(copyPath);
        if (!walk.problem.empty()) return where + "the repaired copy is no valid AVI: " + walk.problem;
        // Damaged audio can leave `leadingWhole` below the header's count: with 10 claimed and
        // audio broken after frame 6, the copy must still index 10.
        if (walk.indexedVideo < std::max(claimed, leadingWhole))
            return where + "the repaired copy holds " + std::to_string(walk.indexedVideo) +
                   " frames of " + std::to_string(std::max(claimed, leadingWhole)) + " whole";
        return {};
    }
    int Checked() const { return checked_; }

  private:
    std::string dir_;
    std::vector<LoggedChange> log_;
    int checked_ = 0;
};

struct ExploreCase {
    const char* name;
    const char* codec;
};

class CrashStates : public ::testing::TestWithParam<ExploreCase> {};

TEST_P(CrashStates, TheHeaderCountsOnlyFramesOnTheDiskAndRepairKeepsEveryWholeOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the write log cannot be preloaded ahead of a sanitizer's runtime";
#endif
    const ExploreCase c = GetParam();
    std::string pattern = (std::filesystem::temp_directory_path() / "glimra-states-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::string dir = pattern, file = dir + "/capture.avi", logPath = dir + "/writes.log";
    WriteFile(file, {}); // known by its inode from the start
    ::setenv("LD_PRELOAD", GLIMRA_WRITE_LOG_LIBRARY, 1);
    ::setenv("GLIMRA_WRITE_LOG", logPath.c_str(), 1);
    ::setenv("GLIMRA_WRITE_LOG_FILE", file.c_str(), 1);
    {
        // The environment is set before the helper starts and LD_PRELOAD cleared right after, so
        // later child processes don't load the logger.
        HelperCapture helper(file, c.codec, true);
        ::unsetenv("LD_PRELOAD");
        ASSERT_TRUE(helper.WaitForHeaderFrames(25)) << helper.Output();
        const int status = helper.Signal(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << helper.Output();
    }
    const std::vector<LoggedChange> log = ReadWriteLog(logPath);
    ASSERT_FALSE(log.empty());
    // Positions in `log`, not times; they serve below as the `at` of a check.
    std::vector<std::size_t> syncs;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].record.op == LoggedOp::Sync) syncs.push_back(i);
    ASSERT_GE(syncs.size(), 3u) << "a capture of two seconds syncs its data at every beat";

    av_log_set_level(AV_LOG_QUIET); // damaged states are expected to make the demuxer talk
    Explorer explorer(dir, log);
    std::vector<std::string> failures; // the first few of them
    int failed = 0;
    // Counts every failure but keeps the text of the first five only.
    auto check = [&](std::size_t at, const std::function<bool(std::int64_t)>& keep) {
        if (auto failure = explorer.Check(at, keep); !failure.empty() && ++failed <= 5)
            failures.push_back(failure);
    };
    // A fixed seed repeats the same draws for the same log.
    std::mt19937 random(21);
    // The returned function ignores which write it is asked about and draws afresh on each call,
    // keeping a write with probability `p`.
    auto anyOf = [&](double p) {
        return [&random, p](std::int64_t) { return std::bernoulli_distribution(p)(random); };
    };
    // At each sync and just before the next: with nothing, all, or any of the unsynced writes.
    for (std::size_t k = 0; k < syncs.size(); ++k) {
        // After the last sync the end of the log stands in for the next one. With syncs at 4 and 9
        // in a log of 12, the moments are 5, 9, 10 and 12; `at` is one past the sync so that the
        // sync itself has happened.
        const std::size_t next = k + 1 < syncs.size() ? syncs[k + 1] : log.size();
        for (std::size_t at : {syncs[k] + 1, next}) {
            check(at, [](std::int64_t) { return false; });
            check(at, [](std::int64_t) { return true; });
            check(at, anyOf(0.5));
        }
    }
    // And a bounded sample of moments between them.
    std::uniform_int_distribution<std::size_t> moment(1, log.size());
    // Alternates between states that keep most of the unsynced writes and states that lose most.
    for (int i = 0; i < 200; ++i)
        check(moment(random), anyOf(i % 2 ? 0.2 : 0.8));
    // Six checks per sync plus the 200 samples: 3 syncs give 218.
    std::printf("%s: %d crash states checked over %zu syncs and %zu changes, %d failures\n", c.name,
                explorer.Checked(), syncs.size(), log.size(), failed);
    RecordProperty("crash_states", explorer.Checked());
    // Non-fatal failures, so that each is reported and the folder is still removed.
    for (const std::string& f : failures) ADD_FAILURE() << f;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Captures, CrashStates,
                         ::testing::Values(ExploreCase{"Uncompressed", "rawvideo"},
                                           ExploreCase{"MotionJpeg", "mjpeg"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glimra::crashsafe
