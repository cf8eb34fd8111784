// The capture window's records: defaults, field layouts (for tracing) and bounded copies.
// Internal to platform/vfw.
#pragma once

#include "vfw/vfw.h"

#include <cstddef>
#include <span>
#include <string>

namespace glimra::vfw {

CAPTUREPARMS DefaultCaptureParms();
WAVEFORMATEX DefaultAudioFormat();

// One field of a record: its name, byte offset and width (2 or 4 bytes; 8 for a POINT).
class RecordField {
  public:
    constexpr RecordField(const char* name, std::size_t offset, std::size_t size)
        : name_(name), offset_(offset), size_(size) {}
    constexpr const char* Name() const { return name_; }
    constexpr std::size_t Offset() const { return offset_; }
    constexpr std::size_t Size() const { return size_; }

  private:
    const char* name_;
    std::size_t offset_;
    std::size_t size_;
};
std::span<const RecordField> CaptureParmsFields();
std::span<const RecordField> CapStatusFields();
std::span<const RecordField> DriverCapsFields();
std::span<const RecordField> WaveFormatFields(); // WAVEFORMATEX; PCMWAVEFORMAT is its first 16
std::span<const RecordField> BitmapInfoHeaderFields();

// Copies `record` into the caller's buffer of `size` bytes, at most `record`'s own size.
// Returns the number of bytes written.
std::size_t CopyOut(const void* record, std::size_t recordSize, void* buffer, std::size_t size);
// Overwrites the first min(size, recordSize) bytes of `record` from the caller's buffer.
std::size_t CopyIn(void* record, std::size_t recordSize, const void* buffer, std::size_t size);

// Copies text into a buffer of `size` bytes, always terminating it (nothing for size 0).
// Returns whether the whole text fitted.
bool CopyTextOut(const std::string& text, char* buffer, std::size_t size);

} // namespace glimra::vfw
