// What the file system shows of the fake nodes: stat answers, the /dev listing and the sysfs
// uevent file the V4L2 tools read to learn a node's name.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace fakecam {

// Fills `st` for a present fake node at `path`; false when the path is no fake node.
// `absent` is set when it is one that is unplugged now (the caller answers ENOENT).
bool StatNode(const char* path, struct stat* st, bool* absent);
void StatHandle(int fd, struct stat* st);

// The text of /sys/dev/char/81:N/uevent for a fake node, or nullopt for any other path.
std::optional<std::string> SysfsUevent(const char* path);

// Directory streams of folders that hold fake nodes get the nodes appended after the real
// entries. `path` is the folder the stream lists.
void WatchDirectory(DIR* dir, const char* path);
void ForgetDirectory(DIR* dir);
// The next appended entry once the real ones ran out, or null.
struct dirent* ExtraEntry(DIR* dir);
struct dirent64* ExtraEntry64(DIR* dir);
// Notes that a real entry was seen, so that a node that exists on disk is not listed twice.
void SawEntry(DIR* dir, const char* name);

// Descriptors of folders opened with openat (for fdopendir), with their paths.
void WatchFolderDescriptor(int fd, const char* path);
std::optional<std::string> FolderOf(int fd);
void ForgetFolderDescriptor(int fd);

} // namespace fakecam
