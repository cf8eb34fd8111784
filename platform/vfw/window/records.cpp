/*
 * Supplies the values a capture's setup and audio format start from, the field tables of five
 * Windows records, and the bounded copies that carry records and text into and out of a sender's
 * buffer. SequenceCapture takes both defaults when it is built and answers its setup and audio
 * messages through CopyOut and CopyIn, which trim each transfer to the shorter side. Nothing here
 * changes at run time: the tables are constants, and every function works on its arguments alone.
 */
#include "vfw/window/records.h"

#include "vfw/engine/capture_rules.h"

#include <algorithm>
#include <cstring>

namespace glimra::vfw {

// The braces zero the whole record first, so a field without a line here starts at 0.
// SequenceCapture derives its first frame period from dwRequestMicroSecPerFrame, and its progress
// text names Escape because of vKeyAbort.
CAPTUREPARMS DefaultCaptureParms() {
    CAPTUREPARMS p{};
    p.dwRequestMicroSecPerFrame = kDefaultFramePeriodUs;
    p.fMakeUserHitOKToCapture = FALSE;
    p.wPercentDropForError = 10;
    p.fYield = FALSE;
    // 32K is 32768, which leaves 34952 - 32768 = 2184 entries for audio.
    p.dwIndexSize = 34952; // 32K frames plus audio chunks
    p.wChunkGranularity = 0;
    p.fUsingDOSMemory = FALSE;
    p.wNumVideoRequested = 5;
    p.fCaptureAudio = FALSE;
    p.wNumAudioRequested = 4;
    p.vKeyAbort = VK_ESCAPE;
    p.fAbortLeftMouse = TRUE;
    p.fAbortRightMouse = TRUE;
    p.fLimitEnabled = FALSE;
    p.wTimeLimit = 0;
    p.fMCIControl = FALSE;
    p.fStepMCIDevice = FALSE;
    p.dwMCIStartTime = 0;
    p.dwMCIStopTime = 0;
    p.fStepCaptureAt2x = FALSE;
    p.wStepCaptureAverageFrames = 5;
    p.dwAudioBufferSize = 0; // the larger of half a second and 10 KB
    p.fDisableWriteCache = FALSE;
    p.AVStreamMaster = AVSTREAMMASTER_AUDIO;
    return p;
}

// The fields depend on each other and must change together: the block is 1 channel * 8 bits / 8 =
// 1 byte, and the byte rate is 11025 samples * 1 byte = 11025.
WAVEFORMATEX DefaultAudioFormat() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 11025;
    f.nAvgBytesPerSec = 11025;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 8;
    f.cbSize = 0;
    return f;
}

// Builds a RecordField from the member itself, so name, offset and width follow the declaration
// and its padding. The sizeof reads no object, only the member's type.
#define FIELD(type, name)                                                                          \
    { #name, offsetof(type, name), sizeof(type::name) }

namespace {
constexpr RecordField kCaptureParms[] = {
    FIELD(CAPTUREPARMS, dwRequestMicroSecPerFrame),
    FIELD(CAPTUREPARMS, fMakeUserHitOKToCapture),
    FIELD(CAPTUREPARMS, wPercentDropForError),
    FIELD(CAPTUREPARMS, fYield),
    FIELD(CAPTUREPARMS, dwIndexSize),
    FIELD(CAPTUREPARMS, wChunkGranularity),
    FIELD(CAPTUREPARMS, fUsingDOSMemory),
    FIELD(CAPTUREPARMS, wNumVideoRequested),
    FIELD(CAPTUREPARMS, fCaptureAudio),
    FIELD(CAPTUREPARMS, wNumAudioRequested),
    FIELD(CAPTUREPARMS, vKeyAbort),
    FIELD(CAPTUREPARMS, fAbortLeftMouse),
    FIELD(CAPTUREPARMS, fAbortRightMouse),
    FIELD(CAPTUREPARMS, fLimitEnabled),
    FIELD(CAPTUREPARMS, wTimeLimit),
    FIELD(CAPTUREPARMS, fMCIControl),
    FIELD(CAPTUREPARMS, fStepMCIDevice),
    FIELD(CAPTUREPARMS, dwMCIStartTime),
    FIELD(CAPTUREPARMS, dwMCIStopTime),
    FIELD(CAPTUREPARMS, fStepCaptureAt2x),
    FIELD(CAPTUREPARMS, wStepCaptureAverageFrames),
    FIELD(CAPTUREPARMS, dwAudioBufferSize),
    FIELD(CAPTUREPARMS, fDisableWriteCache),
    FIELD(CAPTUREPARMS, AVStreamMaster),
};
// ptScroll is a single entry covering both coordinates of the point, so code that reads a field by
// its width has to take it apart.
constexpr RecordField kCapStatus[] = {
    FIELD(CAPSTATUS, uiImageWidth),
    FIELD(CAPSTATUS, uiImageHeight),
    FIELD(CAPSTATUS, fLiveWindow),
    FIELD(CAPSTATUS, fOverlayWindow),
    FIELD(CAPSTATUS, fScale),
    FIELD(CAPSTATUS, ptScroll),
    FIELD(CAPSTATUS, fUsingDefaultPalette),
    FIELD(CAPSTATUS, fAudioHardware),
    FIELD(CAPSTATUS, fCapFileExists),
    FIELD(CAPSTATUS, dwCurrentVideoFrame),
    FIELD(CAPSTATUS, dwCurrentVideoFramesDropped),
    FIELD(CAPSTATUS, dwCurrentWaveSamples),
    FIELD(CAPSTATUS, dwCurrentTimeElapsedMS),
    FIELD(CAPSTATUS, hPalCurrent),
    FIELD(CAPSTATUS, fCapturingNow),
    FIELD(CAPSTATUS, dwReturn),
    FIELD(CAPSTATUS, wNumVideoAllocated),
    FIELD(CAPSTATUS, wNumAudioAllocated),
};
constexpr RecordField kDriverCaps[] = {
    FIELD(CAPDRIVERCAPS, wDeviceIndex),
    FIELD(CAPDRIVERCAPS, fHasOverlay),
    FIELD(CAPDRIVERCAPS, fHasDlgVideoSource),
    FIELD(CAPDRIVERCAPS, fHasDlgVideoFormat),
    FIELD(CAPDRIVERCAPS, fHasDlgVideoDisplay),
    FIELD(CAPDRIVERCAPS, fCaptureInitialized),
    FIELD(CAPDRIVERCAPS, fDriverSuppliesPalettes),
    FIELD(CAPDRIVERCAPS, hVideoIn),
    FIELD(CAPDRIVERCAPS, hVideoOut),
    FIELD(CAPDRIVERCAPS, hVideoExtIn),
    FIELD(CAPDRIVERCAPS, hVideoExtOut),
};
// The first six widths add up to 2 + 2 + 4 + 4 + 2 + 2 = 16, which puts cbSize at offset 16.
constexpr RecordField kWaveFormat[] = {
    FIELD(WAVEFORMATEX, wFormatTag),     FIELD(WAVEFORMATEX, nChannels),
    FIELD(WAVEFORMATEX, nSamplesPerSec), FIELD(WAVEFORMATEX, nAvgBytesPerSec),
    FIELD(WAVEFORMATEX, nBlockAlign),    FIELD(WAVEFORMATEX, wBitsPerSample),
    FIELD(WAVEFORMATEX, cbSize),
};
constexpr RecordField kBitmapInfoHeader[] = {
    FIELD(BITMAPINFOHEADER, biSize),          FIELD(BITMAPINFOHEADER, biWidth),
    FIELD(BITMAPINFOHEADER, biHeight),        FIELD(BITMAPINFOHEADER, biPlanes),
    FIELD(BITMAPINFOHEADER, biBitCount),      FIELD(BITMAPINFOHEADER, biCompression),
    FIELD(BITMAPINFOHEADER, biSizeImage),     FIELD(BITMAPINFOHEADER, biXPelsPerMeter),
    FIELD(BITMAPINFOHEADER, biYPelsPerMeter), FIELD(BITMAPINFOHEADER, biClrUsed),
    FIELD(BITMAPINFOHEADER, biClrImportant),
};
} // namespace

#undef FIELD

// The span takes its length from the array, and the array has static storage, so a caller may keep
// the span. The four functions below work the same way.
std::span<const RecordField> CaptureParmsFields() {
    return kCaptureParms;
}
std::span<const RecordField> CapStatusFields() {
    return kCapStatus;
}
std::span<const RecordField> DriverCapsFields() {
    return kDriverCaps;
}
std::span<const RecordField> WaveFormatFields() {
    return kWaveFormat;
}
std::span<const RecordField> BitmapInfoHeaderFields() {
    return kBitmapInfoHeader;
}

// A short buffer gets the record's leading bytes and a longer one keeps its tail untouched: a
// record of 18 bytes fills 16 of a 16-byte buffer and 18 of a 32-byte one.
std::size_t CopyOut(const void* record, std::size_t recordSize, void* buffer, std::size_t size) {
    const std::size_t n = std::min(recordSize, size);
    std::memcpy(buffer, record, n);
    return n;
}

// Bytes past `size` keep what the record held, so the caller decides their values beforehand:
// SetupIn copies onto the current setup, AudioIn onto a zeroed format.
std::size_t CopyIn(void* record, std::size_t recordSize, const void* buffer, std::size_t size) {
    const std::size_t n = std::min(recordSize, size);
    std::memcpy(record, buffer, n);
    return n;
}

bool CopyTextOut(const std::string& text, char* buffer, std::size_t size) {
    // Must come before the subtraction below, since size - 1 would wrap round to the largest
    // size_t and lift the limit.
    if (size == 0) return false;
    // One byte is held back for the terminator: "mjpeg" into 4 bytes gives "mjp" and false, while
    // 6 bytes take it whole.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}

} // namespace glimra::vfw
