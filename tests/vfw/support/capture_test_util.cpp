/*
 * Gives the capture engine's tests a folder tied to an object's lifetime, a ready-made request
 * with tone audio, polling, and a check of the frames read back from a file. A test typically
 * builds a request for a path in the folder, waits for the capture, probes the file and passes the
 * result to the sequence check. That check reports the first problem as text, so an empty string
 * means success.
 */
#include "vfw/support/capture_test_util.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace glimra::vfw::testing {

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "glimra-capture-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Entries cannot be removed from a folder without write permission, so the owner's rights come
    // back first. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

CaptureRequest SequenceRequest(const std::string& path, int fps, int seconds) {
    CaptureRequest r;
    r.path = path;
    // Rounds to the nearest microsecond: 15 fps gives 1000007 / 15 = 66667, where plain division
    // would give 66666.
    r.setup.dwRequestMicroSecPerFrame = DWORD((1'000'000 + fps / 2) / fps);
    r.setup.wPercentDropForError = 100; // only the test about drops counts them as an error
    // Zero seconds means no time limit.
    r.setup.fLimitEnabled = seconds > 0;
    r.setup.wTimeLimit = UINT(seconds);
    r.setup.vKeyAbort = 0x1B;
    r.audioSource = "tone";
    r.audioFormat = Pcm(11025, 8, 1);
    return r;
}

WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The condition is tested before the clock, so it is checked at least once even with a
        // zero timeout.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string CheckFrameSequence(const AviVideoInfo& video, DWORD dropped) {
    std::ostringstream why;
    std::int64_t missing = 0;
    for (std::size_t i = 0; i < video.numbers.size(); ++i) {
        if (video.numbers[i] < 0) {
            why << "frame " << i << " carries no readable frame number";
            return why.str();
        }
        if (i == 0) continue;
        std::int64_t step = video.numbers[i] - video.numbers[i - 1];
        if (step < 1) {
            why << "frame " << i << " repeats or reverses: " << video.numbers[i - 1] << " then "
                << video.numbers[i];
            return why.str();
        }
        if (video.timeSlots[i] <= video.timeSlots[i - 1]) {
            why << "timestamps of frames " << i - 1 << " and " << i << " do not increase";
            return why.str();
        }
        // Numbers 4 and then 7 add 2 missing. Gaps before the first frame or after the last one
        // are not seen here.
        missing += step - 1;
    }
    if (missing > std::int64_t(dropped)) {
        why << missing << " frame numbers are missing but only " << dropped
            << " frames were counted as dropped";
        return why.str();
    }
    return {};
}

std::int64_t FileSize(const std::string& path) {
    struct stat st {};
    // -1 tells a file that cannot be examined from an empty one, which gives 0.
    return ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : -1;
}

} // namespace glimra::vfw::testing
