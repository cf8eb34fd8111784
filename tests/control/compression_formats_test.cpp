// Every codec the Compression dialog offers writes a stream that common players decode: the
// profile and pixel format that ffprobe reads from a real capture of the test pattern.
#include "support/glimra_fixture.h"

#include "vfw/dialogs/driver_dialogs.h"

#include <QComboBox>
#include <QDialog>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace glimra::test {
namespace {

namespace fs = std::filesystem;

struct PlayableFormat {
    const char* encoder; // as the dialog names it
    const char* codecName;
    const char* profile; // "" where the codec has none
    const char* pixelFormat;
};

void PrintTo(const PlayableFormat& f, std::ostream* os) {
    *os << f.encoder;
}

// Delivery codecs in 4:2:0 at profiles every player and hardware decoder takes; the lossless
// ones keep the source's RGB, which the FFmpeg-based players decode.
const PlayableFormat Formats[] = {
    {"rawvideo", "rawvideo", "", "bgr24"},
    {"rgb24", "rawvideo", "", "bgr24"},
    {"mjpeg", "mjpeg", "Baseline", "yuvj420p"},
    {"ffv1", "ffv1", "", "bgr0"},
    {"utvideo", "utvideo", "", "gbrp"},
    {"huffyuv", "huffyuv", "", "bgr0"},
    {"mpeg4", "mpeg4", "Simple Profile", "yuv420p"},
    {"libx264", "h264", "High", "yuv420p"},
};

// The first video stream's fields, as ffprobe prints them.
std::map<std::string, std::string> Probe(const std::string& path) {
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=codec_name,profile,pix_fmt -of default=noprint_wrappers=1 '" +
                                path + "'";
    std::map<std::string, std::string> fields;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return fields;
    std::array<char, 256> line{};
    while (fgets(line.data(), line.size(), pipe)) {
        std::string text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (const auto eq = text.find('='); eq != std::string::npos)
            fields[text.substr(0, eq)] = text.substr(eq + 1);
    }
    pclose(pipe);
    return fields;
}

class CompressionFormats : public RealDriverFixture {
  protected:
    void SetUp() override {
        RealDriverFixture::SetUp();
        glimra_ = ConnectedRealGlimra();
    }
    // Opens the Compression dialog; picks `encoder` there (OK) when it is offered, else
    // cancels. Returns every encoder offered.
    std::vector<std::string> Compression(const std::string& encoder) {
        std::vector<std::string> offered;
        glimra::vfw::testing::OnDriverDialogShown([&](QDialog& dialog) {
            auto* list = dialog.findChild<QComboBox*>("codec");
            if (!list) return dialog.reject();
            for (int i = 0; i < list->count(); ++i)
                offered.push_back(list->itemData(i).toString().toStdString());
            const int index = list->findData(QString::fromStdString(encoder));
            if (index < 0) return dialog.reject();
            list->setCurrentIndex(index);
            dialog.accept();
        });
        glimra_->VideoCompressionDlg(true);
        glimra::vfw::testing::OnDriverDialogShown([](QDialog& dialog) { dialog.reject(); });
        return offered;
    }
    DialogAnswerer errors_{{"OK", "&No"}};
    TGlimra* glimra_ = nullptr;
};

TEST_F(CompressionFormats, EveryCodecTheDialogOffersHasAPlayableFormat) {
    const std::vector<std::string> offered = Compression("");
    ASSERT_FALSE(offered.empty());
    for (const std::string& encoder : offered) {
        const bool known = std::any_of(std::begin(Formats), std::end(Formats),
                                       [&](const PlayableFormat& f) { return f.encoder == encoder; });
        EXPECT_TRUE(known) << encoder << " has no format in the table";
    }
}

class CodecCapture : public CompressionFormats,
                     public ::testing::WithParamInterface<PlayableFormat> {};

TEST_P(CodecCapture, WritesTheProfileAndPixelFormatPlayersTake) {
    const PlayableFormat& format = GetParam();
    const std::vector<std::string> offered = Compression(format.encoder);
    if (std::find(offered.begin(), offered.end(), format.encoder) == offered.end())
        GTEST_SKIP() << format.encoder << " is not offered by this FFmpeg";
    const std::string path = (dir_ / (std::string(format.encoder) + ".avi")).string();
    glimra_->UseTimeLimit(true);
    glimra_->TimeLimit(1);
    glimra_->SetDefaultFileName(path);
    glimra_->StartCapture(true);
    EXPECT_TRUE(errors_.Shown().empty()) << errors_.Shown()[0].text;
    auto fields = Probe(path);
    EXPECT_EQ(fields["codec_name"], format.codecName);
    EXPECT_EQ(fields["pix_fmt"], format.pixelFormat);
    if (*format.profile) {
        EXPECT_EQ(fields["profile"], format.profile);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecCapture, ::testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.encoder); });

} // namespace
} // namespace glimra::test
