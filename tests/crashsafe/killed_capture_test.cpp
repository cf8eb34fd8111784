// A capture killed at any moment leaves a file that readers trusting its header read whole,
// within a second; save-as repairs it; SIGTERM finishes it; another process's capture holds it.
#include "crashsafe/support/helper_process.h"
#include "crashsafe/support/riff_walk.h"

#include "vfw/files/avi_layout.h"
#include "vfw/vfw.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace glimra::crashsafe {
namespace {

constexpr int kFps = 15; // the helper's capture rate: a second is this many slots

class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glimra-crash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct KillCase {
    const char* name;
    const char* codec;
    bool yield;
};

const KillCase kKillCases[] = {
    {"UncompressedInItsMessage", "rawvideo", false},
    {"UncompressedOnTheWorker", "rawvideo", true},
    {"MotionJpegInItsMessage", "mjpeg", false},
    {"MotionJpegOnTheWorker", "mjpeg", true},
};

// The header of what was read back counts the frames in it to within a second, never more,
// and every frame in it decodes.
void ExpectReadableWithin1s(const ReadBack& r, std::int64_t seen) {
    ASSERT_TRUE(r.opened) << r.error;
    EXPECT_GE(r.headerFrames, seen);
    EXPECT_LE(r.headerFrames, r.slots);
    EXPECT_LE(r.slots - r.headerFrames, kFps) << "header " << r.headerFrames << ", file " << r.slots;
    EXPECT_NEAR(r.headerSeconds, double(r.slots) / kFps, 1.0);
    EXPECT_EQ(r.undecodable, 0);
    EXPECT_GT(r.pictures, 0);
}

// A window of this process saves the copy, as WM_CAP_FILE_SAVEAS does for a program.
struct SaveAsResult {
    LRESULT result;
    std::vector<std::pair<int, std::string>> errors;
};
std::vector<std::pair<int, std::string>>* errorsSeen = nullptr;
LRESULT RecordError(HWND, int id, const char* text) {
    if (errorsSeen && id) errorsSeen->push_back({id, text ? text : ""});
    return 0;
}
HWND NewCaptureWindow(HWND& top) {
    top = CreateWindowExA(0, "test", WS_VISIBLE, 0, 0, 320, 240, 0,
                          [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    const HWND cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, top, 0);
    SendMessageA(cap, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&RecordError));
    return cap;
}
SaveAsResult SaveAs(const std::string& from, const std::string& to) {
    SaveAsResult out{};
    errorsSeen = &out.errors;
    HWND top = 0;
    const HWND cap = NewCaptureWindow(top);
    SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(from.c_str()));
    out.result = SendMessageA(cap, WM_CAP_FILE_SAVEAS, 0, reinterpret_cast<LPARAM>(to.c_str()));
    DestroyWindow(top);
    ProcessPendingMessages();
    errorsSeen = nullptr;
    return out;
}

class KilledCapture : public ::testing::TestWithParam<KillCase> {};

// Killed after K frames for K picked at random (the seed is printed): the header counts them.
TEST_P(KilledCapture, LeavesAHeaderWithinASecondOfItsFrames) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 pick(seed);
    std::uniform_int_distribution<int> frames(2, 40);
    for (int round = 0; round < 3; ++round) {
        Scratch dir;
        const std::string file = dir.File("killed.avi");
        const int k = frames(pick);
        SCOPED_TRACE("killed at " + std::to_string(k) + " frames");
        HelperCapture helper(file, GetParam().codec, GetParam().yield);
        ASSERT_TRUE(helper.WaitForHeaderFrames(k)) << helper.Output();
        helper.Signal(SIGKILL);
        ExpectReadableWithin1s(ReadCaptureFile(file), k);

        // Save-as writes a finished copy: an index and the exact count of what is there.
        const SaveAsResult saved = SaveAs(file, dir.File("copy.avi"));
        ASSERT_TRUE(saved.result) << (saved.errors.empty() ? "" : saved.errors[0].second);
        const ReadBack copy = ReadCaptureFile(dir.File("copy.avi"));
        ASSERT_TRUE(copy.opened) << copy.error;
        EXPECT_TRUE(copy.hasIndex);
        EXPECT_EQ(copy.headerFrames, copy.slots);
        EXPECT_GE(copy.slots, k);
        EXPECT_EQ(copy.undecodable, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledCapture, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return info.param.name; });

// What a capture of an older version left when it was killed: every frame, but the sizes and
// counts as the muxer first wrote them, and no index.
void AgeIntoAnOlderVersionsFile(const std::string& file) {
    std::vector<std::uint8_t> head(64 * 1024);
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    const auto layout = vfw::ReadAviLayout(head.data(), std::size_t(n));
    ASSERT_TRUE(layout);
    const std::uint32_t moviSize = vfw::Le32(head.data() + layout->moviListAt + 4);
    ASSERT_EQ(::ftruncate(fd, layout->MoviTagAt() + moviSize), 0); // no idx1
    ASSERT_TRUE(vfw::PutLe32(fd, 4, 0));
    ASSERT_TRUE(vfw::PutLe32(fd, layout->moviListAt + 4, 0));
    ASSERT_TRUE(vfw::PutLe32(fd, layout->avihFramesAt, 0));
    for (const auto& s : layout->streams) ASSERT_TRUE(vfw::PutLe32(fd, s.lengthAt, 1u << 30));
    ::close(fd);
}

struct RepairCase {
    const char* name;
    const char* codec;
    bool yield;
    bool older; // finished, then made what an older version left
};

const RepairCase kRepairCases[] = {
    {"KilledMotionJpegOnTheWorker", "mjpeg", true, false},
    {"KilledUncompressed", "rawvideo", false, false},
    {"LeftByAnOlderVersion", "rawvideo", true, true},
};

class UnfinishedFile : public ::testing::TestWithParam<RepairCase> {};

TEST_P(UnfinishedFile, IsRepairedBySaveAs) {
    const RepairCase c = GetParam();
    Scratch dir;
    const std::string file = dir.File("unfinished.avi");
    std::int64_t finishedSlots = -1;
    {
        HelperCapture helper(file, c.codec, c.yield);
        ASSERT_TRUE(helper.WaitForHeaderFrames(20)) << helper.Output();
        helper.Signal(c.older ? SIGTERM : SIGKILL);
    }
    if (c.older) {
        finishedSlots = ReadCaptureFile(file).slots;
        AgeIntoAnOlderVersionsFile(file);
        EXPECT_FALSE(ReadCaptureFile(file).hasIndex);
    }
    const ReadBack before = ReadCaptureFile(file);
    const SaveAsResult saved = SaveAs(file, dir.File("repaired.avi"));
    ASSERT_TRUE(saved.result) << (saved.errors.empty() ? "" : saved.errors[0].second);
    EXPECT_TRUE(saved.errors.empty());
    const ReadBack copy = ReadCaptureFile(dir.File("repaired.avi"));
    ASSERT_TRUE(copy.opened) << copy.error;
    EXPECT_TRUE(copy.hasIndex);
    EXPECT_EQ(copy.headerFrames, copy.slots);
    EXPECT_NEAR(copy.headerSeconds, double(copy.slots) / kFps, 0.2);
    EXPECT_EQ(copy.undecodable, 0);
    // Every whole frame of the original is in the copy: none more, none less.
    EXPECT_EQ(copy.pictures, before.pictures);
    EXPECT_GE(copy.slots, 20);
    if (finishedSlots >= 0) {
        EXPECT_EQ(copy.slots, finishedSlots);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UnfinishedFile, ::testing::ValuesIn(kRepairCases),
                         [](const auto& info) { return info.param.name; });

// Cut right after an odd-sized frame whose pad byte was never written, with the sizes never
// set: the repaired copy is valid RIFF by the letter, the odd frame and its pad byte in it.
TEST(UnfinishedFile, CutAfterAnOddFrameIsRepairedIntoValidRiff) {
    Scratch dir;
    const std::string file = dir.File("odd.avi");
    {
        HelperCapture helper(file, "mjpeg", true);
        ASSERT_TRUE(helper.WaitForHeaderFrames(20)) << helper.Output();
        ASSERT_TRUE(WIFEXITED(helper.Signal(SIGTERM)));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto layout = vfw::ReadAviLayout(bytes.data(), bytes.size());
    ASSERT_TRUE(layout);
    std::int64_t cut = -1, frames = 0;
    for (std::int64_t at = layout->MoviDataAt(); at + 8 <= std::int64_t(bytes.size());) {
        const std::uint32_t size = vfw::Le32(&bytes[std::size_t(at)] + 4);
        if (bytes[std::size_t(at) + 2] != 'd') break;
        ++frames;
        if (size % 2 == 1 && frames >= 5) {
            cut = at + 8 + size;
            break;
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_GT(cut, 0) << "no odd-sized frame among the first ones";
    bytes.resize(std::size_t(cut));
    for (std::int64_t sizeAt : {std::int64_t(4), layout->moviListAt + 4})
        std::memset(&bytes[std::size_t(sizeAt)], 0, 4);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const SaveAsResult saved = SaveAs(file, dir.File("repaired.avi"));
    ASSERT_TRUE(saved.result) << (saved.errors.empty() ? "" : saved.errors[0].second);
    const RiffWalk walk = WalkAviFile(dir.File("repaired.avi"));
    EXPECT_EQ(walk.problem, "");
    EXPECT_EQ(walk.indexedVideo, frames);
    const ReadBack copy = ReadCaptureFile(dir.File("repaired.avi"));
    EXPECT_TRUE(copy.hasIndex);
    EXPECT_EQ(copy.pictures, frames);
    EXPECT_EQ(copy.undecodable, 0);
}

// A capture in another process holds its file: a second one is refused with the reason, and the
// first, ended by SIGTERM, finishes its file with every frame. A copy or a picture onto it is
// refused as well.
TEST(CaptureFileLock, ACaptureInAnotherProcessHoldsTheFileUntilSigtermFinishesIt) {
    Scratch dir;
    const std::string file = dir.File("held.avi");
    HelperCapture helper(file, "rawvideo", true);
    ASSERT_TRUE(helper.WaitForHeaderFrames(5)) << helper.Output();

    std::vector<std::pair<int, std::string>> errors;
    errorsSeen = &errors;
    HWND top = 0;
    const HWND cap = NewCaptureWindow(top);
    ASSERT_TRUE(SendMessageA(cap, WM_CAP_DRIVER_CONNECT, 0, 0));
    CAPTUREPARMS setup{};
    SendMessageA(cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    setup.fYield = FALSE;
    setup.fLimitEnabled = TRUE;
    setup.wTimeLimit = 1;
    SendMessageA(cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(file.c_str()));
    EXPECT_FALSE(SendMessageA(cap, WM_CAP_SEQUENCE, 0, 0));
    DestroyWindow(top);
    ProcessPendingMessages();
    errorsSeen = nullptr;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_NE(errors[0].second.find(file), std::string::npos) << errors[0].second;
    EXPECT_NE(errors[0].second.find("another capture holds"), std::string::npos) << errors[0].second;

    errors.clear();
    errorsSeen = &errors;
    const HWND copier = NewCaptureWindow(top);
    ASSERT_TRUE(SendMessageA(copier, WM_CAP_DRIVER_CONNECT, 0, 0));
    SendMessageA(copier, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
    const std::string own = dir.File("own.avi");
    SendMessageA(copier, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(own.c_str()));
    ASSERT_TRUE(SendMessageA(copier, WM_CAP_SEQUENCE, 0, 0)); // a capture of its own to copy
    for (UINT message : {UINT(WM_CAP_FILE_SAVEAS), UINT(WM_CAP_FILE_SAVEDIB)})
        EXPECT_FALSE(SendMessageA(copier, message, 0, reinterpret_cast<LPARAM>(file.c_str())));
    DestroyWindow(top);
    ProcessPendingMessages();
    errorsSeen = nullptr;
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& [id, text] : errors) {
        EXPECT_EQ(id, IDS_CAP_CANTOPEN);
        EXPECT_NE(text.find(file), std::string::npos) << text;
    }

    const int status = helper.Signal(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << helper.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << helper.Output();
    const ReadBack r = ReadCaptureFile(file);
    ASSERT_TRUE(r.opened) << r.error;
    EXPECT_TRUE(r.hasIndex);
    EXPECT_EQ(r.headerFrames, r.slots);
    EXPECT_GE(r.slots, 5);
    EXPECT_EQ(r.undecodable, 0);
}

} // namespace
} // namespace glimra::crashsafe
