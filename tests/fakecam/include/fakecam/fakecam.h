// A V4L2 webcam in userspace for tests: libglimra_fakecam.so, preloaded with LD_PRELOAD,
// answers for the configured device nodes as a UVC webcam's driver does.
//
// Cameras come from GLIMRA_FAKECAM_CAMERA0 .. GLIMRA_FAKECAM_CAMERA15, each a comma list
//   node=/dev/video0,format=yuyv|mjpeg,size=WxH,fps=N,card=NAME,fault=FAULT,fault=FAULT...
// (defaults: /dev/videoN, yuyv, 640x480, 30 fps, card "Glimra Test Camera"; camera 0 with the
// defaults when no variable is set). QUERYCAP's bus_info is "platform:glimra-fakecam-<n>".
// returnnode=PATH has the camera come back from an unplug at PATH (in the same folder, as udev
// gives a camera plugged in again the next free number) and no longer at its node. A node's variable is read when it is opened while no
// descriptor of it is open, so a test can change it between opens.
//
// Offered: YUYV and MJPEG at 160x120, 320x240, 640x480, 1280x720, 1920x1080; MJPEG at 30 and
// 15 fps at every size, YUYV at 30 and 15 fps up to 640x480 and at 10 and 5 fps above.
//
// Frames: a cycle of 30 prepared images replayed in turn. The frame with V4L2 sequence s is
// cycle image s % 30, and its frame-number strip (glimra::vfw::DecodeFrameNumber) reads s % 30;
// so order and drops show in strip and sequence together. Brightness, contrast and saturation
// change the picture (not the strip). MJPEG frames are real JPEGs (yuvj422p).
//
// Faults (fault=FAULT, several allowed; N counts V4L2 sequence numbers from STREAMON):
//   drop@N[:C]       C frames (default 1) from N are not delivered; the sequence jumps
//   stall@N:MS       no frame for MS ms before frame N
//   unplug@N[:BACK]  from frame N every call on open descriptors fails with ENODEV, poll gives
//                    POLLERR, open and stat give ENOENT; after BACK ms the node is back and a
//                    new open works. Fires once per process and node. A real file the test made at
//                    the node's path is removed then and made again when the node is back, so
//                    that a watch on its folder sees both, as udev's node in /dev (the file
//                    comes back at returnnode=PATH where that is given).
//                    With GLIMRA_FAKECAM_DEAD_CALLS naming a file, every call on a descriptor
//                    after one was answered ENODEV (ioctl, mmap, read; close is the one a client
//                    should make) appends "node=NODE call=NAME" there.
//   corrupt@N        frame N's JPEG is cut short in its scan data and has no EOI (a YUYV frame
//                    gets V4L2_BUF_FLAG_ERROR)
//   slowfirst:MS     the first frame after STREAMON comes MS ms late
//
// Timing (for sound-and-picture tests):
//   flash=MS     frames are taken on CLOCK_MONOTONIC's grid (frame k at k / fps s, stamped so),
//                and the one taken at each multiple of MS ms is all white
//   latency=MS   each frame is handed out MS ms after the instant its timestamp states
//                (frames taken on the grid as with flash)
//
// Each streaming device's frames come from a thread named "fakecam-produce". With
// GLIMRA_FAKECAM_CPU_REPORT naming a file, each such thread appends as it ends (STREAMOFF,
// REQBUFS 0, the last close) "node=NODE producer_cpu_ns=N frames=F": its own CPU time, which a
// benchmark takes off the client process's.
//
// With GLIMRA_FAKECAM_CALL_LOG naming a file, every stream call that succeeds appends a line
// "node=NODE CALL": VIDIOC_S_FMT FOURCC WxH, VIDIOC_S_PARM N/D (the interval granted),
// VIDIOC_REQBUFS N, VIDIOC_STREAMON, VIDIOC_STREAMOFF, VIDIOC_DQBUF sequence=S; so a test sees
// whether a camera was restarted and which frames were taken from it, in order.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifndef GLIMRA_FAKECAM_LIBRARY
#error "GLIMRA_FAKECAM_LIBRARY comes from glimra_use_fakecam() in CMake"
#endif

namespace fakecam {

namespace detail {

inline int FindSanitizer(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libasan.so")) {
        *static_cast<std::string*>(data) = info->dlpi_name;
        return 1;
    }
    return 0;
}

} // namespace detail

// Call first in main: when the library is not loaded, runs the program again with it in
// LD_PRELOAD (before anything already there; after the ASan runtime, which must come first).
inline void PreloadSelf(int /*argc*/, char** argv) {
    if (dlsym(RTLD_DEFAULT, "glimra_fakecam_present")) return;
    if (std::getenv("GLIMRA_FAKECAM_REEXEC")) {
        std::fprintf(stderr, "fakecam: %s did not load after re-exec\n", GLIMRA_FAKECAM_LIBRARY);
        std::exit(2);
    }
    std::string preload = GLIMRA_FAKECAM_LIBRARY;
    std::string sanitizer;
    dl_iterate_phdr(detail::FindSanitizer, &sanitizer);
    if (!sanitizer.empty()) preload = sanitizer + ":" + preload;
    if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("GLIMRA_FAKECAM_REEXEC", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("fakecam: re-exec");
    std::exit(2);
}

// Configures camera `index` (GLIMRA_FAKECAM_CAMERA<index>) for its lifetime; the variable's
// earlier state comes back afterwards.
class ScopedCamera {
public:
    ScopedCamera(int index, std::string settings) : name_("GLIMRA_FAKECAM_CAMERA" + std::to_string(index)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        setenv(name_.c_str(), settings.c_str(), 1);
    }
    ~ScopedCamera() {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedCamera(const ScopedCamera&) = delete;
    ScopedCamera& operator=(const ScopedCamera&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace fakecam
