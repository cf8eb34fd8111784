#include "listing.h"

#include "registry.h"

#include <sys/sysmacros.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace fakecam {

namespace {

// SysfsUevent spells out the same 81 in its prefix and its text, so all three must change
// together.
constexpr unsigned kMajor = 81;

void FillStat(const CameraConfig& c, const std::string& node, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(kMajor, Minor(c, node));
    st->st_dev = makedev(0, 5);
    st->st_ino = 0x6c1a0000u + static_cast<unsigned>(c.index);
    st->st_nlink = 1;
    st->st_gid = 44;
    st->st_blksize = 4096;
}

struct Listing {
    std::vector<std::string> extra;
    std::set<std::string> seen;
    std::size_t next = 0;
    // readdir's caller gets a pointer to this, so the stream's next appended entry overwrites it.
    dirent entry{};
    dirent64 entry64{};
    bool started = false;
};

std::mutex& ListingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<DIR*, Listing>& Listings() {
    // Not destroyed at exit, so a closedir made while the process ends still finds a live map.
    static auto* listings = new std::map<DIR*, Listing>;
    return *listings;
}

std::map<int, std::string>& Folders() {
    static auto* folders = new std::map<int, std::string>;
    return *folders;
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The name of the next appended entry, or null; with the listing mutex held.
const std::string* NextExtra(DIR* dir) {
    // With video0 and video7 in `extra` and video0 seen on disk, the first call gives video7 and
    // the second null.
    auto it = Listings().find(dir);
    if (it == Listings().end()) return nullptr;
    Listing& l = it->second;
    while (l.next < l.extra.size() && l.seen.count(l.extra[l.next])) ++l.next;
    if (l.next >= l.extra.size()) return nullptr;
    return &l.extra[l.next++];
}

} // namespace

bool StatNode(const char* path, struct stat* st, bool* absent) {
    auto config = CameraAt(path);
    if (!config) return false;
    *absent = !PresentAt(*config, path);
    if (!*absent) FillStat(*config, path, st);
    return true;
}

void StatHandle(int fd, struct stat* st) {
    FileHandle* fh = HandleOf(fd);
    if (!fh) return;
    CameraConfig config;
    {
        std::lock_guard lock(fh->device->state);
        config = fh->device->config;
    }
    const std::string node = NodeOf(config);
    FillStat(config, node.empty() ? config.node : node, st);
}

std::optional<std::string> SysfsUevent(const char* path) {
    constexpr char prefix[] = "/sys/dev/char/81:";
    if (!path || std::strncmp(path, prefix, sizeof prefix - 1) != 0) return std::nullopt;
    char* end = nullptr;
    const unsigned long minor = std::strtoul(path + sizeof prefix - 1, &end, 10);
    if (std::strcmp(end, "/uevent") != 0) return std::nullopt;
    for (const auto& c : PresentCameras()) {
        if (Minor(c.config, c.node) != minor) continue;
        const std::string name = c.node.rfind("/dev/", 0) == 0 ? c.node.substr(5) : c.node.substr(c.node.rfind('/') + 1);
        return "MAJOR=81\nMINOR=" + std::to_string(minor) + "\nDEVNAME=" + name + "\n";
    }
    return std::nullopt;
}

void WatchDirectory(DIR* dir, const char* path) {
    if (!dir || !path) return;
    const std::string folder = Trimmed(path);
    std::vector<std::string> extra;
    for (const auto& c : PresentCameras()) {
        const auto slash = c.node.rfind('/');
        const std::string parent = slash == 0 ? "/" : c.node.substr(0, slash);
        if (parent == folder) extra.push_back(c.node.substr(slash + 1));
    }
    // Without a record, SawEntry and ExtraEntry do nothing for the stream.
    if (extra.empty()) return;
    std::lock_guard lock(ListingMutex());
    Listing& l = Listings()[dir];
    l = Listing{};
    l.extra = std::move(extra);
}

void ForgetDirectory(DIR* dir) {
    std::lock_guard lock(ListingMutex());
    Listings().erase(dir);
}

void SawEntry(DIR* dir, const char* name) {
    std::lock_guard lock(ListingMutex());
    auto it = Listings().find(dir);
    if (it != Listings().end()) it->second.seen.insert(name);
}

struct dirent* ExtraEntry(DIR* dir) {
    std::lock_guard lock(ListingMutex());
    const std::string* name = NextExtra(dir);
    if (!name) return nullptr;
    // NextExtra found the record under this same lock, so [] cannot create one here.
    dirent& e = Listings()[dir].entry;
    std::memset(&e, 0, sizeof e);
    e.d_ino = 0x6c1a0000u;
    e.d_type = DT_CHR;
    e.d_reclen = sizeof e;
    std::strncpy(e.d_name, name->c_str(), sizeof e.d_name - 1);
    return &e;
}

struct dirent64* ExtraEntry64(DIR* dir) {
    std::lock_guard lock(ListingMutex());
    const std::string* name = NextExtra(dir);
    if (!name) return nullptr;
    dirent64& e = Listings()[dir].entry64;
    std::memset(&e, 0, sizeof e);
    e.d_ino = 0x6c1a0000u;
    e.d_type = DT_CHR;
    e.d_reclen = sizeof e;
    std::strncpy(e.d_name, name->c_str(), sizeof e.d_name - 1);
    return &e;
}

void WatchFolderDescriptor(int fd, const char* path) {
    std::lock_guard lock(ListingMutex());
    Folders()[fd] = path;
}

std::optional<std::string> FolderOf(int fd) {
    std::lock_guard lock(ListingMutex());
    auto it = Folders().find(fd);
    if (it == Folders().end()) return std::nullopt;
    // Returned by value, so the text stays valid after the lock is released.
    return it->second;
}

void ForgetFolderDescriptor(int fd) {
    std::lock_guard lock(ListingMutex());
    Folders().erase(fd);
}

} // namespace fakecam
