// Formats, frame sizes and intervals, frame rate and the one input, as a UVC webcam answers.
#include "ioctl_call.h"

#include <cstring>

namespace fakecam {

namespace {

bool Capture(std::uint32_t type) {
    return type == V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

void FillPix(v4l2_pix_format& pix, std::uint32_t fourcc, Size size) {
    // The caller's whole structure is wiped first, so the fields not set below go back as zero
    // instead of whatever the program passed in.
    std::memset(&pix, 0, sizeof pix);
    pix.width = static_cast<std::uint32_t>(size.width);
    pix.height = static_cast<std::uint32_t>(size.height);
    pix.pixelformat = fourcc;
    pix.field = V4L2_FIELD_NONE;
    pix.bytesperline = BytesPerLine(fourcc, size);
    pix.sizeimage = ImageSize(fourcc, size);
    pix.colorspace = V4L2_COLORSPACE_SRGB;
    pix.priv = V4L2_PIX_FMT_PRIV_MAGIC;
}

// TRY_FMT's answer: an offered format (the first when the one asked for is not), the nearest size.
void Adjust(v4l2_pix_format& pix) {
    const std::uint32_t fourcc = Offered(pix.pixelformat) ? pix.pixelformat : Formats().front();
    // The cap comes before the cast because a width above INT_MAX would turn negative as an int.
    // 100000 becomes 65536, which is still far beyond 1920 and so picks the same size.
    const Size size = NearestSize(static_cast<int>(std::min<std::uint32_t>(pix.width, 1 << 16)),
                                  static_cast<int>(std::min<std::uint32_t>(pix.height, 1 << 16)));
    FillPix(pix, fourcc, size);
}

void FillParm(v4l2_streamparm& parm, int fps) {
    // Only the union is cleared; the buffer type beside it stays as the caller set it.
    std::memset(&parm.parm, 0, sizeof parm.parm);
    parm.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    parm.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(fps)};
}

} // namespace

// Answers with 0 or a positive errno value, and with ENOTTY for a request not handled here. The
// output goes into the caller's own structure through call.arg.
int FormatIoctl(IoctlCall& call) {
    Device& d = *call.device;
    // Held for the whole call, so format, size and rate are read and changed as one set.
    std::lock_guard lock(d.state);
    switch (call.request) {
    case VIDIOC_ENUM_FMT: {
        auto& f = *static_cast<v4l2_fmtdesc*>(call.arg);
        if (!Capture(f.type) || f.index >= Formats().size()) return EINVAL;
        // Index and type are the caller's input and would be lost in the memset, so they are saved
        // and put back.
        const std::uint32_t index = f.index, type = f.type;
        std::memset(&f, 0, sizeof f);
        f.index = index;
        f.type = type;
        f.pixelformat = Formats()[index];
        const bool mjpeg = f.pixelformat == V4L2_PIX_FMT_MJPEG;
        f.flags = mjpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
        std::strcpy(reinterpret_cast<char*>(f.description), mjpeg ? "Motion-JPEG" : "YUYV 4:2:2");
        return 0;
    }
    case VIDIOC_G_FMT: {
        auto& f = *static_cast<v4l2_format*>(call.arg);
        if (!Capture(f.type)) return EINVAL;
        FillPix(f.fmt.pix, d.fourcc, d.size);
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto& f = *static_cast<v4l2_format*>(call.arg);
        if (!Capture(f.type)) return EINVAL;
        Adjust(f.fmt.pix);
        // TRY_FMT leaves before the busy check, so it answers even while the camera streams.
        if (call.request == VIDIOC_TRY_FMT) return 0;
        // Existing buffers were made for the current image size, so the format cannot change until
        // they are freed, even when streaming has stopped.
        if (d.streaming || !d.buffers.empty()) return EBUSY;
        d.fourcc = f.fmt.pix.pixelformat;
        d.size = {static_cast<int>(f.fmt.pix.width), static_cast<int>(f.fmt.pix.height)};
        // The old rate may not exist for the new format. Going from YUYV 640x480 at 30 fps to
        // 1280x720 ends at 10 fps.
        d.fps = NearestRate(d.fourcc, d.size, d.fps);
        // The prepared pictures belong to the old format and size.
        d.cycle.reset();
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto& f = *static_cast<v4l2_frmsizeenum*>(call.arg);
        if (!Offered(f.pixel_format) || f.index >= Sizes().size()) return EINVAL;
        const Size s = Sizes()[f.index];
        std::memset(f.reserved, 0, sizeof f.reserved);
        f.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        f.discrete = {static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height)};
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto& f = *static_cast<v4l2_frmivalenum*>(call.arg);
        if (!Offered(f.pixel_format)) return EINVAL;
        const Size asked{static_cast<int>(f.width), static_cast<int>(f.height)};
        bool offered = false;
        // Unlike TRY_FMT, this needs an exact match: 800x600 gets EINVAL, not the rates of a
        // nearby size.
        for (const auto& s : Sizes())
            offered |= s.width == asked.width && s.height == asked.height;
        const auto rates = Rates(f.pixel_format, asked);
        if (!offered || f.index >= rates.size()) return EINVAL;
        std::memset(f.reserved, 0, sizeof f.reserved);
        f.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        f.discrete = {1, static_cast<std::uint32_t>(rates[f.index])};
        return 0;
    }
    case VIDIOC_G_PARM: {
        auto& p = *static_cast<v4l2_streamparm*>(call.arg);
        if (!Capture(p.type)) return EINVAL;
        FillParm(p, d.fps);
        return 0;
    }
    case VIDIOC_S_PARM: {
        auto& p = *static_cast<v4l2_streamparm*>(call.arg);
        if (!Capture(p.type)) return EINVAL;
        if (d.streaming) return EBUSY;
        // A copy, because FillParm clears the union this comes from.
        const auto tpf = p.parm.capture.timeperframe;
        // As the UVC driver: no denominator is the longest interval, no numerator the shortest.
        const auto rates = Rates(d.fourcc, d.size);
        // The rates run from fastest to slowest, so the back is the longest interval. Testing the
        // denominator first also settles 0/0, and the division below never sees a zero numerator.
        if (tpf.denominator == 0)
            d.fps = rates.back();
        else if (tpf.numerator == 0)
            d.fps = rates.front();
        else
            d.fps = NearestRate(d.fourcc, d.size, static_cast<double>(tpf.denominator) / tpf.numerator);
        // The program gets back the rate really chosen: asking for 1/20 at YUYV 640x480 returns
        // 1/15.
        FillParm(p, d.fps);
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto& in = *static_cast<v4l2_input*>(call.arg);
        if (in.index != 0) return EINVAL;
        std::memset(&in, 0, sizeof in);
        std::strcpy(reinterpret_cast<char*>(in.name), "Camera 1");
        in.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(call.arg) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *static_cast<int*>(call.arg) == 0 ? 0 : EINVAL;
    default:
        return ENOTTY;
    }
}

} // namespace fakecam
