// Lets a program ask whether the library is loaded (fakecam::PreloadSelf does).
extern "C" __attribute__((visibility("default"))) int glimra_fakecam_present() {
    return 1;
}
