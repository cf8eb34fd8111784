// The file-name properties: the name in a heap buffer, the messages, and what is recorded.
#include "support/glimra_fixture.h"

namespace glimra::test {
namespace {

using ::testing::ElementsAre;

// Writes the file-name properties and checks both the messages sent and the value read back.
// SetDefaultFileName sends the name and then asks for it again, so the property holds what the
// window answers, while SaveFileAs and SaveFileDIB send once and keep the string as written.
// During a write the name lies in a buffer that CurrentText points to, and CurrentText is null
// again afterwards.
class FileNames : public GlimraFixture {};

// Gives a name the form in which the trace prints string arguments.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

TEST_F(FileNames, SetDefaultFileNameSetsThenGetsWithTheBufferSize) {
    TGlimra* glimra = ConnectedGlimra();
    glimra->SetDefaultFileName("/tmp/one.avi");
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("cap1 WM_CAP_FILE_SET_CAPTURE_FILE 0 \"/tmp/one.avi\"",
                            "cap1 WM_CAP_FILE_GET_CAPTURE_FILE 100 \"/tmp/one.avi\""));
    EXPECT_EQ(glimra->SetDefaultFileName(), "/tmp/one.avi");
    EXPECT_EQ(CurrentText, nullptr);
}

TEST_F(FileNames, SetDefaultFileNameTakesWhatTheCaptureWindowReturns) {
    // The window now answers with this name whatever it was given, which tells a read-back apart
    // from a plain copy.
    driver_->reportedCaptureFile = "/tmp/elsewhere.avi";
    TGlimra* glimra = ConnectedGlimra();
    glimra->SetDefaultFileName("/tmp/one.avi");
    EXPECT_EQ(glimra->SetDefaultFileName(), "/tmp/elsewhere.avi");
}

TEST_F(FileNames, WithoutCaptureWindowTheNameIsTakenAsWritten) {
    TGlimra* glimra = NewGlimra();
    trace_.Clear();
    glimra->SetDefaultFileName("D:\\video\\clip.avi");
    // An empty name is sent like any other and clears the property.
    glimra->SetDefaultFileName("");
    EXPECT_THAT(trace_.Lines(),
                ElementsAre("null WM_CAP_FILE_SET_CAPTURE_FILE 0 \"D:\\video\\clip.avi\"",
                            "null WM_CAP_FILE_GET_CAPTURE_FILE 100 \"D:\\video\\clip.avi\"",
                            "null WM_CAP_FILE_SET_CAPTURE_FILE 0 \"\"",
                            "null WM_CAP_FILE_GET_CAPTURE_FILE 100 \"\""));
    EXPECT_EQ(glimra->SetDefaultFileName(), "");
}

// Long names travel whole, in a buffer of their own size, which GET_CAPTURE_FILE is told.
TEST_F(FileNames, NamesOfAnyLengthArePassedWhole) {
    // These lengths straddle the minimum buffer: 99 characters and the terminator just fill 100
    // bytes, 100 need 101, and 300 need 301.
    for (std::size_t length : {99u, 100u, 300u}) {
        SCOPED_TRACE(length);
        TGlimra* glimra = ConnectedGlimra();
        // The prefix and suffix take 9 characters, so length 99 gets 90 filler letters.
        const std::string name = "/tmp/" + std::string(length - 9, 'n') + ".avi";
        ASSERT_EQ(name.size(), length);
        // Each pass connects a new control with its own capture window, so the label has to be
        // looked up again.
        const std::string cap = trace_.Label(CapWnd);
        const std::string size = std::to_string(std::max<std::size_t>(100, length + 1));
        glimra->SetDefaultFileName(name);
        glimra->SaveFileAs(name);
        glimra->SaveFileDIB(name);
        EXPECT_THAT(trace_.Lines(),
                    ElementsAre(cap + " WM_CAP_FILE_SET_CAPTURE_FILE 0 " + Quoted(name),
                                cap + " WM_CAP_FILE_GET_CAPTURE_FILE " + size + " " + Quoted(name),
                                cap + " WM_CAP_FILE_SAVEAS 0 " + Quoted(name),
                                cap + " WM_CAP_FILE_SAVEDIB 0 " + Quoted(name)));
        EXPECT_EQ(glimra->SetDefaultFileName(), name);
        EXPECT_EQ(glimra->SaveFileAs(), name);
        EXPECT_EQ(glimra->SaveFileDIB(), name);
        Destroy(glimra);
    }
}

TEST_F(FileNames, SaveNamesSendEveryTimeAndRecordTheStringAsWritten) {
    // Set to show that the save properties ignore it: they do not ask the window for a name.
    driver_->reportedCaptureFile = "/tmp/elsewhere.avi";
    TGlimra* glimra = NewGlimra();
    trace_.Clear();
    glimra->SaveFileDIB("c:\\capture.dib");
    glimra->SaveFileDIB("c:\\capture.dib");
    glimra->SaveFileAs("/tmp/copy.avi");
    glimra->SaveFileDIB("");
    EXPECT_THAT(trace_.Lines(), ElementsAre("null WM_CAP_FILE_SAVEDIB 0 \"c:\\capture.dib\"",
                                            "null WM_CAP_FILE_SAVEDIB 0 \"c:\\capture.dib\"",
                                            "null WM_CAP_FILE_SAVEAS 0 \"/tmp/copy.avi\"",
                                            "null WM_CAP_FILE_SAVEDIB 0 \"\""));
    EXPECT_EQ(glimra->SaveFileAs(), "/tmp/copy.avi");
    EXPECT_EQ(glimra->SaveFileDIB(), "");
}

// While a write runs, its buffer is the current text buffer.
TEST_F(FileNames, TheBufferIsCurrentWhileTheMessagesRun) {
    TGlimra* glimra = ConnectedGlimra();
    std::vector<bool> current;
    const int hook = AddMessageHook([&](const HookedMessage& m) {
        // The hook also runs after a message has returned; only the earlier call is counted, once
        // per message.
        if (!m.returned && CurrentText)
            current.push_back(reinterpret_cast<LPARAM>(CurrentText->bytes.get()) == m.lParam);
    });
    glimra->SetDefaultFileName("/tmp/x.avi");
    glimra->SaveFileDIB("/tmp/x.dib");
    // Must go before the test ends, as the hook refers to local variables.
    RemoveMessageHook(hook);
    // Three entries: setting the name, getting it back, and saving the DIB.
    EXPECT_EQ(current, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(CurrentText, nullptr);
}

} // namespace
} // namespace glimra::test
