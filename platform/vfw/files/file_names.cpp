/*
 * Turns a name with a drive letter into a path under that drive's root, and returns any other name
 * unchanged.
 */
#include "vfw/files/file_names.h"

#include "vfw/settings/platform_settings.h"

#include <algorithm>
#include <cctype>

namespace glimra::vfw {

namespace {

std::string DriveRoot(char letter) {
    if (std::string root = settings::DriveRoot(letter); !root.empty()) return root;
    if (letter == 'C')
        if (std::string home = settings::Home(); !home.empty()) return home;
    return "/";
}

} // namespace

std::string MapFileName(const std::string& name) {
    // One letter and a colon are enough, so "a:b" counts as a drive name too.
    const bool dos =
        name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    if (!dos) return name;
    std::string rest = name.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::string root =
        DriveRoot(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    // With the root "/data/", "d:\x.avi" becomes "/data/x.avi", without a doubled slash; a lone
    // "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (rest.empty()) return root;
    if (rest.front() != '/')
        rest.insert(rest.begin(), '/'); // "C:x.avi": relative to the drive's root as well
    return root == "/" ? rest : root + rest;
}

} // namespace glimra::vfw
