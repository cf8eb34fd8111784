/*
 * Forks a helper that captures into a file, follows the file's growth from this process, ends the
 * helper with a signal, and reads back what is left. A positive pid_ marks a child that is not yet
 * reaped; whichever method reaps it sets pid_ to -1, so a later call or the destructor cannot
 * signal a reused process number. WaitForHeaderFrames polls HeaderFrames while the helper writes.
 * ReadCaptureFile needs just the path and counts through FFmpeg what can still be demuxed and
 * decoded.
 */
#include "crashsafe/support/helper_process.h"

#include "vfw/files/avi_layout.h"
#include "vfw/files/avi_repair.h"
#include "vfw/files/unique_fd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace glimra::crashsafe {

HelperCapture::HelperCapture(const std::string& file, const std::string& codec, bool yield)
    : file_(file), log_(file + ".log") {
    pid_ = ::fork();
    if (pid_ == 0) {
        // Both output streams go to the log, emptied first, where Output reads them. If exec fails
        // the child leaves with 127 through _exit, which skips the exit handlers and stdio buffers
        // copied from the test process.
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(GLIMRA_CRASHSAFE_HELPER, GLIMRA_CRASHSAFE_HELPER, file.c_str(), codec.c_str(),
                yield ? "1" : "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

HelperCapture::~HelperCapture() {
    if (pid_ > 0) Signal(SIGKILL);
}

bool HelperCapture::WaitForHeaderFrames(std::int64_t frames) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
        // The frames are checked before the child, so a helper that wrote enough and then ended
        // still counts as success.
        if (HeaderFrames(file_) >= frames) return true;
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs; a match means it was reaped here.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int HelperCapture::Signal(int sig) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    int status = 0;
    // A signal arriving in this process can interrupt the wait, which is then repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

std::string HelperCapture::Output() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::int64_t HeaderFrames(const std::string& file) {
    vfw::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return -1;
    std::vector<std::uint8_t> head(64 * 1024);
    const ssize_t n = ::pread(fd.get(), head.data(), head.size(), 0);
    if (n <= 0) return -1;
    const auto layout = vfw::ReadAviLayout(head.data(), std::size_t(n));
    // The four-byte count must lie wholly within the bytes read: at offset 48 it needs n to be at
    // least 52.
    if (!layout || layout->avihFramesAt + 4 > n) return -1;
    return vfw::Le32(head.data() + layout->avihFramesAt);
}

ReadBack ReadCaptureFile(const std::string& file) {
    ReadBack r;
    {
        vfw::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0)
            r.hasIndex = vfw::CaptureFileFinished(fd.get(), st.st_size);
    }
    AVFormatContext* fmt = nullptr;
    if (int err = avformat_open_input(&fmt, file.c_str(), nullptr, nullptr); err < 0) {
        char text[128];
        av_strerror(err, text, sizeof text);
        r.error = text;
        return r;
    }
    avformat_find_stream_info(fmt, nullptr);
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        r.error = "no video stream";
        avformat_close_input(&fmt);
        return r;
    }
    AVStream* st = fmt->streams[video];
    r.opened = true;
    r.headerFrames = st->nb_frames;
    r.headerSeconds = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            // Timestamps count slots from 0, so a last pts of 9 means 10 slots. Empty packets
            // raise this count too, but neither of the picture counts.
            if (pkt->pts != AV_NOPTS_VALUE) r.slots = std::max<std::int64_t>(r.slots, pkt->pts + 1);
            if (pkt->size > 0) {
                bool decoded = avcodec_send_packet(dec, pkt) >= 0 &&
                               avcodec_receive_frame(dec, frame) >= 0;
                decoded ? ++r.pictures : ++r.undecodable;
            }
        }
        av_packet_unref(pkt);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return r;
}

} // namespace glimra::crashsafe
