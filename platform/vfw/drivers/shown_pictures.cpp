#include "vfw/drivers/shown_pictures.h"

#include "vfw/engine/frame_convert.h"

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE

extern "C" {
#include <jpeglib.h>
#include <libavutil/buffer.h>
#include <libavutil/macros.h>
}

namespace glimra::vfw {

namespace {

std::atomic<std::int64_t> wholeDecodes{0};
std::atomic<std::int64_t> reducedDecodes{0};
std::atomic<std::int64_t> lastReducedSize{0}; // width << 32 | height

// What a picture's rows are aligned to.
constexpr int kRowAlign = 64;
// The reductions the decoder makes cheaply: its DCT scaled to 4, 2 or 1 point a side of 8.
constexpr int kMostReduction = 3;

// libjpeg's errors come back here instead of ending the process; its warnings (damaged data it
// reads past) are counted, and a frame with any is taken as damaged.
struct Errors {
    jpeg_error_mgr manager; // first, for libjpeg's pointer to it
    std::jmp_buf escape;
    int warnings = 0;
};

[[noreturn]] void Escape(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->escape, 1);
}

void Note(j_common_ptr info, int level) {
    if (level < 0) ++reinterpret_cast<Errors*>(info->err)->warnings;
}

void Quiet(j_common_ptr) {}

// What a preview's 32-bit pixels are to libjpeg: 0xffRRGGBB in native order.
constexpr J_COLOR_SPACE kPixelLayout =
    AV_PIX_FMT_RGB32 == AV_PIX_FMT_BGRA ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The functions that libjpeg may leave by longjmp hold nothing that must be destroyed.

// Reads the JPEG's header and sets the decode up at its own size, in the quicker of the
// decoder's ways (its fast integer DCT, chroma widened by repeating it): a preview's picture.
// False when it is no JPEG this decoder reads.
bool Prepare(jpeg_decompress_struct& info, Errors& errors, const std::uint8_t* data,
             std::size_t bytes) {
    if (setjmp(errors.escape)) {
        jpeg_abort_decompress(&info);
        return false;
    }
    errors.warnings = 0;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_abort_decompress(&info);
        return false;
    }
    info.out_color_space = kPixelLayout;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_calc_output_dimensions(&info);
    return true;
}

// Decodes the prepared JPEG into rows of `stride` bytes from `rows`; false when it fails or
// reads damaged data.
bool Decode(jpeg_decompress_struct& info, Errors& errors, std::uint8_t* rows, std::ptrdiff_t stride) {
    if (setjmp(errors.escape)) {
        jpeg_abort_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows + stride * std::ptrdiff_t(info.output_scanline);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    if (info.output_scanline < info.output_height) {
        jpeg_abort_decompress(&info);
        return false;
    }
    jpeg_finish_decompress(&info);
    return errors.warnings == 0;
}

} // namespace

int JpegReduction(int width, int height, int shownWidth, int shownHeight) {
    int reduction = 0;
    // A side of n pixels reduced by 2^k is ceil(n / 2^k), as the decoder makes it.
    const auto reduced = [](int n, int k) { return (n + (1 << k) - 1) >> k; };
    while (reduction < kMostReduction && reduced(width, reduction + 1) >= shownWidth &&
           reduced(height, reduction + 1) >= shownHeight)
        ++reduction;
    return reduction;
}

struct ShownPictures::JpegLib {
    jpeg_decompress_struct info{};
    Errors errors;
    bool ready = false;

    JpegLib() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = Escape;
        errors.manager.emit_message = Note;
        errors.manager.output_message = Quiet;
        if (setjmp(errors.escape)) return; // out of memory
        jpeg_create_decompress(&info);
        ready = true;
    }
    ~JpegLib() {
        if (ready) jpeg_destroy_decompress(&info);
    }
};

ShownPictures::ShownPictures() : jpegLib_(std::make_unique<JpegLib>()) {}

ShownPictures::~ShownPictures() {
    av_buffer_pool_uninit(&pool_); // the pictures still out free their buffers themselves
}

AVFrame* ShownPictures::NewPicture(int width, int height) {
    // Rows padded as FFmpeg pads its own: its conversions write whole runs of pixels, past the
    // end of a row whose width is not a multiple of theirs.
    const int stride = FFALIGN(width * 4, kRowAlign);
    const int bytes = stride * height + kRowAlign;
    if (!pool_ || poolBytes_ != bytes) {
        av_buffer_pool_uninit(&pool_);
        pool_ = av_buffer_pool_init(static_cast<std::size_t>(bytes), av_buffer_alloc);
        poolBytes_ = bytes;
    }
    AVFrame* picture = pool_ ? av_frame_alloc() : nullptr;
    if (!picture) return nullptr;
    picture->buf[0] = av_buffer_pool_get(pool_);
    if (!picture->buf[0]) {
        av_frame_free(&picture);
        return nullptr;
    }
    picture->data[0] = picture->buf[0]->data;
    picture->linesize[0] = stride;
    picture->format = AV_PIX_FMT_RGB32;
    picture->width = width;
    picture->height = height;
    return picture;
}

std::shared_ptr<const AVFrame> ShownPictures::Make(const AVPacket& packet, int frameWidth,
                                                   int frameHeight, int width, int height) {
    // Sides kept within what a picture's bytes can be counted in.
    constexpr int kLargest = 16384;
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest || frameWidth <= 0 ||
        frameHeight <= 0 || frameWidth > kLargest || frameHeight > kLargest || !packet.data ||
        packet.size <= 0)
        return nullptr;
    const int reduction = JpegReduction(frameWidth, frameHeight, width, height);
    if (reduction == 0 && width == frameWidth && height == frameHeight)
        if (auto picture = Whole(packet, width, height)) return picture;
    return Reduced(packet, reduction, frameWidth, frameHeight, width, height);
}

std::shared_ptr<const AVFrame> ShownPictures::Whole(const AVPacket& packet, int width,
                                                    int height) {
    if (!jpegLib_->ready) return nullptr;
    jpeg_decompress_struct& info = jpegLib_->info;
    if (!Prepare(info, jpegLib_->errors, packet.data, std::size_t(packet.size))) return nullptr;
    std::shared_ptr<const AVFrame> picture;
    // Another size than the camera's: left to the other way, which scales.
    if (int(info.output_width) == width && int(info.output_height) == height)
        picture.reset(NewPicture(width, height), FreeFrame);
    if (!picture) {
        jpeg_abort_decompress(&info);
        return nullptr;
    }
    if (!Decode(info, jpegLib_->errors, picture->data[0], picture->linesize[0])) return nullptr;
    testing::CountJpegDecode(width, height, width, height);
    return picture;
}

std::shared_ptr<const AVFrame> ShownPictures::Reduced(const AVPacket& packet, int reduction,
                                                      int frameWidth, int frameHeight, int width,
                                                      int height) {
    if (!reducing_ || reduction_ != reduction) {
        reducing_.reset();
        reduction_ = -1;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!decoder) return nullptr;
        decoder->thread_count = 1;
        decoder->err_recognition = AV_EF_EXPLODE; // a damaged frame fails
        decoder->lowres = reduction;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
        reducing_ = std::move(decoder);
        reduction_ = reduction;
    }
    if (!decoded_) decoded_.reset(av_frame_alloc());
    if (!decoded_) return nullptr;
    if (avcodec_send_packet(reducing_.get(), &packet) < 0 ||
        avcodec_receive_frame(reducing_.get(), decoded_.get()) < 0 ||
        decoded_->decode_error_flags) {
        avcodec_flush_buffers(reducing_.get());
        av_frame_unref(decoded_.get());
        return nullptr;
    }
    testing::CountJpegDecode(decoded_->width, decoded_->height, frameWidth, frameHeight);
    std::shared_ptr<const AVFrame> picture(NewPicture(width, height), FreeFrame);
    const bool ready = ReadyScaler(scaler_, decoded_->width, decoded_->height,
                                   AVPixelFormat(decoded_->format), width, height,
                                   AV_PIX_FMT_RGB32, SWS_POINT);
    if (picture && ready)
        sws_scale(scaler_.get(), decoded_->data, decoded_->linesize, 0, decoded_->height,
                  picture->data, picture->linesize);
    av_frame_unref(decoded_.get());
    if (!ready) return nullptr;
    return picture;
}

namespace testing {

JpegDecodes CountedJpegDecodes() {
    JpegDecodes d;
    d.whole = wholeDecodes;
    d.reduced = reducedDecodes;
    const std::int64_t size = lastReducedSize;
    d.reducedWidth = int(size >> 32);
    d.reducedHeight = int(size & 0xFFFFFFFF);
    return d;
}

void CountJpegDecode(int width, int height, int frameWidth, int frameHeight) {
    if (width >= frameWidth && height >= frameHeight) {
        ++wholeDecodes;
        return;
    }
    ++reducedDecodes;
    lastReducedSize = std::int64_t(width) << 32 | height;
}

} // namespace testing

} // namespace glimra::vfw
