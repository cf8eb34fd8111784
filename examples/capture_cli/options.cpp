/*
 * Turns the argument list into an Options, or into nothing plus a one-line reason in `why`.
 * ParseOptions walks the arguments once: a switch sets its flag through a table, while a valued
 * option takes the next argument and hands numbers to the small parsers above it. Those parsers
 * report only success or failure, and ParseOptions words the message. A failure ends the walk at
 * once, so only the first bad argument is reported.
 */
#include "options.h"

#include <charconv>
#include <limits>
#include <map>
#include <set>

namespace {

// Digits only, from `min` up, or nothing: "2.5", "1x", "+3" and "" are all refused.
std::optional<unsigned> ParseWhole(const std::string& text, unsigned min,
                                   unsigned max = std::numeric_limits<int>::max()) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // Tested before from_chars so that the text must open with a digit; an empty string never has
    // its first character read.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    const auto [stop, err] = std::from_chars(text.data(), end, value);
    // `stop != end` catches trailing characters, as in "1x". 4294967296 fails through `err`, while
    // 3000000000 fits in an unsigned but exceeds the default `max`, which keeps the callers' casts
    // to int in range.
    if (err != std::errc() || stop != end || value < min || value > max) return std::nullopt;
    return value;
}

// Splits at the first 'x', so "640x480" gives 640 and 480, while "640x480x2" fails because "480x2"
// is not all digits. Both sides are parsed before either field is written.
bool ParseSize(const std::string& text, Options& o) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const auto w = ParseWhole(text.substr(0, x), 1), h = ParseWhole(text.substr(x + 1), 1);
    if (!w || !h) return false;
    o.width = int(*w);
    o.height = int(*h);
    return true;
}

bool ParseRate(const std::string& text, Options& o) {
    const auto slash = text.find('/');
    // Without a slash, substr(0, npos) is the whole text and the denominator is 1, so "30" becomes
    // 30/1. "30/" is refused because its denominator is empty.
    const auto num = ParseWhole(text.substr(0, slash), 1, 1000000);
    const auto den = slash == std::string::npos ? std::optional<unsigned>(1)
                                                : ParseWhole(text.substr(slash + 1), 1, 1000000);
    // A rate the capture can time: a frame period of 1 ms to 1000 s.
    if (!num || !den || *num > 1000ull * *den || *den > 1000ull * *num) return false;
    o.rateNum = *num;
    o.rateDen = *den;
    return true;
}

const std::map<std::string, bool Options::*> kSwitches{
    {"--help", &Options::help}, {"-h", &Options::help}, {"--version", &Options::version},
    {"--audio", &Options::audio}, {"--quiet", &Options::quiet}};
// Each name here needs its own branch in ParseOptions: the final else there takes whatever is left
// as --source.
const std::set<std::string> kValued{"--out", "--seconds", "--size", "--fps", "--codec",
                                    "--source"};

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& why) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (const auto s = kSwitches.find(flag); s != kSwitches.end()) {
            o.*(s->second) = true;
            continue;
        }
        if (!kValued.count(flag)) {
            why = "unknown option " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            why = flag + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, so "--out --quiet" names
        // a file "--quiet". A repeated option overwrites the earlier value.
        const std::string& value = args[++i];
        if (flag == "--out") {
            o.out = value;
        } else if (flag == "--seconds") {
            const auto seconds = ParseWhole(value, 1, 65535);
            if (!seconds) {
                why = "--seconds wants a whole number from 1 to 65535, not " + value;
                return std::nullopt;
            }
            o.seconds = int(*seconds);
        } else if (flag == "--size") {
            if (!ParseSize(value, o)) {
                why = "--size wants WxH in whole pixels, not " + value;
                return std::nullopt;
            }
        } else if (flag == "--fps") {
            if (!ParseRate(value, o)) {
                why = "--fps wants frames per second as N or N/M (1 ms to 1000 s a frame), not " +
                      value;
                return std::nullopt;
            }
        } else if (flag == "--codec") {
            o.codec = value;
        } else {
            o.source = value;
        }
    }
    // Checked after the loop, since --help or --version may come anywhere and lifts the need for
    // --out.
    if (!o.help && !o.version && o.out.empty()) {
        why = "--out is needed";
        return std::nullopt;
    }
    return o;
}

// The defaults in this text are written by hand: the 5 seconds repeats Options::seconds, so change
// both together.
std::string UsageText(const std::string& program) {
    return "usage: " + program +
           " --out FILE [--seconds N] [--size WxH] [--fps N|N/M] [--codec ENCODER]\n"
           "       [--source SOURCE] [--audio] [--quiet]\n"
           "       " + program + " --help | --version\n"
           "\n"
           "Captures the video source into the AVI file FILE for N seconds (default 5).\n"
           "  --size WxH       the frame size (default: the source's own size)\n"
           "  --fps N|N/M      frames per second, 30 or 30000/1001 (default 15)\n"
           "  --codec ENCODER  rawvideo, rgb24, mjpeg, mpeg4, libx264, ffv1, utvideo, huffyuv\n"
           "  --source SOURCE  testpattern, screen or v4l2:/dev/videoN (default: the first\n"
           "                   camera, else the test pattern)\n"
           "  --audio          record audio too (GLIMRA_AUDIO_SOURCE chooses the device)\n"
           "  --quiet          print errors only\n"
           "\n"
           "Exit status: 0 captured, 3 captured with a warning (too many dropped frames, or\n"
           "the audio lost), 1 failed, 2 bad arguments. Runs without a display when neither\n"
           "DISPLAY nor WAYLAND_DISPLAY is set.\n";
}
