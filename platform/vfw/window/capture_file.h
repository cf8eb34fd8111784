// The capture file: its name, the space set aside for it, and names the sender passes.
// Window thread only.
#pragma once

#include "vfw/vfw.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimra::vfw {

class CaptureFile {
  public:
    using Reporter = std::function<void(int id, const std::string& text)>;

    // A zero-terminated name of the sender's; nullopt (and an error where one applies) when
    // there is none.
    static std::optional<std::string> ReadName(LPARAM name, int errorId, const char* what,
                                               const Reporter& report);
    // The name as the user gave it, and quoted with the path it maps onto, for messages.
    static std::string Describe(const std::string& name);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string Path() const;
    // Sets `bytes` aside for the file; with `create` false only remembers the size.
    bool Allocate(std::uint64_t bytes, bool create, const Reporter& report);
    // What FILE_ALLOCATE set aside for `path`, 0 for another path.
    std::uint64_t PreallocatedFor(const std::string& path) const {
        return path == preallocatedPath_ ? preallocated_ : 0;
    }
    bool SaveAs(const std::string& target, const Reporter& report) const;
    // The file holds something.
    bool Exists() const;

    // The file messages, once the window has let them through.
    // FILE_SET_CAPTURE_FILE: the sender's name.
    LRESULT TakeName(LPARAM name, const Reporter& report);
    // FILE_GET_CAPTURE_FILE: the name, or the one a driver says it writes (`reported`).
    LRESULT NameOut(WPARAM size, LPARAM buffer, const std::optional<std::string>& reported) const;
    // FILE_ALLOCATE, creating the file unless `create` is false.
    LRESULT AllocateFor(LPARAM bytes, bool create, const Reporter& report);
    // FILE_SAVEAS: the copy under the sender's name; with `nothingToCopy` the name is only read.
    LRESULT CopyTo(LPARAM name, bool nothingToCopy, const Reporter& report) const;

  private:
    std::string name_ = "C:\\CAPTURE.AVI";
    std::uint64_t preallocated_ = 0;
    std::string preallocatedPath_;
};

} // namespace glimra::vfw
