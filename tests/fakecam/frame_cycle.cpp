/*
 * Draws the test pictures ahead and keeps them as ready-made frames. FrameCycle::Get looks the
 * settings' key up in a map; on a miss CycleBuilder draws BGR images and either converts them to
 * YUYV or encodes them as JPEG. A JPEG cycle is first sought in a cache file and written there
 * after encoding, while a YUYV cycle stays in memory. The map is shared between threads, and its
 * mutex is not held during the drawing. A finished cycle is handed out as a shared const object,
 * so reading its frames needs no lock.
 */
#include "frame_cycle.h"

#include "real_calls.h"
#include "vfw/drivers/frame_number_strip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <linux/videodev2.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace fakecam {

// The key names both the map entry and the cache file, so whatever changes the frames' bytes has
// to show in it: after a change to the drawing or encoding, an unchanged ending would let old
// files be replayed. Default controls at 640x480 give "mjpeg-640x480-b0-c32-s64-v2". Any fourcc
// but MJPEG counts as yuyv, as in Get.
std::string PictureSettings::Key() const {
    return std::string(fourcc == V4L2_PIX_FMT_MJPEG ? "mjpeg" : "yuyv") + "-" + std::to_string(width) + "x" +
           std::to_string(height) + "-b" + std::to_string(brightness) + "-c" + std::to_string(contrast) + "-s" +
           std::to_string(saturation) + "-v2";
}

namespace {

// The controls can push a channel outside a byte: 255 at contrast 32 and brightness 64 comes to
// 127 + 128 + 128 = 383, which a plain cast would wrap to 127.
std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

constexpr int kFrames = kCycleLength + 1; // the cycle and the flash

// Frame `index` of the cycle as top-down BGR24, the picture controls applied, then the strip;
// the flash after the cycle.
std::vector<std::uint8_t> Draw(const PictureSettings& s, int index) {
    if (index == kCycleLength) return std::vector<std::uint8_t>(std::size_t(3) * s.width * s.height, 255);
    static const std::uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                            {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {40, 40, 40}};
    const int w = s.width, h = s.height, stride = 3 * w;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(stride) * h);
    const int shift = index * w / kCycleLength;
    const int square = std::max(8, h / 5);
    // Dividing by 29 rather than 30 brings the square to the far corner on the last frame: at
    // 640x480 it is 96 wide and sx runs from 0 to 544.
    const int sx = index * (w - square) / (kCycleLength - 1);
    const int sy = index * (h - square) / (kCycleLength - 1);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bgr.data() + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const auto* bar = bars[((x + shift) % w) * 8 / w];
            const bool inSquare = x >= sx && x < sx + square && y >= sy && y < sy + square;
            for (int c = 0; c < 3; ++c) {
                // Bars brighten downwards: with 480 rows, 255 gives 127 in the top row and 254 in
                // the bottom one. The square's 128 has no colour and is the pivot of the contrast
                // step, so of the three controls just brightness moves it.
                int v = inSquare ? 128 : bar[c] * (h + y) / (2 * h);
                row[3 * x + c] = static_cast<std::uint8_t>(v);
            }
            // Taken before the loop below overwrites the channels, since all three are scaled
            // about the same gray.
            const int gray = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3;
            for (int c = 0; c < 3; ++c) {
                int v = gray + (row[3 * x + c] - gray) * s.saturation / 64;
                // Contrast works about 128 and brightness is added after it: 200 at contrast 64
                // and brightness -10 becomes 72 * 2 + 128 - 20 = 252.
                v = (v - 128) * s.contrast / 32 + 128 + 2 * s.brightness;
                row[3 * x + c] = Clamp(v);
            }
        }
    }
    glimra::vfw::DrawFrameNumber(bgr.data(), w, h, stride, index);
    return bgr;
}

struct Scaler {
    SwsContext* context = nullptr;
    ~Scaler() { sws_freeContext(context); }
};

void Report(const std::string& message) {
    const std::string line = "glimra-fakecam: " + message + "\n";
    real::write(2, line.data(), line.size());
}

std::string CacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : (home && *home ? std::string(home) + "/.cache" : "/tmp");
    return base + "/glimra-fakecam";
}

// A read may bring fewer bytes than asked, hence the loop. End of file before `size` bytes counts
// as failure, which is how Load notices a file cut short.
bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = real::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = real::write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::uint32_t kCacheMagic = 0x31434647; // "GFC1"

} // namespace

// FrameCycle's friend, which fills its private frames_. Convert, Encode and Load append, so they
// need an empty cycle, and the flash must come last, where Flash() looks for it.
struct CycleBuilder {
    static bool Convert(const PictureSettings& s, FrameCycle& cycle) {
        Scaler scaler;
        scaler.context = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height, AV_PIX_FMT_YUYV422,
                                        SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler.context) return false;
        for (int i = 0; i < kFrames; ++i) {
            const auto bgr = Draw(s, i);
            std::vector<std::uint8_t> yuyv(2u * s.width * s.height);
            const std::uint8_t* src[1] = {bgr.data()};
            const int srcStride[1] = {3 * s.width};
            std::uint8_t* dst[1] = {yuyv.data()};
            const int dstStride[1] = {2 * s.width};
            sws_scale(scaler.context, src, srcStride, 0, s.height, dst, dstStride);
            cycle.frames_.push_back(std::move(yuyv));
        }
        return true;
    }

    static bool Encode(const PictureSettings& s, FrameCycle& cycle) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec) return false;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        Scaler scaler;
        bool ok = ctx && frame && packet;
        if (ok) {
            ctx->width = s.width;
            ctx->height = s.height;
            ctx->pix_fmt = AV_PIX_FMT_YUVJ422P;
            ctx->time_base = AVRational{1, 30};
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = FF_QP2LAMBDA * 4;
            // With frame threads the encoder may hold packets back, and the send-then-receive pair
            // in the loop would find none for its frame.
            ctx->thread_count = 1;
            ok = avcodec_open2(ctx, codec, nullptr) == 0;
        }
        if (ok) {
            frame->format = AV_PIX_FMT_YUVJ422P;
            frame->width = s.width;
            frame->height = s.height;
            ok = av_frame_get_buffer(frame, 0) == 0;
            // Planar 4:2:2 in full range is what yuvj422p means; naming it so keeps swscale quiet.
            scaler.context = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height,
                                            AV_PIX_FMT_YUV422P, SWS_POINT, nullptr, nullptr, nullptr);
            ok = ok && scaler.context;
            if (ok) {
                const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
                // Full range (1) on both sides keeps 0..255; the closing 0, 1 << 16, 1 << 16 are
                // neutral brightness, contrast and saturation in 16.16 fixed point.
                sws_setColorspaceDetails(scaler.context, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
            }
        }
        for (int i = 0; ok && i < kFrames; ++i) {
            const auto bgr = Draw(s, i);
            const std::uint8_t* src[1] = {bgr.data()};
            const int srcStride[1] = {3 * s.width};
            // The encoder may still hold a reference to the last picture's buffer; this gives the
            // frame one of its own before it is drawn over.
            ok = av_frame_make_writable(frame) == 0;
            if (!ok) break;
            sws_scale(scaler.context, src, srcStride, 0, s.height, frame->data, frame->linesize);
            frame->pts = i;
            ok = avcodec_send_frame(ctx, frame) == 0 && avcodec_receive_packet(ctx, packet) == 0;
            if (ok) {
                cycle.frames_.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
        return ok;
    }

    static bool Load(const std::string& path, FrameCycle& cycle) {
        const int fd = real::open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) return false;
        struct stat st{};
        bool ok = syscall(SYS_fstat, fd, &st) == 0;
        std::uint32_t header[2] = {};
        ok = ok && ReadAll(fd, header, sizeof header) && header[0] == kCacheMagic && header[1] == kFrames;
        std::size_t total = sizeof header;
        for (int i = 0; ok && i < kFrames; ++i) {
            std::uint32_t size = 0;
            // A damaged length is caught against the file's size before it sizes a vector. `total`
            // counts the 8 header bytes and, for each frame, 4 bytes of length plus the data.
            ok = ReadAll(fd, &size, sizeof size) && size > 0 && total + 4 + size <= static_cast<std::size_t>(st.st_size);
            if (!ok) break;
            std::vector<std::uint8_t> data(size);
            ok = ReadAll(fd, data.data(), size);
            total += 4 + size;
            cycle.frames_.push_back(std::move(data));
        }
        real::close(fd);
        // Bytes left over after the last frame also rule the file out. The clearing matters
        // because Get then passes the same cycle to Encode, which appends.
        ok = ok && total == static_cast<std::size_t>(st.st_size);
        if (!ok) cycle.frames_.clear();
        return ok;
    }

    // Written under a name of its own, then renamed, so a reader never sees half a file.
    static void Store(const std::string& dir, const std::string& path, const FrameCycle& cycle) {
        // Failures here are ignored: the folders often exist already, and a missing one shows at
        // the open below. Nothing is reported, as the cycle in memory works without the file.
        std::string parent = dir.substr(0, dir.rfind('/'));
        syscall(SYS_mkdirat, AT_FDCWD, parent.c_str(), 0755);
        syscall(SYS_mkdirat, AT_FDCWD, dir.c_str(), 0755);
        // Process and thread ids keep two writers of the same cycle off each other's temporary
        // file.
        const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(gettid());
        const int fd = real::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const std::uint32_t header[2] = {kCacheMagic, kFrames};
        bool ok = WriteAll(fd, header, sizeof header);
        for (const auto& f : cycle.frames_) {
            const auto size = static_cast<std::uint32_t>(f.size());
            ok = ok && WriteAll(fd, &size, sizeof size) && WriteAll(fd, f.data(), f.size());
        }
        real::close(fd);
        if (!ok || syscall(SYS_renameat, AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str()) != 0)
            syscall(SYS_unlinkat, AT_FDCWD, temp.c_str(), 0);
    }
};

std::shared_ptr<const FrameCycle> FrameCycle::Get(const PictureSettings& settings) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FrameCycle>> prepared;
    const std::string key = settings.Key();
    {
        // Held for the lookup alone, so one thread's encoding does not hold up another that wants
        // a ready cycle.
        std::lock_guard lock(mutex);
        if (auto it = prepared.find(key); it != prepared.end()) return it->second;
    }
    auto cycle = std::make_shared<FrameCycle>();
    bool ok;
    if (settings.fourcc == V4L2_PIX_FMT_MJPEG) {
        const std::string dir = CacheDir();
        const std::string path = dir + "/" + key + ".bin";
        ok = CycleBuilder::Load(path, *cycle);
        if (!ok) {
            ok = CycleBuilder::Encode(settings, *cycle);
            if (ok) CycleBuilder::Store(dir, path, *cycle);
        }
    } else {
        ok = CycleBuilder::Convert(settings, *cycle);
    }
    if (!ok) {
        Report("cannot prepare the frames for " + key);
        return nullptr;
    }
    std::lock_guard lock(mutex);
    // A handful of cycles at most: raw 1080p ones are large.
    if (prepared.size() >= 4) prepared.clear();
    // If another thread stored the same key meanwhile, emplace keeps that cycle and this one is
    // dropped, so both callers share one object.
    return prepared.emplace(key, cycle).first->second;
}

} // namespace fakecam
