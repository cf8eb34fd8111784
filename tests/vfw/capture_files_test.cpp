// Capture files: refused paths, single frames, save-as copies, preallocation, the codec list.
#include "vfw/engine/capture_engine.h"
#include "vfw/files/avi_layout.h"
#include "vfw/files/save_as.h"
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/capture_test_feed.h"
#include "vfw/support/capture_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace glimra::vfw::testing {
namespace {

// An empty file counts as existing here, because only a negative size is read as absent.
bool Exists(const std::string& path) {
    return FileSize(path) >= 0;
}

// Runs one capture from start to finish and fails the test on any error it collected. The ASSERT
// macros return from this helper alone, so after a failure here the calling test still goes on to
// its own checks.
void Capture(VideoFeed& feed, const CaptureRequest& request, CaptureCounters& counters) {
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    ASSERT_TRUE(session) << error.text;
    session->RunHere([] { return true; });
    auto errors = session->TakeErrors();
    ASSERT_TRUE(errors.empty()) << errors[0].text;
}

// One path that cannot be created. It is built by a function, not stored as text, because each
// test makes its own scratch directory and the path is known only then.
struct RefusedPath {
    const char* name;
    std::string (*path)(const ScratchDir&);
    const char* reason; // strerror text expected in the message
};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
const RefusedPath kRefusedPaths[] = {
    {"MissingDirectory", [](const ScratchDir& d) { return d.File("no/such/dir/c.avi"); },
     "No such file or directory"},
    {"ParentIsAFile",
     [](const ScratchDir& d) {
         // The temporary stream closes at the end of this statement, so "plain" is already a
         // regular file when the returned path uses it as a directory.
         std::ofstream(d.File("plain")) << "x";
         return d.File("plain/c.avi");
     },
     "Not a directory"},
    {"PathIsADirectory", [](const ScratchDir& d) { return d.Path(); }, "Is a directory"},
};

class RefusedCaptureFile : public ::testing::TestWithParam<RefusedPath> {};

// A capture file that cannot be created is reported with its path and the system's reason,
// and no capture starts.
TEST_P(RefusedCaptureFile, IsReportedAndStartsNothing) {
    ScratchDir dir;
    const std::string path = GetParam().path(dir);
    CaptureTestFeed feed({});
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, SequenceRequest(path, 15, 1), counters, error);
    EXPECT_FALSE(session);
    EXPECT_EQ(error.id, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_NE(error.text.find(path), std::string::npos) << error.text;
    EXPECT_NE(error.text.find(GetParam().reason), std::string::npos) << error.text;
    EXPECT_FALSE(counters.capturing);

    // The single-frame opener is a separate way to create a capture file, so the same bad path is
    // put through it too.
    auto single = OpenSingleFrameFile(path, feed.Format(), {}, error);
    EXPECT_FALSE(single);
    EXPECT_EQ(error.id, IDS_CAP_FILE_OPEN_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedCaptureFile, ::testing::ValuesIn(kRefusedPaths),
                         [](const auto& info) { return info.param.name; });

TEST(CaptureFileErrors, UnwritableDirectoryIsReported) {
    ScratchDir dir;
    std::string path = dir.File("c.avi");
    if (geteuid() == 0) {
        // Permissions do not bind the superuser; sysfs takes no new files from anyone.
        if (!Exists("/sys/kernel")) GTEST_SKIP() << "no sysfs";
        path = "/sys/kernel/glimra-capture.avi";
    } else {
        // Mode 0555 takes away writing but keeps search permission, so the path can still be
        // looked up and only creating the file in it fails. The final Exists check depends on that
        // too.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    }
    CaptureTestFeed feed({});
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, SequenceRequest(path, 15, 1), counters, error);
    EXPECT_FALSE(session);
    EXPECT_EQ(error.id, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_NE(error.text.find(path), std::string::npos) << error.text;
    EXPECT_NE(error.text.find("Permission denied"), std::string::npos) << error.text;
    EXPECT_FALSE(Exists(path));
}

// What is no regular file is refused at once with what it is, never waited on (a FIFO without
// a reader would hold an open for writing forever) and never written to.
struct NonRegular {
    // One thing that is not a regular file. `make` creates it and returns its path; if it needs a
    // descriptor held open during the test, it stores that in `keep`, which the test closes.
    const char* name;
    std::string (*make)(const ScratchDir&, int& keep);
    const char* kind;
};

const NonRegular kNonRegular[] = {
    {"FifoWithoutReader",
     [](const ScratchDir& d, int&) {
         ::mkfifo(d.File("fifo").c_str(), 0644);
         return d.File("fifo");
     },
     "a FIFO"},
    {"FifoWithAReader",
     [](const ScratchDir& d, int& keep) {
         ::mkfifo(d.File("fifo").c_str(), 0644);
         // With O_NONBLOCK a read-only open of a FIFO returns at once though nobody writes. Once
         // this reader exists, an open for writing would succeed, so this row shows that the
         // refusal does not depend on the open failing.
         keep = ::open(d.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
         return d.File("fifo");
     },
     "a FIFO"},
    {"Socket",
     [](const ScratchDir& d, int& keep) {
         // Binding creates the socket's entry in the file system. The descriptor goes to `keep`,
         // so the socket stays open while the refusals are tested.
         keep = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // sun_path is a short fixed array, so the copy is bounded by its size and ends in a null.
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", d.File("sock").c_str());
         ::bind(keep, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         return d.File("sock");
     },
     "a socket"},
    {"Device", [](const ScratchDir&, int&) { return std::string("/dev/full"); }, "a device"},
};

class NonRegularCaptureFile : public ::testing::TestWithParam<NonRegular> {};

// Puts the same path through a sequence capture, a single-frame file and preallocation, since each
// of them could open it for writing. An open that waited for a FIFO's reader would hang the test
// here and not fail a check.
TEST_P(NonRegularCaptureFile, IsRefusedWithoutWaiting) {
    ScratchDir dir;
    int keep = -1;
    const std::string path = GetParam().make(dir, keep);
    CaptureTestFeed feed({});
    CaptureCounters counters;
    CaptureError error{};
    EXPECT_FALSE(StartCapture(feed, SequenceRequest(path, 15, 1), counters, error));
    EXPECT_EQ(error.id, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_NE(error.text.find(path), std::string::npos) << error.text;
    EXPECT_NE(error.text.find(GetParam().kind), std::string::npos) << error.text;
    EXPECT_FALSE(OpenSingleFrameFile(path, feed.Format(), {}, error));
    EXPECT_EQ(error.id, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_FALSE(PreallocateCaptureFile(path, 4096, error));
    EXPECT_NE(error.text.find(GetParam().kind), std::string::npos) << error.text;
    struct stat st {};
    // lstat looks at the entry itself. Together with the next check it catches both a path that
    // was deleted and one that was replaced by a regular file.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0); // still there, as it was
    EXPECT_FALSE(S_ISREG(st.st_mode));
    // Closed only after all the attempts, so that the FIFO had its reader throughout. Rows that
    // keep nothing open leave -1 here.
    if (keep >= 0) ::close(keep);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularCaptureFile, ::testing::ValuesIn(kNonRegular),
                         [](const auto& info) { return info.param.name; });

// The file grows past what may be written mid-capture: a write error ends the capture, and
// the frames before it stay readable.
TEST(CaptureFileErrors, WriteFailureMidCaptureEndsItKeepingWhatWasWritten) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("big.avi"), 15, 5);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and that is what the capture has to report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user can
    // raise the soft one again afterwards.
    rlimit small = old;
    // At three bytes a pixel a 160 by 120 frame takes 57,600 bytes, so these 614,400 bytes have
    // room for ten whole frames, fewer than the 15 checked for below.
    small.rlim_cur = 600 * 1024; // about ten uncompressed frames
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    std::vector<CaptureError> errors;
    // No ASSERT may stand between lowering the limit and restoring it: an early return would leave
    // the whole test process with the small limit. The results are therefore kept and checked
    // afterwards.
    if (session) {
        session->RunHere([] { return true; });
        errors = session->TakeErrors();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(session) << error.text;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].id, IDS_CAP_FILE_WRITE_ERROR) << errors[0].text;
    EXPECT_NE(errors[0].text.find(request.path), std::string::npos);
    EXPECT_LT(counters.frames, 15u);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    // Leaves one frame of slack, so the file may hold one frame fewer than were counted as not
    // dropped when the write failed.
    EXPECT_GE(info.video.framesDecoded, int(counters.frames - counters.dropped) - 1);
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
}

// The three refusals share one request and one path, each changing only what has to fail next, so
// the single Exists check at the end covers them all.
TEST(CaptureFileErrors, AudioDeviceOrCodecThatCannotOpenCreatesNoFile) {
    ScratchDir dir;
    CaptureTestFeed feed({});
    CaptureCounters counters;
    CaptureError error{};
    CaptureRequest request = SequenceRequest(dir.File("a.avi"), 15, 1);
    request.setup.fCaptureAudio = TRUE;
    request.audioSource = "alsa:glimra-no-such-device";
    EXPECT_FALSE(StartCapture(feed, request, counters, error));
    EXPECT_EQ(error.id, IDS_CAP_WAVE_OPEN_ERROR);
    EXPECT_NE(error.text.find("glimra-no-such-device"), std::string::npos) << error.text;

    // The missing device is replaced so that the sample format set next is what gets refused.
    request.audioSource = "tone";
    request.audioFormat = Pcm(11025, 12, 1);
    EXPECT_FALSE(StartCapture(feed, request, counters, error));
    EXPECT_EQ(error.id, IDS_CAP_WAVE_OPEN_ERROR);

    // Audio is switched off because its format is still the refused one; now only the codec's name
    // can stop the capture.
    request.setup.fCaptureAudio = FALSE;
    request.codec.encoder = "glimra-no-such-codec";
    EXPECT_FALSE(StartCapture(feed, request, counters, error));
    EXPECT_EQ(error.id, IDS_CAP_COMPRESSOR_ERROR);
    EXPECT_NE(error.text.find("glimra-no-such-codec"), std::string::npos);
    EXPECT_FALSE(Exists(request.path));
}

// Every codec the Compression dialog offers really captures into an AVI FFmpeg decodes.
TEST(CaptureCodecs, EveryListedCodecCaptures) {
    auto codecs = AvailableVideoCodecs();
    ASSERT_GE(codecs.size(), 2u);
    // The places of the first two entries are fixed; what follows them may vary with the codecs
    // available.
    EXPECT_EQ(codecs[0].encoder, "rawvideo");
    EXPECT_EQ(codecs[1].encoder, "mjpeg");
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    for (const CodecInfo& codec : codecs) {
        SCOPED_TRACE(codec.encoder);
        EXPECT_FALSE(codec.label.empty());
        // A new directory for each codec, so that a file left by the one before cannot pass for
        // this one's.
        ScratchDir dir;
        CaptureRequest request = SequenceRequest(dir.File("c.avi"), 15, 1);
        request.codec = {codec.encoder, 90};
        CaptureCounters counters;
        Capture(feed, request, counters);
        AviInfo info = ProbeTestAvi(request.path);
        ASSERT_TRUE(info.opened) << info.error;
        // `frames` counts dropped slots as well: 15 frames with 2 dropped must give 13 decoded
        // pictures.
        EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
        EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
    }
}

class SingleFrames : public ::testing::TestWithParam<const char*> {};

// One frame per Append; Close finishes the file; opening again overwrites it.
TEST_P(SingleFrames, ThreeAppendsGiveAThreeFrameAvi) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    const std::string path = dir.File("single.avi");
    // Old contents that are no AVI at all, so the probe below succeeds only if opening really
    // replaced them.
    std::ofstream(path) << "an older capture";
    CaptureError error{};
    auto file = OpenSingleFrameFile(path, feed.Format(), {GetParam(), 90}, error);
    ASSERT_TRUE(file) << error.text;
    std::vector<std::int64_t> appended;
    std::int64_t last = -1;
    for (int i = 0; i < 3; ++i) {
        auto frame = feed.WaitNewer(last, std::chrono::seconds(10));
        ASSERT_TRUE(frame);
        // Asking next for a frame newer than this one keeps the three appended frames distinct.
        last = frame->number;
        ASSERT_TRUE(file->Append(*frame, error)) << error.text;
        // The numbers are recorded as they come, since the feed may have moved on by more than one
        // between appends. The probe must read back these same numbers in this order.
        appended.push_back(frame->number);
    }
    EXPECT_EQ(file->Frames(), 3u);
    ASSERT_TRUE(file->Close(error)) << error.text;
    EXPECT_FALSE(file->Append(*feed.Latest(), error)); // closed
    AviInfo info = ProbeTestAvi(path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, 3);
    EXPECT_EQ(info.video.numbers, appended);
    EXPECT_EQ(info.video.width, 160);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SingleFrames, ::testing::Values("rawvideo", "mjpeg"));

TEST(SingleFrames, DestroyedWithoutCloseStillFinishesTheFile) {
    ScratchDir dir;
    CaptureTestFeed feed({});
    CaptureError error{};
    {
        // The file object lives only in this inner block, so its destructor has run before the
        // probe reads the file.
        auto file = OpenSingleFrameFile(dir.File("s.avi"), feed.Format(), {}, error);
        ASSERT_TRUE(file);
        auto frame = feed.WaitNewer(-1, std::chrono::seconds(10));
        ASSERT_TRUE(frame && file->Append(*frame, error));
    }
    EXPECT_EQ(ProbeTestAvi(dir.File("s.avi")).video.framesDecoded, 1);
}

// SAVEAS: a complete AVI of its own, byte for byte the captured data.
TEST(SaveAs, CopiesTheCapturedDataAsACompleteAvi) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("cap.avi"), 15, 1);
    request.setup.fCaptureAudio = TRUE;
    CaptureCounters counters;
    Capture(feed, request, counters);
    CaptureError error{};
    ASSERT_TRUE(SaveCaptureAs(request.path, dir.File("copy.avi"), error)) << error.text;
    AviInfo original = ProbeTestAvi(request.path), copy = ProbeTestAvi(dir.File("copy.avi"));
    ASSERT_TRUE(copy.opened) << copy.error;
    // The original is probed as well, so the copy is compared with what was really captured and
    // not with an expected count.
    EXPECT_EQ(copy.video.numbers, original.video.numbers);
    EXPECT_EQ(copy.audio.samples, original.audio.samples);
    EXPECT_EQ(FileSize(dir.File("copy.avi")), FileSize(request.path));
}

// The copy fails in turn for a target that cannot be created, a source that does not exist, a
// target that is a device, and a source without a capture. The name copy.avi is used by two of
// these and must not exist after either.
TEST(SaveAs, FailuresLeaveNoPartialCopy) {
    ScratchDir dir;
    CaptureTestFeed feed({});
    CaptureRequest request = SequenceRequest(dir.File("cap.avi"), 15, 1);
    CaptureCounters counters;
    Capture(feed, request, counters);
    CaptureError error{};
    EXPECT_FALSE(SaveCaptureAs(request.path, dir.File("no/dir/copy.avi"), error));
    EXPECT_EQ(error.id, IDS_CAP_CANTOPEN);
    EXPECT_NE(error.text.find("no/dir/copy.avi"), std::string::npos);

    EXPECT_FALSE(SaveCaptureAs(dir.File("missing.avi"), dir.File("copy.avi"), error));
    EXPECT_EQ(error.id, IDS_CAP_CANTOPEN);
    EXPECT_FALSE(Exists(dir.File("copy.avi")));

    if (Exists("/dev/full")) { // a device is no file to copy into, whatever it would take
        EXPECT_FALSE(SaveCaptureAs(request.path, "/dev/full", error));
        EXPECT_EQ(error.id, IDS_CAP_CANTOPEN) << error.text;
        EXPECT_NE(error.text.find("not a regular file"), std::string::npos) << error.text;
        EXPECT_TRUE(Exists("/dev/full"));
    }
    // A file that holds no capture (just set aside) has nothing to copy.
    ASSERT_TRUE(PreallocateCaptureFile(dir.File("empty.avi"), 1 << 20, error));
    EXPECT_FALSE(SaveCaptureAs(dir.File("empty.avi"), dir.File("copy.avi"), error));
    EXPECT_EQ(error.id, IDS_CAP_CANTOPEN);
    EXPECT_FALSE(Exists(dir.File("copy.avi")));
}

// A power cut before a new file's header was synced can leave only some of its writes: a
// header whose chunks run past their lists is no capture, and save-as makes no copy of it.
TEST(SaveAs, AHeaderWrittenOnlyInPartIsNoCapture) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("cap.avi"), 15, 1);
    CaptureCounters counters;
    Capture(feed, request, counters);
    std::ifstream in(request.path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Killed before its index: a file save-as repairs.
    const std::string all(bytes.begin(), bytes.end());
    // The index comes after the frame data, so the last match is taken: the same four letters
    // could turn up earlier among the picture bytes.
    bytes.resize(all.rfind("idx1"));
    // Holds `bytes` by reference, so each call writes them as they are at that moment: first whole
    // up to the index, later with the damaged header.
    auto saved = [&](const char* name) {
        {
            // The block closes the stream, which flushes it, before save-as reads the file.
            std::ofstream out(dir.File(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        CaptureError error{};
        const bool copied = SaveCaptureAs(dir.File(name), dir.File(std::string("copy-") + name), error);
        // Success and the presence of a copy must go together, so a refusal that leaves a partial
        // file fails here.
        EXPECT_EQ(copied, Exists(dir.File(std::string("copy-") + name)));
        EXPECT_TRUE(copied || error.id == IDS_CAP_CANTOPEN) << error.text;
        return copied;
    };
    // Shows that the header is accepted without the index, so that the later refusal can only come
    // from the changed chunk size.
    ASSERT_TRUE(ReadAviLayout(bytes.data(), bytes.size()));
    ASSERT_TRUE(saved("whole.avi"));
    // The placeholder chunk in the stream's list, as the muxer first writes it: its size not yet
    // set, so that it runs past the list.
    const std::size_t junk = all.find("JUNK", all.find("strl"));
    // Also fails when no such chunk was found, because npos is the largest possible value. Being
    // before "movi", the position is valid in the shortened `bytes` as well.
    ASSERT_LT(junk, all.find("movi"));
    // A RIFF chunk starts with four letters and then a four-byte size, so bytes 4 to 7 are the
    // size. All 0xff makes it 4,294,967,295, far past the end of its list.
    for (int i = 4; i < 8; ++i) bytes[junk + std::size_t(i)] = 0xff;
    EXPECT_FALSE(ReadAviLayout(bytes.data(), bytes.size()));
    EXPECT_FALSE(saved("part.avi"));
}

// FILE_ALLOCATE sets the bytes aside; the next capture rewrites the same file and trims it
// to a valid AVI of what was captured.
TEST(Preallocation, NextCaptureReusesTheFileAndTrimsIt) {
    ScratchDir dir;
    const std::string path = dir.File("pre.avi");
    CaptureError error{};
    const std::uint64_t bytes = 32u << 20;
    ASSERT_TRUE(PreallocateCaptureFile(path, bytes, error)) << error.text;
    EXPECT_EQ(FileSize(path), std::int64_t(bytes));
    struct stat before {};
    ::stat(path.c_str(), &before);

    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(path, 15, 1);
    // The request is told how much was set aside, the same number of bytes as the file now has.
    request.preallocatedBytes = bytes;
    CaptureCounters counters;
    Capture(feed, request, counters);
    struct stat after {};
    ::stat(path.c_str(), &after);
    // The same inode means the file was rewritten in place; deleting it and creating another would
    // lose the space set aside.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // One second at 15 frames of 57,600 bytes is 864,000 bytes, far below the 33,554,432 set
    // aside, so a file of the old size was never trimmed.
    EXPECT_LT(FileSize(path), std::int64_t(bytes));
    AviInfo info = ProbeTestAvi(path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    ASSERT_TRUE(SaveCaptureAs(path, dir.File("copy.avi"), error)) << error.text;
    EXPECT_EQ(FileSize(dir.File("copy.avi")), FileSize(path));

    EXPECT_FALSE(PreallocateCaptureFile(dir.File("no/dir/x.avi"), bytes, error));
    EXPECT_EQ(error.id, IDS_CAP_CANTOPEN);
    // 2^62 bytes is more than a disk can hold. Which of the two errors comes back depends on the
    // step that refuses first, so either is accepted, but no file may remain.
    EXPECT_FALSE(PreallocateCaptureFile(dir.File("huge.avi"), std::uint64_t(1) << 62, error));
    EXPECT_TRUE(error.id == IDS_CAP_NODISKSPACE || error.id == IDS_CAP_SETFILESIZE) << error.id;
    EXPECT_FALSE(Exists(dir.File("huge.avi")));
}

} // namespace
} // namespace glimra::vfw::testing
