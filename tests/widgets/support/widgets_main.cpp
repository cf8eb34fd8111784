// The widget tests' program: the userspace cameras are preloaded, then a Qt host application
// is made as a host program makes it (once tests run, not when they are only listed).
#include <fakecam/fakecam.h>
#include <gmock/gmock.h>

#include <QApplication>

#include <memory>

namespace {

class HostApplication : public ::testing::Environment {
  public:
    HostApplication(int argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
};

} // namespace

int main(int argc, char** argv) {
    fakecam::PreloadSelf(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    testing::AddGlobalTestEnvironment(new HostApplication(argc, argv));
    return RUN_ALL_TESTS();
}
