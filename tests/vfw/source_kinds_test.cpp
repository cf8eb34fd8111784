// The kinds of source behind the bridge driver: which ids each names, how each is paced, which
// have controls, and the list they make together.
#include "vfw/drivers/source_kinds.h"

#include <gmock/gmock.h>

#include <cstdlib>

using namespace glimra;
using namespace glimra::vfw;

namespace {

// A camera's feed as far as pacing asks: its format and what it offers.
class OfferingFeed final : public VideoFeed {
  public:
    explicit OfferingFeed(std::vector<VideoFormat> offered) : offered_(std::move(offered)) {}
    std::string SourceId() const override { return "v4l2:/dev/video-test"; }
    VideoFormat Format() const override { return offered_.front(); }
    std::vector<VideoFormat> OfferedFormats() const override { return offered_; }
    std::optional<SourceFrame> WaitNewer(std::int64_t, std::chrono::milliseconds) override {
        return std::nullopt;
    }
    std::optional<SourceFrame> Latest() const override { return std::nullopt; }
    std::string Failure() const override { return ""; }

  private:
    std::vector<VideoFormat> offered_;
};

bool SameRate(std::optional<AVRational> a, std::optional<AVRational> b) {
    return a.has_value() == b.has_value() && (!a || av_cmp_q(*a, *b) == 0);
}

TEST(SourceKinds, EachIdIsNamedByItsOwnKindAndNoOther) {
    struct Case {
        const char* id;
        std::optional<CaptureSourceKind> kind;
    };
    for (const Case c : {Case{"testpattern", CaptureSourceKind::TestPattern},
                         Case{"screen", CaptureSourceKind::Screen},
                         Case{"v4l2:/dev/video-none", CaptureSourceKind::Camera},
                         Case{"", std::nullopt}, Case{"v4l2", std::nullopt},
                         Case{"Testpattern", std::nullopt}, Case{"testpattern ", std::nullopt},
                         Case{"screen:0", std::nullopt}, Case{"/dev/video0", std::nullopt}}) {
        SCOPED_TRACE(c.id);
        const SourceKind* kind = SourceKindOf(c.id);
        ASSERT_EQ(kind != nullptr, c.kind.has_value());
        if (kind) {
            EXPECT_EQ(kind->Listing(c.id).kind, *c.kind);
        }
    }
    EXPECT_EQ(SourceKindOf("v4l2:/dev/video7")->Listing("v4l2:/dev/video7").node, "/dev/video7");
}

// What we generate or grab runs at the capture's rate; a camera at its own until a capture
// runs, then at the nearest it offers unless its own is a whole multiple of the capture's.
TEST(SourceKinds, EachKindPacesItsSourcesItsOwnWay) {
    const AVRational capture{25, 1};
    const AVRational own{0, 1};
    std::vector<VideoFormat> offered;
    for (AVRational r : {AVRational{30, 1}, AVRational{15, 1}, AVRational{5, 1}})
        offered.push_back({640, 480, AV_PIX_FMT_YUYV422, r});
    offered.push_back({320, 240, AV_PIX_FMT_YUYV422, AVRational{24, 1}});
    OfferingFeed camera(offered);
    struct Case {
        const char* id;
        AVRational previewOpening, captureOpening;
        std::optional<AVRational> closedRate, openRate;
    };
    for (const Case c :
         {Case{"testpattern", capture, capture, capture, capture},
          Case{"screen", capture, capture, capture, capture},
          Case{"v4l2:/dev/video-test", own, capture, std::nullopt, AVRational{30, 1}}}) {
        SCOPED_TRACE(c.id);
        const SourceKind* kind = SourceKindOf(c.id);
        ASSERT_TRUE(kind);
        EXPECT_EQ(av_cmp_q(kind->OpeningRate(capture, false), c.previewOpening), 0);
        EXPECT_EQ(av_cmp_q(kind->OpeningRate(capture, true), c.captureOpening), 0);
        EXPECT_TRUE(SameRate(kind->RateForCapture(nullptr, capture), c.closedRate));
        EXPECT_TRUE(SameRate(kind->RateForCapture(&camera, capture), c.openRate));
    }
    // The nearest rate of the camera's own size, not the 24 of another size.
    EXPECT_TRUE(SameRate(SourceKindOf("v4l2:/dev/video-test")->RateForCapture(&camera, {14, 1}),
                         AVRational{15, 1}));
    // A camera whose own rate is a whole multiple of the capture's runs on at it (the capture
    // takes every k-th frame), even where it offers the capture's rate itself.
    for (const AVRational fraction : {AVRational{15, 1}, AVRational{500'000, 33'333},
                                      AVRational{10, 1}, AVRational{5, 1}, AVRational{15, 2}}) {
        SCOPED_TRACE(::testing::Message() << fraction.num << "/" << fraction.den);
        EXPECT_TRUE(SameRate(SourceKindOf("v4l2:/dev/video-test")->RateForCapture(&camera, fraction),
                             AVRational{30, 1}));
    }
}

TEST(SourceKinds, OnlyThePatternAndCamerasHaveControlsAndOnlyThePatternReopensForThem) {
    std::string error;
    EXPECT_TRUE(SourceControlsNeedReopen("testpattern"));
    EXPECT_FALSE(SourceControlsNeedReopen("screen"));
    EXPECT_FALSE(SourceControlsNeedReopen("v4l2:/dev/video-none"));
    EXPECT_FALSE(SourceControlsNeedReopen("nothing"));

    ASSERT_TRUE(SetSourceControl("testpattern", "Brightness", 250, error)) << error;
    const auto controls = SourceControls("testpattern");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].name, "Brightness");
    EXPECT_EQ(controls[0].value, 100); // held to its range
    EXPECT_EQ(controls[1].name, "Contrast");
    ASSERT_TRUE(SetSourceControl("testpattern", "Brightness", 0, error)) << error;
    EXPECT_FALSE(SetSourceControl("testpattern", "Hue", 1, error));
    EXPECT_EQ(error, "The test pattern has no control \"Hue\".");

    for (const char* id : {"screen", "nothing"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(SourceControls(id).empty());
        EXPECT_FALSE(SetSourceControl(id, "Brightness", 1, error));
        EXPECT_EQ(error, "The source \"" + std::string(id) + "\" has no picture controls.");
    }
    EXPECT_TRUE(SourceControls("v4l2:/dev/video-none").empty());
    EXPECT_FALSE(SetSourceControl("v4l2:/dev/video-none", "Brightness", 1, error));
    EXPECT_THAT(error, ::testing::HasSubstr("/dev/video-none"));
}

TEST(SourceKinds, TheListHoldsEachKindsSourcesTheScreenOnlyWithADisplay) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    for (const char* set : {":97", ""}) {
        SCOPED_TRACE(set);
        setenv("DISPLAY", set, 1);
        const auto sources = ListVideoSources();
        ASSERT_FALSE(sources.empty());
        for (const SourceInfo& s : sources)
            EXPECT_TRUE(SourceKindOf(s.id)) << s.id;
        EXPECT_EQ(sources.back().id, "testpattern");
        const bool screen = std::any_of(sources.begin(), sources.end(), [](const SourceInfo& s) {
            return s.id == "screen" && s.label == "Screen :97";
        });
        EXPECT_EQ(screen, *set != '\0');
    }
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
