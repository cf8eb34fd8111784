#include "registry.h"

#include "real_calls.h"

#include <sys/eventfd.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

extern char** environ;

namespace fakecam {

namespace {

constexpr int kMaxDescriptors = 1 << 16;
std::atomic<FileHandle*> descriptors[kMaxDescriptors];

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, Device*>& Devices() {
    // Left allocated at exit, so threads still running then do not meet a destroyed map.
    static auto* devices = new std::map<std::string, Device*>;
    return *devices;
}

// The device at a node, made on first use. With the registry mutex held.
Device* DeviceAt(const CameraConfig& config) {
    auto& devices = Devices();
    auto it = devices.find(config.node);
    if (it == devices.end()) it = devices.emplace(config.node, new Device(config)).first;
    return it->second;
}

constexpr char kPrefix[] = "GLIMRA_FAKECAM_CAMERA";

// Whether `path` is the node named by one variable's value (or its default), or the node it
// returns at.
bool NamesNode(const char* value, int index, const char* path) {
    const char* node = nullptr;
    std::size_t length = 0;
    const auto same = [path](const char* at, std::size_t n) {
        return std::strlen(path) == n && std::strncmp(at, path, n) == 0;
    };
    for (const char* p = value; *p;) {
        while (*p == ' ') ++p;
        if (std::strncmp(p, "node=", 5) == 0) {
            node = p + 5;
            length = std::strcspn(node, ", ");
        } else if (std::strncmp(p, "returnnode=", 11) == 0 && same(p + 11, std::strcspn(p + 11, ", "))) {
            return true;
        }
        p += std::strcspn(p, ",");
        if (*p == ',') ++p;
    }
    if (node) return same(node, length);
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "/dev/video%d", index);
    return std::strcmp(path, fallback) == 0;
}

} // namespace

std::optional<CameraConfig> CameraAt(const char* path) {
    if (!path || path[0] != '/') return std::nullopt;
    bool any = false;
    bool match = false;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, kPrefix, sizeof kPrefix - 1) != 0) continue;
        char* end = nullptr;
        const long index = std::strtol(*e + sizeof kPrefix - 1, &end, 10);
        if (end == *e + sizeof kPrefix - 1 || *end != '=' || index < 0 || index >= kMaxCameras) continue;
        any = true;
        match |= NamesNode(end + 1, static_cast<int>(index), path);
    }
    if (any && !match) return std::nullopt;
    if (!any && std::strcmp(path, "/dev/video0") != 0) return std::nullopt;
    for (auto& c : ConfiguredCameras())
        if (c.node == path || c.returnNode == path) return c;
    return std::nullopt;
}

std::string NodeOf(const CameraConfig& config) {
    std::lock_guard lock(RegistryMutex());
    auto it = Devices().find(config.node);
    if (it == Devices().end()) return config.node;
    Device& d = *it->second;
    std::lock_guard stateLock(d.state);
    // A camera configured anew is another camera, whatever became of the old one.
    if (d.LiveHandles() == 0 && d.config.text != config.text) return config.node;
    if (d.unplugged && MonotonicNs() < d.backAt) return std::string();
    return d.unplugFired && !d.config.returnNode.empty() ? d.config.returnNode : d.config.node;
}

bool PresentAt(const CameraConfig& config, const std::string& path) {
    return NodeOf(config) == path;
}

std::vector<PresentCamera> PresentCameras() {
    std::vector<PresentCamera> present;
    for (auto& c : ConfiguredCameras())
        if (std::string node = NodeOf(c); !node.empty()) present.push_back({std::move(c), std::move(node)});
    return present;
}

unsigned Minor(const CameraConfig& config, const std::string& node) {
    const char* base = std::strrchr(node.c_str(), '/') + 1;
    if (std::strncmp(base, "video", 5) == 0 && base[5]) {
        char* end = nullptr;
        const long n = std::strtol(base + 5, &end, 10);
        if (*end == 0 && n >= 0 && n < 64) return static_cast<unsigned>(n);
    }
    return 64u + static_cast<unsigned>(config.index);
}

FileHandle* HandleOf(int fd) {
    if (fd < 0 || fd >= kMaxDescriptors) return nullptr;
    // Pairs with the release stores, so whoever sees the pointer also sees the handle filled in.
    return descriptors[fd].load(std::memory_order_acquire);
}

int OpenCamera(const CameraConfig& config, int flags) {
    Device* d;
    {
        std::lock_guard lock(RegistryMutex());
        d = DeviceAt(config);
    }
    std::lock_guard operation(d->operation);
    bool stale = false;
    {
        std::lock_guard lock(d->state);
        const bool reconfigured = d->LiveHandles() == 0 && d->config.text != config.text;
        if (d->unplugged) {
            if (MonotonicNs() < d->backAt && !reconfigured) {
                errno = ENOENT;
                return -1;
            }
            d->unplugged = false;
            stale = true;
        }
        stale |= reconfigured;
    }
    // Plugged in again, or configured anew while closed: the camera starts over.
    if (stale) {
        // FreeBuffers is called without `state` here and in ForgetDescriptor; `operation` keeps
        // another open or last close out meanwhile.
        d->FreeBuffers();
        std::lock_guard lock(d->state);
        // Carried across Reset, so an unplug that has fired under these settings does not fire
        // again once the camera is back.
        const bool fired = d->unplugFired && d->config.text == config.text;
        d->Reset(config);
        d->unplugFired = fired;
    }
    const int fd = static_cast<int>(
        eventfd(0, (flags & O_NONBLOCK ? EFD_NONBLOCK : 0) | (flags & O_CLOEXEC ? EFD_CLOEXEC : 0)));
    if (fd < 0) return -1;
    if (fd >= kMaxDescriptors) {
        real::close(fd);
        errno = EMFILE;
        return -1;
    }
    auto* fh = new FileHandle;
    fh->device = d;
    // A second descriptor for the same eventfd counter, owned by the handle, so signalling does
    // not depend on the caller's number staying open.
    fh->signalFd = real::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::lock_guard lock(d->state);
    fh->generation = d->generation;
    d->handles.push_back(fh);
    ++d->priorityCount[fh->priority];
    descriptors[fd].store(fh, std::memory_order_release);
    d->Changed();
    return fd;
}

void ForgetDescriptor(int fd) {
    if (fd < 0 || fd >= kMaxDescriptors) return;
    // The exchange lets just one of two racing closes take the handle. It has to come before the
    // real close, after which the kernel may give the number to another open.
    FileHandle* fh = descriptors[fd].exchange(nullptr);
    if (!fh) return;
    Device* d = fh->device;
    std::lock_guard operation(d->operation);
    {
        std::lock_guard lock(d->state);
        if (--fh->references > 0) return;
    }
    bool owner;
    {
        std::lock_guard lock(d->state);
        owner = d->owner == fh;
    }
    // Closing the queue's owner releases the queue, as the kernel does on the last close.
    if (owner) d->FreeBuffers();
    std::lock_guard lock(d->state);
    // Taken off the list before deletion, so code that walks `handles` under this lock finds no
    // dead pointer.
    std::erase(d->handles, fh);
    --d->priorityCount[fh->priority];
    real::close(fh->signalFd);
    delete fh;
    d->Changed();
}

void AdoptDescriptor(int fd, int copy) {
    FileHandle* fh = HandleOf(fd);
    if (!fh || copy < 0 || copy >= kMaxDescriptors) return;
    // An entry already at `copy` is overwritten without giving up its reference, so
    // ForgetDescriptor must have run on `copy` first.
    std::lock_guard lock(fh->device->state);
    ++fh->references;
    descriptors[copy].store(fh, std::memory_order_release);
}

} // namespace fakecam
