// The capture file through the window's messages when something stands in its way: another
// capture holding it, a disk too small for it or for the space asked for, the program ending.
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/window_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/files/avi_layout.h"
#include "vfw/files/avi_repair.h"
#include "vfw/files/unique_fd.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using glimra::vfw::testing::AviInfo;

namespace {

AviInfo Probe(const std::string& path) {
    return glimra::vfw::testing::ProbeAvi(path, DecodeFrameNumber);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The header's frame count (avih) and whether the file is finished with its index.
struct Header {
    std::int64_t frames = -1;
    bool finished = false;
};
Header HeaderOf(const std::string& path) {
    Header h;
    UniqueFd fd(::open(path.c_str(), O_RDONLY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return h;
    std::vector<std::uint8_t> head(64 * 1024);
    const ssize_t n = ::pread(fd.get(), head.data(), head.size(), 0);
    if (auto layout = ReadAviLayout(head.data(), n > 0 ? std::size_t(n) : 0))
        h.frames = Le32(head.data() + layout->avihFramesAt);
    h.finished = CaptureFileFinished(fd.get(), st.st_size);
    return h;
}

// A small file system of its own (tmpfs; we run as root in CI), gone at the end.
class SmallDisk {
  public:
    SmallDisk(const TempFolder& folder, const char* size) : path_(folder.File("disk")) {
        ::mkdir(path_.c_str(), 0755);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0,
                           (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool mounted_ = false;
};

class CaptureFileWindow : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    }
    void TearDown() override {
        glimra::vfw::testing::OnDriverDialogShown({});
        ResetQuitRequest();
        CaptureWindowTest::TearDown();
    }
    void Setup(HWND window, bool yield, int seconds) {
        CAPTUREPARMS p;
        ASSERT_TRUE(SendMessageA(window, WM_CAP_GET_SEQUENCE_SETUP, 88, reinterpret_cast<LPARAM>(&p)));
        p.fYield = yield;
        p.fLimitEnabled = seconds > 0;
        p.wTimeLimit = UINT(seconds);
        p.fCaptureAudio = FALSE;
        p.wPercentDropForError = 100;
        ASSERT_TRUE(SendMessageA(window, WM_CAP_SET_SEQUENCE_SETUP, 88, reinterpret_cast<LPARAM>(&p)));
    }
    void Name(HWND window, const std::string& path) {
        ASSERT_TRUE(SendMessageA(window, WM_CAP_FILE_SET_CAPTURE_FILE, 0,
                                 reinterpret_cast<LPARAM>(path.c_str())));
    }
    void ChooseCodec(const char* encoder) {
        glimra::vfw::testing::OnDriverDialogShown([encoder](QDialog& d) {
            auto* list = d.findChild<QComboBox*>("codec");
            list->setCurrentIndex(list->findData(QString(encoder)));
            d.accept();
        });
        ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOCOMPRESSION));
    }
    TempFolder folder;
};

// Two windows of one program, both on the demo's file: the second is refused while the first
// holds it, and the first one's file keeps every frame it counted.
TEST_F(CaptureFileWindow, ASecondCaptureIntoTheSameFileIsRefusedWhileTheFirstHoldsIt) {
    setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
    const HWND second = capCreateCaptureWindowA("second", WS_CHILD, 0, 0, 160, 120, top, 0);
    SendMessageA(second, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&ErrorLog::Callback));
    ASSERT_TRUE(SendMessageA(second, WM_CAP_DRIVER_CONNECT, 0, 0));
    Name(cap, "c:\\capture.avi");
    Name(second, "c:\\capture.avi");
    Setup(cap, true, 0);
    Setup(second, false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 5; }));

    EXPECT_FALSE(SendMessageA(second, WM_CAP_SEQUENCE, 0, 0));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    const ReportedError& e = ErrorLog::All()[0];
    EXPECT_EQ(e.hwnd, second);
    EXPECT_EQ(e.id, IDS_CAP_FILE_OPEN_ERROR);
    EXPECT_NE(e.text.find(folder.File("capture.avi")), std::string::npos) << e.text;
    EXPECT_NE(e.text.find("another capture holds"), std::string::npos) << e.text;

    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 10; }));
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    PumpFor(50);
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(folder.File("capture.avi"));
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    EXPECT_EQ(HeaderOf(folder.File("capture.avi")).frames, std::int64_t(s.dwCurrentVideoFrame));

    // Once the first has let go, the second captures into it.
    ErrorLog::Clear();
    EXPECT_TRUE(SendMessageA(second, WM_CAP_SEQUENCE, 0, 0));
    EXPECT_TRUE(ErrorLog::All().empty()) << ErrorLog::All()[0].text;
    unsetenv("GLIMRA_DRIVE_C");
}

// A request for more space than there is fails and leaves the recording as it was, byte for
// byte; one that fits is set aside.
TEST_F(CaptureFileWindow, AFailedAllocationLeavesTheRecordingAsItWas) {
    SmallDisk disk(folder, "2m");
    struct Place {
        const char* name;
        std::string path;
        LPARAM tooMuch;
    };
    std::vector<Place> places = {{"plain", folder.File("c.avi"), LPARAM(1) << 50}};
    if (disk.Mounted()) places.push_back({"small disk", disk.File("c.avi"), 3 << 20});
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        Name(cap, place.path);
        Setup(cap, false, 1);
        ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
        const std::string before = Bytes(place.path);
        ASSERT_GT(before.size(), 100'000u);
        ErrorLog::Clear();
        EXPECT_FALSE(Send(WM_CAP_FILE_ALLOCATE, 0, place.tooMuch));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_TRUE(ErrorLog::All()[0].id == IDS_CAP_NODISKSPACE ||
                    ErrorLog::All()[0].id == IDS_CAP_SETFILESIZE)
            << ErrorLog::All()[0].id << " " << ErrorLog::All()[0].text;
        EXPECT_EQ(Bytes(place.path), before);
        EXPECT_TRUE(Probe(place.path).opened);

        EXPECT_TRUE(Send(WM_CAP_FILE_ALLOCATE, 0, LPARAM(1) << 20));
        struct stat st {};
        ASSERT_EQ(::stat(place.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 1 << 20);
    }
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted; only the plain case ran";
}

// The disk fills up mid-capture: one report, the message fails, the status counts what the file
// holds, and the file is finished with its index and counts.
class DiskFull : public CaptureFileWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(DiskFull, IsReportedOnceAndTheFileIsFinishedWithWhatItHolds) {
    SmallDisk disk(folder, "640k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ChooseCodec(GetParam());
    const std::string path = disk.File("full.avi");
    Name(cap, path);
    Setup(cap, false, 60);
    ErrorLog::Clear();
    EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_NODISKSPACE) << ErrorLog::All()[0].text;
    EXPECT_NE(ErrorLog::All()[0].text.find(path), std::string::npos);
    const CAPSTATUS s = Status();
    EXPECT_LT(s.dwCurrentTimeElapsedMS, 60'000u);
    const Header header = HeaderOf(path);
    EXPECT_TRUE(header.finished);
    EXPECT_EQ(header.frames, std::int64_t(s.dwCurrentVideoFrame));
    const AviInfo info = Probe(path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_GT(info.video.framesDecoded, 2);
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
}

INSTANTIATE_TEST_SUITE_P(Codecs, DiskFull, ::testing::Values("rawvideo", "mjpeg"));

// The program asks to end (its main window closed, SIGTERM) during a capture inside the
// message: the capture ends as Stop ends it, with its file finished, and the message returns.
TEST_F(CaptureFileWindow, TheProgramEndingEndsACaptureInsideItsMessageKeepingTheFile) {
    Name(cap, folder.File("quit.avi"));
    Setup(cap, false, 0);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CAPSTATUS s{};
        SendMessageA(cap, WM_CAP_GET_STATUS, sizeof s, reinterpret_cast<LPARAM>(&s));
        if (s.dwCurrentVideoFrame >= 8) PostQuitMessage(0);
    });
    poll.start(20);
    EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
    poll.stop();
    EXPECT_TRUE(QuitRequested()); // still there for the program's own loop to end on
    const CAPSTATUS s = Status();
    EXPECT_FALSE(s.fCapturingNow);
    EXPECT_GE(s.dwCurrentVideoFrame, 8u);
    const Header header = HeaderOf(folder.File("quit.avi"));
    EXPECT_TRUE(header.finished);
    EXPECT_EQ(header.frames, std::int64_t(s.dwCurrentVideoFrame));
    EXPECT_EQ(Probe(folder.File("quit.avi")).video.framesDecoded,
              int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
}

// A copy or a picture onto a file being recorded, by another window of the program, or onto
// the window's own capture file, is refused naming the file; the recording keeps its frames.
TEST_F(CaptureFileWindow, ACopyOrPictureOntoTheRecordingIsRefusedAndTheRecordingKept) {
    const HWND second = capCreateCaptureWindowA("second", WS_CHILD, 0, 0, 160, 120, top, 0);
    SendMessageA(second, WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&ErrorLog::Callback));
    ASSERT_TRUE(SendMessageA(second, WM_CAP_DRIVER_CONNECT, 0, 0));
    Name(second, folder.File("b.avi"));
    Setup(second, false, 1);
    ASSERT_TRUE(SendMessageA(second, WM_CAP_SEQUENCE, 0, 0)); // something of its own to copy
    const std::string recording = folder.File("a.avi");
    Name(cap, recording);
    Setup(cap, true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 5; }));
    ErrorLog::Clear();
    for (UINT message : {UINT(WM_CAP_FILE_SAVEAS), UINT(WM_CAP_FILE_SAVEDIB)})
        EXPECT_FALSE(SendMessageA(second, message, 0, reinterpret_cast<LPARAM>(recording.c_str())))
            << message;
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 10; }));
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    PumpFor(50);
    ASSERT_EQ(ErrorLog::All().size(), 2u);
    for (const ReportedError& e : ErrorLog::All()) {
        EXPECT_EQ(e.hwnd, second);
        EXPECT_EQ(e.id, IDS_CAP_CANTOPEN);
        EXPECT_NE(e.text.find(recording), std::string::npos) << e.text;
    }
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(recording);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    EXPECT_TRUE(HeaderOf(recording).finished);

    // Its own capture file, not being recorded now, is no place for its copy or picture either.
    const std::string finished = Bytes(recording);
    ErrorLog::Clear();
    EXPECT_FALSE(Send(WM_CAP_FILE_SAVEAS, 0, recording.c_str()));
    EXPECT_FALSE(Send(WM_CAP_FILE_SAVEDIB, 0, recording.c_str()));
    EXPECT_EQ(ErrorLog::All().size(), 2u);
    EXPECT_EQ(Bytes(recording), finished);
}

// A copy that does not fit leaves the file it was to replace as it was, and nothing beside it.
TEST_F(CaptureFileWindow, ACopyThatDoesNotFitKeepsTheFileItWasToReplace) {
    SmallDisk disk(folder, "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string old = disk.File("old.avi");
    {
        std::ofstream out(old, std::ios::binary);
        out << std::string(870 * 1024, 'o');
    }
    Name(cap, folder.File("big.avi"));
    Setup(cap, false, 2);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ErrorLog::Clear();
    EXPECT_FALSE(Send(WM_CAP_FILE_SAVEAS, 0, old.c_str()));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_NODISKSPACE) << ErrorLog::All()[0].text;
    EXPECT_EQ(Bytes(old), std::string(870 * 1024, 'o'));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk.File("")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.avi"});
}

// What stands under the name decides: nodes that are no regular file are refused before
// anything is written and stay as they were; a link leads to the file replaced, whose mode stays.
TEST_F(CaptureFileWindow, CopiesAndPicturesReplaceOnlyRegularFilesKeepingTheirMode) {
    Name(cap, folder.File("cap.avi"));
    Setup(cap, false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const std::string fifo = folder.File("fifo"), socket = folder.File("socket"),
                      dir = folder.File("dir");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Node {
        std::string path;
        mode_t type;
    };
    const Node nodes[] = {{"/dev/null", S_IFCHR}, {fifo, S_IFIFO}, {socket, S_IFSOCK}, {dir, S_IFDIR}};
    for (UINT message : {UINT(WM_CAP_FILE_SAVEAS), UINT(WM_CAP_FILE_SAVEDIB)})
        for (const Node& node : nodes) {
            SCOPED_TRACE(node.path);
            ErrorLog::Clear();
            EXPECT_FALSE(Send(message, 0, node.path.c_str()));
            ASSERT_EQ(ErrorLog::All().size(), 1u);
            EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_CANTOPEN);
            EXPECT_NE(ErrorLog::All()[0].text.find("not a regular file"), std::string::npos)
                << ErrorLog::All()[0].text;
            struct stat st {};
            ASSERT_EQ(::stat(node.path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, node.type);
        }
    for (UINT message : {UINT(WM_CAP_FILE_SAVEAS), UINT(WM_CAP_FILE_SAVEDIB)}) {
        const std::string target = folder.File("target" + std::to_string(message)),
                          link = folder.File("link" + std::to_string(message));
        std::ofstream(target) << "older";
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        EXPECT_TRUE(Send(message, 0, link.c_str()));
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_GT(st.st_size, 1000);
    }
}

// A capture on its worker that ends on a full disk: no status reads as ended before its error
// does, even with no event taken meanwhile.
TEST_F(CaptureFileWindow, AStatusNeverReadsAsACleanEndBeforeTheDiskFullError) {
    SmallDisk disk(folder, "640k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    Name(cap, disk.File("full.avi"));
    Setup(cap, true, 60);
    ErrorLog::Clear();
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    CAPSTATUS s = Status();
    while (s.fCapturingNow && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s = Status();
    }
    ASSERT_FALSE(s.fCapturingNow);
    EXPECT_EQ(s.dwReturn, DWORD(IDS_CAP_NODISKSPACE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_NODISKSPACE);
}

} // namespace
