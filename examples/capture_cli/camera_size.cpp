/*
 * Reads a V4L2 camera's current capture format with one query on a briefly opened descriptor,
 * leaving the device's settings as they were.
 */
#include "camera_size.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::optional<CameraFormat> CurrentCameraFormat(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Kept in a flag so that the descriptor is closed on both the null and the filled return.
    const bool asked = ::ioctl(fd, VIDIOC_G_FMT, &format) == 0;
    ::close(fd);
    // A zero side counts as no answer, so a returned format has nonzero width and height.
    if (!asked || format.fmt.pix.width == 0 || format.fmt.pix.height == 0) return std::nullopt;
    return CameraFormat{int(format.fmt.pix.width), int(format.fmt.pix.height),
                        format.fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG};
}
