// Controls through the uAPI: values, rounding, errors, events, and their effect on the frames.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"
#include "support/frame_reader.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace fakecam::testing {
namespace {

// One write and its expected outcome: the errno value, 0 for success, and what a read then
// returns.
struct SetCase {
    const char* name;
    std::uint32_t id;
    std::int32_t value;
    int error;            // of S_CTRL
    std::int32_t stored;  // read back after S_CTRL (the default when it failed)
};

class ControlSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(ControlSetTest, StoresRoundsOrRefuses) {
    const auto& c = GetParam();
    // Settings of its own: unchanged ones keeps the values an earlier case set in this process.
    ScopedCamera camera(0, std::string("card=") + c.name);
    CaptureClient client;
    v4l2_control ctrl{c.id, c.value};
    EXPECT_EQ(client.Ioctl(VIDIOC_S_CTRL, &ctrl), c.error);
    v4l2_control back{c.id, 0};
    ASSERT_EQ(client.Ioctl(VIDIOC_G_CTRL, &back), 0);
    EXPECT_EQ(back.value, c.stored);
}

// Integers are moved into range or onto their step: brightness 1000 becomes 64, contrast -5
// becomes 0 and temperature 5004 becomes 5000. Menus are refused instead: 3 lies past the power
// line menu and gives ERANGE, while exposure 0 is a skipped item and gives EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlSetTest,
    ::testing::Values(SetCase{"brightness_in_range", V4L2_CID_BRIGHTNESS, -20, 0, -20},
                      SetCase{"brightness_clamped", V4L2_CID_BRIGHTNESS, 1000, 0, 64},
                      SetCase{"contrast_clamped_low", V4L2_CID_CONTRAST, -5, 0, 0},
                      SetCase{"white_balance_bool", V4L2_CID_AUTO_WHITE_BALANCE, 0, 0, 0},
                      SetCase{"power_line_60hz", V4L2_CID_POWER_LINE_FREQUENCY, 2, 0, 2},
                      SetCase{"power_line_out_of_range", V4L2_CID_POWER_LINE_FREQUENCY, 3, ERANGE, 1},
                      SetCase{"exposure_manual", V4L2_CID_EXPOSURE_AUTO, 1, 0, 1},
                      SetCase{"exposure_skipped_item", V4L2_CID_EXPOSURE_AUTO, 0, EINVAL, 3},
                      SetCase{"temperature_to_its_step", V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5004, 0, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

// The two refusals differ: a class control exists but cannot be read, which is EACCES, while an id
// that matches no control is EINVAL.
TEST(Controls, ClassControlsAndUnknownIdsAreRefused) {
    ScopedCamera camera(0, "");
    CaptureClient client;
    v4l2_control ctrl{V4L2_CID_USER_CLASS, 0};
    EXPECT_EQ(client.Ioctl(VIDIOC_G_CTRL, &ctrl), EACCES);
    ctrl = {V4L2_CID_BASE + 100, 0};
    EXPECT_EQ(client.Ioctl(VIDIOC_G_CTRL, &ctrl), EINVAL);
    v4l2_querymenu menu{};
    menu.id = V4L2_CID_EXPOSURE_AUTO;
    // Item 2 is a gap in the menu; item 3 then succeeds on the same control, so the refusal is
    // about the item and not the menu.
    menu.index = 2;
    EXPECT_EQ(client.Ioctl(VIDIOC_QUERYMENU, &menu), EINVAL);
    menu.index = 3;
    ASSERT_EQ(client.Ioctl(VIDIOC_QUERYMENU, &menu), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(menu.name), "Aperture Priority Mode");
}

TEST(Controls, EnumerationVisitsEveryControlOnceInOrder) {
    ScopedCamera camera(0, "");
    CaptureClient client;
    std::vector<std::uint32_t> ids;
    v4l2_queryctrl q{};
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    // The first error, given once no control follows, ends the walk.
    while (client.Ioctl(VIDIOC_QUERYCTRL, &q) == 0) {
        ids.push_back(q.id);
        // The answer carries the plain id. Without the flag set again the next query would return
        // the same control, and the loop would not end.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    // The ids rise through the list, with each class control ahead of its members. A control added
    // to the camera has to be added here at its place.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{V4L2_CID_USER_CLASS, V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST,
                                               V4L2_CID_SATURATION, V4L2_CID_HUE, V4L2_CID_AUTO_WHITE_BALANCE,
                                               V4L2_CID_GAIN, V4L2_CID_POWER_LINE_FREQUENCY,
                                               V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_CAMERA_CLASS,
                                               V4L2_CID_EXPOSURE_AUTO, V4L2_CID_PAN_RESET}));
}

// A failed S_EXT_CTRLS changes nothing and says so with error_idx == count; TRY names the culprit.
TEST(Controls, ExtendedControlsAreAllOrNothing) {
    ScopedCamera camera(0, "");
    CaptureClient client;
    v4l2_ext_control list[2]{};
    list[0].id = V4L2_CID_BRIGHTNESS;
    list[0].value = 10;
    list[1].id = V4L2_CID_POWER_LINE_FREQUENCY;
    // 9 is outside the power line menu while brightness 10 is valid, so the fault sits at index 1,
    // behind an entry that could have been stored.
    list[1].value = 9;
    v4l2_ext_controls cs{};
    cs.which = V4L2_CTRL_WHICH_CUR_VAL;
    cs.count = 2;
    cs.controls = list;
    EXPECT_EQ(client.Ioctl(VIDIOC_TRY_EXT_CTRLS, &cs), ERANGE);
    EXPECT_EQ(cs.error_idx, 1u);
    EXPECT_EQ(client.Ioctl(VIDIOC_S_EXT_CTRLS, &cs), ERANGE);
    // 2 is the count, not an index: the caller learns that nothing was set, but not which entry
    // was wrong.
    EXPECT_EQ(cs.error_idx, 2u);
    // Starts at 99, so the 0 expected below must come from the read. It is the default, which
    // shows that the valid first entry was not stored either.
    v4l2_control back{V4L2_CID_BRIGHTNESS, 99};
    ASSERT_EQ(client.Ioctl(VIDIOC_G_CTRL, &back), 0);
    EXPECT_EQ(back.value, 0);
    // With the second entry in range, the same list goes through whole.
    list[1].value = 2;
    EXPECT_EQ(client.Ioctl(VIDIOC_S_EXT_CTRLS, &cs), 0);
    ASSERT_EQ(client.Ioctl(VIDIOC_G_CTRL, &back), 0);
    EXPECT_EQ(back.value, 10);
}

// A change made on one handle is an event on another that subscribed, not on the changer.
TEST(Controls, AChangeIsAnEventForTheOtherHandles) {
    ScopedCamera camera(0, "");
    CaptureClient watcher("/dev/video0", true);
    CaptureClient changer("/dev/video0", true);
    v4l2_event_subscription sub{};
    sub.type = V4L2_EVENT_CTRL;
    sub.id = V4L2_CID_CONTRAST;
    ASSERT_EQ(watcher.Ioctl(VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    // The changer subscribes as well, so its empty queue at the end shows that its own change was
    // held back, not that it never asked for events.
    ASSERT_EQ(changer.Ioctl(VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    v4l2_control ctrl{V4L2_CID_CONTRAST, 40};
    ASSERT_EQ(changer.Ioctl(VIDIOC_S_CTRL, &ctrl), 0);
    v4l2_event e{};
    ASSERT_EQ(watcher.Ioctl(VIDIOC_DQEVENT, &e), 0);
    EXPECT_EQ(e.type, V4L2_EVENT_CTRL);
    EXPECT_EQ(e.id, V4L2_CID_CONTRAST);
    EXPECT_EQ(e.u.ctrl.value, 40);
    EXPECT_TRUE(e.u.ctrl.changes & V4L2_EVENT_CTRL_CH_VALUE);
    // The one event has been taken, so ENOENT here shows that the change was not announced twice.
    EXPECT_EQ(watcher.Ioctl(VIDIOC_DQEVENT, &e), ENOENT);
    EXPECT_EQ(changer.Ioctl(VIDIOC_DQEVENT, &e), ENOENT);
}

// Reads a control's current flags by its exact id. A failed query is recorded as a test failure
// but does not stop the caller, which then gets the flags as they stand in q.
std::uint32_t FlagsOf(CaptureClient& client, std::uint32_t id) {
    v4l2_queryctrl q{};
    q.id = id;
    EXPECT_EQ(client.Ioctl(VIDIOC_QUERYCTRL, &q), 0);
    return q.flags;
}

// The temperature applies only while automatic white balance is off; every handle hears when.
TEST(Controls, TheTemperatureIsInactiveWhileWhiteBalanceIsAutomatic) {
    ScopedCamera camera(0, "");
    CaptureClient watcher("/dev/video0", true);
    CaptureClient changer("/dev/video0", true);
    v4l2_event_subscription sub{};
    sub.type = V4L2_EVENT_CTRL;
    sub.id = V4L2_CID_WHITE_BALANCE_TEMPERATURE;
    ASSERT_EQ(watcher.Ioctl(VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    ASSERT_EQ(changer.Ioctl(VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    // White balance starts out automatic, so the temperature is inactive before anything is
    // written.
    EXPECT_TRUE(FlagsOf(watcher, V4L2_CID_WHITE_BALANCE_TEMPERATURE) & V4L2_CTRL_FLAG_INACTIVE);
    v4l2_control automatic{V4L2_CID_AUTO_WHITE_BALANCE, 0};
    ASSERT_EQ(changer.Ioctl(VIDIOC_S_CTRL, &automatic), 0);
    EXPECT_FALSE(FlagsOf(watcher, V4L2_CID_WHITE_BALANCE_TEMPERATURE) & V4L2_CTRL_FLAG_INACTIVE);
    // The changer is included here, unlike for a change of value. Neither handle subscribed to the
    // white balance itself, so the first event in each queue has to be about the temperature.
    for (CaptureClient* client : {&watcher, &changer}) {
        v4l2_event e{};
        ASSERT_EQ(client->Ioctl(VIDIOC_DQEVENT, &e), 0);
        EXPECT_EQ(e.id, V4L2_CID_WHITE_BALANCE_TEMPERATURE);
        // Compared whole, not as a bit: the temperature's value did not change, so no other change
        // may be reported.
        EXPECT_EQ(e.u.ctrl.changes, V4L2_EVENT_CTRL_CH_FLAGS);
        EXPECT_FALSE(e.u.ctrl.flags & V4L2_CTRL_FLAG_INACTIVE);
    }
    // Switching back is checked through the flags; the events this sends are left in the queues.
    automatic.value = 1;
    ASSERT_EQ(changer.Ioctl(VIDIOC_S_CTRL, &automatic), 0);
    EXPECT_TRUE(FlagsOf(watcher, V4L2_CID_WHITE_BALANCE_TEMPERATURE) & V4L2_CTRL_FLAG_INACTIVE);
}

// A button cannot be read, and every press is an event for the other handles.
TEST(Controls, AButtonActsOnEveryWrite) {
    ScopedCamera camera(0, "");
    CaptureClient watcher("/dev/video0", true);
    CaptureClient presser("/dev/video0", true);
    v4l2_event_subscription sub{};
    sub.type = V4L2_EVENT_CTRL;
    sub.id = V4L2_CID_PAN_RESET;
    ASSERT_EQ(watcher.Ioctl(VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    v4l2_control press{V4L2_CID_PAN_RESET, 7};
    EXPECT_EQ(presser.Ioctl(VIDIOC_G_CTRL, &press), EACCES);
    // Both presses write the same 7. An ordinary control would send nothing the second time
    // because its value stays the same, so the second round is the one that tests the button.
    // Taking the event inside the loop ties it to its press.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(presser.Ioctl(VIDIOC_S_CTRL, &press), 0);
        v4l2_event e{};
        ASSERT_EQ(watcher.Ioctl(VIDIOC_DQEVENT, &e), 0) << "press " << i;
        EXPECT_EQ(e.id, V4L2_CID_PAN_RESET);
        EXPECT_TRUE(e.u.ctrl.changes & V4L2_EVENT_CTRL_CH_VALUE);
    }
}

// One control change made during streaming and the least effect it must have on the picture, in
// the given pixel format.
struct PictureCase {
    const char* name;
    std::uint32_t fourcc;
    std::uint32_t id;
    std::int32_t value;
    bool spread;      // measures the spread of levels, else their mean
    double minChange; // signed: the measure must move at least this far
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

// Takes `skip` frames and ignores them, then measures the next one. The 320x240 passed to
// ReadFrame has to match the size the test configures. The checks are EXPECTs because ASSERT
// cannot be used in a function that returns a value.
double MeasureAfter(CaptureClient& client, std::uint32_t fourcc, bool spread, int skip) {
    Frame f;
    for (int i = 0; i < skip; ++i)
        EXPECT_EQ(client.Next(&f), 0);
    EXPECT_EQ(client.Next(&f), 0);
    const Picture p = ReadFrame(fourcc, 320, 240, f.data);
    EXPECT_TRUE(p.decoded);
    // The number starts over after 30 frames: sequence 34 must show 4.
    EXPECT_EQ(p.number, f.buffer.sequence % 30); // the strip survives any setting
    return spread ? p.spread : p.meanLuma;
}

// Changed while streaming: frames queued after the change show it.
TEST_P(PictureTest, ChangesTheFrames) {
    const auto& c = GetParam();
    // The format is named for MJPEG alone, since a camera without a format item delivers YUYV.
    ScopedCamera camera(0, c.fourcc == V4L2_PIX_FMT_MJPEG ? "format=mjpeg,size=320x240" : "size=320x240");
    CaptureClient client;
    ASSERT_EQ(client.Start(4), 0);
    // Measured on the very first frame, before the control is touched, so the comparison does not
    // depend on absolute levels.
    const double before = MeasureAfter(client, c.fourcc, c.spread, 0);
    v4l2_control ctrl{c.id, c.value};
    ASSERT_EQ(client.Ioctl(VIDIOC_S_CTRL, &ctrl), 0);
    // Passes over four frames, as many as the count given to Start, because those queued before
    // the change may still show the old setting.
    const double after = MeasureAfter(client, c.fourcc, c.spread, 4);
    // The sign picks the direction: 40 asks for a rise of at least 40, and -40 for a fall of at
    // least 40. A single comparison could not serve both.
    if (c.minChange > 0) {
        EXPECT_GE(after - before, c.minChange);
    } else {
        EXPECT_LE(after - before, c.minChange);
    }
}

// Brightness is judged by the mean, which it shifts, and contrast by the spread of levels, which
// it widens or narrows. Both controls are tried upwards or downwards in YUYV and in MJPEG, as the
// two formats are read back differently.
INSTANTIATE_TEST_SUITE_P(Controls, PictureTest,
                         ::testing::Values(
                             PictureCase{"brightness_up", V4L2_PIX_FMT_YUYV, V4L2_CID_BRIGHTNESS, 60, false, 40},
                             PictureCase{"brightness_down_mjpeg", V4L2_PIX_FMT_MJPEG, V4L2_CID_BRIGHTNESS, -60, false, -40},
                             PictureCase{"contrast_down", V4L2_PIX_FMT_YUYV, V4L2_CID_CONTRAST, 4, true, -30},
                             PictureCase{"contrast_up_mjpeg", V4L2_PIX_FMT_MJPEG, V4L2_CID_CONTRAST, 64, true, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace fakecam::testing
