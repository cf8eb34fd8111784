// The camera's controls in the Source dialog, each by its kind, set as the user changes them,
// read back, and put back by Cancel: through the capture window on the userspace camera.
#include "camera/support/camera_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/drivers/source_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;

namespace {

// Drives the Source dialog from inside its own modal run: the fixture connects the window to a
// fake camera, a hook gets the dialog once it is shown, and a test's lambda works the widgets
// before the dialog is accepted or rejected. Widgets are found by object name, which is the
// control's name. What the camera holds is read separately through SourceControls, so a widget
// that merely looks right does not pass. Tests compare the two while the dialog is open, and the
// camera's values again after it has closed.
constexpr const char* kCamera = "v4l2:/dev/video0";

class CameraControls : public CameraTest {
  protected:
    // A camera of its own: the fake camera keeps a device's controls for the process.
    void SetUp() override {
        CameraTest::SetUp();
        // The running test's name becomes the card name, so each test gets a device whose controls
        // start at their defaults; the values expected after Cancel rest on that.
        const std::string card = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        SetUpCamera("card=" + card + ",format=yuyv,size=320x240");
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    }
    // Opens the Source dialog and lets `act` use it; `accept` ends it with OK, else Cancel.
    void InDialog(const std::function<void(QDialog&)>& act, bool accept) {
        bool shown = false;
        // The hook has to be in place before the message is sent, because the dialog runs within
        // that Send. A fatal assertion in `act` returns from `act` alone, so the dialog is still
        // ended below and the Send can return.
        glimra::vfw::testing::OnDriverDialogShown([&](QDialog& d) {
            shown = true;
            act(d);
            accept ? d.accept() : d.reject();
        });
        EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
        // Catches a dialog that never opened; without it the checks inside `act` would be skipped
        // and the test could still pass.
        EXPECT_TRUE(shown);
    }
    // Lists the source's controls afresh on each call, so the result is the value at that moment
    // and not one remembered from an earlier read. A missing control is recorded as a failure and
    // gives -1000, which no test here expects.
    static int Value(const std::string& name, const char* source = kCamera) {
        for (const SourceControl& c : SourceControls(source))
            if (c.name == name) return c.value;
        ADD_FAILURE() << "the camera has no " << name;
        return -1000;
    }
    // The check is non-fatal because a fatal one cannot be used in a function that returns a
    // value; a missing widget is reported by name and comes back as null.
    template <class W> static W* Find(QDialog& d, const char* name) {
        auto* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

// What `v4l2-ctl -L` lists of the fake camera, and the widget each gets.
struct KindCase {
    const char* name;
    const char* widget; // its class
    // The range and step are compared for sliders only. The value is compared for sliders, check
    // boxes and lists, but not for a button, which has none.
    int minimum, maximum, step, value;
    const char* items; // a list's texts, "|"-joined
    bool enabled;
};

TEST_F(CameraControls, EachControlIsShownByItsKindAsTheCameraListsIt) {
    const KindCase cases[] = {
        {"Brightness", "QSlider", -64, 64, 1, 0, "", true},
        {"Saturation", "QSlider", 0, 128, 1, 64, "", true},
        {"White Balance, Automatic", "QCheckBox", 0, 1, 0, 1, "", true},
        {"Power Line Frequency", "QComboBox", 0, 0, 0, 1, "Disabled|50 Hz|60 Hz", true},
        // under automatic white balance
        {"White Balance Temperature", "QSlider", 2800, 6500, 10, 4600, "", false},
        {"Auto Exposure", "QComboBox", 0, 0, 0, 3, "Manual Mode|Aperture Priority Mode", true},
        {"Pan, Reset", "QPushButton", 0, 0, 0, 0, "", true},
    };
    InDialog(
        [&](QDialog& d) {
            for (const KindCase& c : cases) {
                SCOPED_TRACE(c.name);
                // Looked up as a plain QWidget so that a control shown by the wrong kind of widget
                // is still found, and then fails on its class name below.
                QWidget* w = d.findChild<QWidget*>(c.name);
                ASSERT_NE(w, nullptr);
                EXPECT_STREQ(w->metaObject()->className(), c.widget);
                EXPECT_EQ(w->isEnabled(), c.enabled);
                if (auto* slider = qobject_cast<QSlider*>(w)) {
                    EXPECT_EQ(slider->minimum(), c.minimum);
                    EXPECT_EQ(slider->maximum(), c.maximum);
                    EXPECT_EQ(slider->singleStep(), c.step);
                    EXPECT_EQ(slider->value(), c.value);
                    auto* shown = d.findChild<QLabel*>(QString(c.name) + "/value");
                    ASSERT_NE(shown, nullptr);
                    EXPECT_EQ(shown->text(), QString::number(c.value));
                    // At its default, which the Default button would set.
                    auto* reset = d.findChild<QPushButton*>(QString(c.name) + "/default");
                    ASSERT_NE(reset, nullptr);
                    EXPECT_FALSE(reset->isEnabled());
                } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                    EXPECT_EQ(box->isChecked(), c.value != 0);
                } else if (auto* list = qobject_cast<QComboBox*>(w)) {
                    QStringList items;
                    for (int i = 0; i < list->count(); ++i)
                        items << list->itemText(i);
                    EXPECT_EQ(items.join("|").toStdString(), c.items);
                    // The item's data is the camera's menu value, not the row. Auto Exposure lists
                    // two items, yet its value is 3: "Aperture Priority Mode" stands in row 1 and
                    // carries 3, while "Manual Mode" in row 0 carries 1.
                    EXPECT_EQ(list->currentData().toInt(), c.value);
                }
            }
        },
        false);
}

// A change reaches the camera at once; the states and values shown are the camera's after it.
TEST_F(CameraControls, EachChangeIsSetAndEveryControlReadBack) {
    InDialog(
        [&](QDialog& d) {
            auto* automatic = Find<QCheckBox>(d, "White Balance, Automatic");
            auto* temperature = Find<QSlider>(d, "White Balance Temperature");
            ASSERT_TRUE(automatic && temperature);
            // Automatic white balance starts on, so this click turns it off, which is what enables
            // the temperature slider.
            automatic->click();
            EXPECT_EQ(Value("White Balance, Automatic"), 0);
            EXPECT_TRUE(temperature->isEnabled()) << "refreshed after the change";
            temperature->setValue(5004); // the camera rounds to its steps of 10
            EXPECT_EQ(Value("White Balance Temperature"), 5000);
            // The slider was put at 5004, so reading 5000 here shows that the camera's answer was
            // written back to the widget.
            EXPECT_EQ(temperature->value(), 5000);
            EXPECT_EQ(Find<QLabel>(d, "White Balance Temperature/value")->text(), "5000");
            auto* reset = Find<QPushButton>(d, "White Balance Temperature/default");
            ASSERT_TRUE(reset && reset->isEnabled());
            reset->click();
            EXPECT_EQ(Value("White Balance Temperature"), 4600);
            // Left away from the default of 4600, so that the check after OK can tell a kept value
            // from a reset one.
            temperature->setValue(3000);
            auto* mains = Find<QComboBox>(d, "Power Line Frequency");
            ASSERT_TRUE(mains);
            mains->setCurrentIndex(mains->findText("60 Hz"));
            // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test
            // emits it itself.
            emit mains->activated(mains->currentIndex()); // as a user's pick
            EXPECT_EQ(Value("Power Line Frequency"), 2);
            // Turning automatic back on disables the slider but must not lose the temperature:
            // 3000 is still expected once the dialog has closed.
            automatic->click();
            EXPECT_FALSE(temperature->isEnabled());
        },
        true);
    EXPECT_EQ(Value("White Balance, Automatic"), 1);
    EXPECT_EQ(Value("White Balance Temperature"), 3000);
    EXPECT_EQ(Value("Power Line Frequency"), 2);
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the camera still streams";
}

TEST_F(CameraControls, CancelPutsBackTheValuesTheDialogOpenedWith) {
    InDialog(
        [&](QDialog& d) {
            auto* automatic = Find<QCheckBox>(d, "White Balance, Automatic");
            auto* brightness = Find<QSlider>(d, "Brightness");
            auto* exposure = Find<QComboBox>(d, "Auto Exposure");
            ASSERT_TRUE(automatic && brightness && exposure);
            // Switched off first, since the temperature is disabled under automatic white balance.
            automatic->click();
            Find<QSlider>(d, "White Balance Temperature")->setValue(6000);
            brightness->setValue(40);
            exposure->setCurrentIndex(exposure->findText("Manual Mode"));
            emit exposure->activated(exposure->currentIndex());
            EXPECT_EQ(Value("Brightness"), 40) << "set while the dialog is open";
            EXPECT_EQ(Value("Auto Exposure"), 1);
        },
        false);
    // Temperature has to be back at 4600 even though automatic, which disables it, is restored as
    // well.
    EXPECT_EQ(Value("White Balance, Automatic"), 1);
    EXPECT_EQ(Value("White Balance Temperature"), 4600);
    EXPECT_EQ(Value("Brightness"), 0);
    EXPECT_EQ(Value("Auto Exposure"), 3);
}

// The press reaches the camera: another handle that listens hears it.
TEST_F(CameraControls, AButtonIsPressedOnTheCamera) {
    // Non-blocking, so that asking for an event when there is none fails at once instead of
    // waiting.
    const int listener = ::open("/dev/video0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(listener, 0);
    v4l2_event_subscription sub{};
    sub.type = V4L2_EVENT_CTRL;
    sub.id = V4L2_CID_PAN_RESET;
    // Subscribed before the dialog opens, as a handle hears only of changes made after it
    // subscribed. No initial event is requested, so the queue starts empty.
    ASSERT_EQ(::ioctl(listener, VIDIOC_SUBSCRIBE_EVENT, &sub), 0);
    v4l2_event e{};
    EXPECT_NE(::ioctl(listener, VIDIOC_DQEVENT, &e), 0) << "nothing before the press";
    InDialog(
        [&](QDialog& d) {
            auto* button = Find<QPushButton>(d, "Pan, Reset");
            ASSERT_NE(button, nullptr);
            button->click();
            EXPECT_TRUE(Find<QLabel>(d, "controlError")->text().isEmpty());
        },
        false);
    ASSERT_EQ(::ioctl(listener, VIDIOC_DQEVENT, &e), 0);
    EXPECT_EQ(e.id, V4L2_CID_PAN_RESET);
    EXPECT_NE(::ioctl(listener, VIDIOC_DQEVENT, &e), 0) << "pressed once; Cancel presses nothing";
    ::close(listener);
}

// Controls changed on a camera the user then did not choose are put back with OK too.
TEST_F(CameraControls, OkKeepsTheChangesOfTheChosenSourceOnly) {
    // Stays in scope to the end of the test, so its brightness can still be read after the dialog
    // has closed.
    fakecam::ScopedCamera second(1, "node=/dev/video1,card=Other Cam,format=yuyv,size=320x240");
    InDialog(
        [&](QDialog& d) {
            auto* sources = Find<QComboBox>(d, "source");
            ASSERT_NE(sources, nullptr);
            const int mine = sources->currentIndex();
            sources->setCurrentIndex(sources->findData("v4l2:/dev/video1"));
            ASSERT_NE(sources->currentIndex(), mine);
            // The slider is looked up again after each switch of source, so no pointer from the
            // previous source's controls is used.
            Find<QSlider>(d, "Brightness")->setValue(30);
            EXPECT_EQ(Value("Brightness", "v4l2:/dev/video1"), 30);
            sources->setCurrentIndex(mine);
            EXPECT_EQ(Find<QSlider>(d, "Brightness")->value(), 0) << "this camera's own";
            Find<QSlider>(d, "Brightness")->setValue(-30);
        },
        true);
    // The chosen camera keeps -30, while the other goes from 30 back to the 0 it had when the
    // dialog opened.
    EXPECT_EQ(Value("Brightness"), -30);
    EXPECT_EQ(Value("Brightness", "v4l2:/dev/video1"), 0);
}

} // namespace
