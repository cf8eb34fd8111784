// The command line of capture_cli, read strictly: a number is whole digits or it is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Options {
    std::string out;
    int seconds = 5;
    int width = 0, height = 0; // 0: the source's own size
    std::string codec;
    std::string source;        // GLIMRA_VIDEO_SOURCE's syntax; empty: the platform's default
    unsigned rateNum = 0, rateDen = 1; // 0: the capture window's own rate
    bool audio = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Null with `why` set when the arguments cannot be taken.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& why);

// The lines --help prints, after "usage: PROGRAM ".
std::string UsageText(const std::string& program);
