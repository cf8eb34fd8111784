/*
 * Records the capture messages and window creations of a test as readable text lines and as
 * structured copies. A message hook passes each message to Hooked before it is handled, or to
 * Undelivered, and a creation callback feeds Created. Created gives capture windows the labels
 * cap1, cap2 and so on, while Watch names other controls; Label uses both when lines are written.
 * Tests compare the lines or query the stored messages through Calls and Of.
 */
#include "support/cap_trace.h"

#include "control/capture_error_callback.h"
#include "vcl/controls.h"
#include "support/capture_window_creation.h"
#include "vfw/vfw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace glimra::test {

namespace {

bool IsCapMessage(UINT msg) {
    return msg >= WM_CAP_START && msg <= WM_CAP_END;
}

// memcpy allows a read at any offset, whatever the alignment or real type of the record.
template <class T> T Field(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Follows lParam for names and records, so it must run while the sender's memory is still valid.
std::string Describe(UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string line = CapMessageName(msg);
    line += " " + std::to_string(wParam) + " ";
    const void* pointer = reinterpret_cast<const void*>(lParam);
    switch (msg) {
    case WM_CAP_SET_CALLBACK_ERROR:
        // The known callback is written by name because its address can differ between runs;
        // another value is printed as a number.
        line += lParam == reinterpret_cast<LPARAM>(&CaptureErrorCallback) ? "CaptureErrorCallback"
                                                                          : std::to_string(lParam);
        break;
    case WM_CAP_SET_AUDIOFORMAT:
        line += pointer ? DescribeWaveFormat(pointer) : "null";
        break;
    case WM_CAP_SET_SEQUENCE_SETUP:
        line += pointer ? DescribeSetup(pointer) : "null";
        break;
    case WM_CAP_FILE_SET_CAPTURE_FILE:
    case WM_CAP_FILE_GET_CAPTURE_FILE:
    case WM_CAP_FILE_SAVEAS:
    case WM_CAP_FILE_SAVEDIB:
        line += pointer ? "\"" + std::string(static_cast<const char*>(pointer)) + "\"" : "null";
        break;
    case WM_CAP_GET_STATUS:
    case WM_CAP_GET_SEQUENCE_SETUP:
    case WM_CAP_GET_AUDIOFORMAT:
    case WM_CAP_DRIVER_GET_NAME:
        line += pointer ? "buffer" : "null";
        break;
    default:
        line += std::to_string(lParam);
    }
    return line;
}

// WM_SIZE packs the width in the low word and the height in the next: 0x00F00140 gives 320x240.
std::string Size(LPARAM lParam) {
    return std::to_string(lParam & 0xFFFF) + "x" + std::to_string((lParam >> 16) & 0xFFFF);
}

} // namespace

// Offsets follow the CAPTUREPARMS layout with 4-byte fields. The last read ends at byte 60, so a
// non-null record must be at least that long.
std::string DescribeSetup(const void* r) {
    return "{usec=" + std::to_string(Field<DWORD>(r, 0)) +
           " hitok=" + std::to_string(Field<BOOL>(r, 4)) +
           " yield=" + std::to_string(Field<BOOL>(r, 12)) +
           " audio=" + std::to_string(Field<BOOL>(r, 32)) +
           " limit=" + std::to_string(Field<BOOL>(r, 52)) +
           " time=" + std::to_string(Field<UINT>(r, 56)) + "}";
}

// Reads the first 16 bytes of a WAVEFORMATEX, so a PCM format without the trailing size field is
// enough.
std::string DescribeWaveFormat(const void* r) {
    return "{tag=" + std::to_string(Field<WORD>(r, 0)) +
           " ch=" + std::to_string(Field<WORD>(r, 2)) +
           " rate=" + std::to_string(Field<DWORD>(r, 4)) +
           " avg=" + std::to_string(Field<DWORD>(r, 8)) +
           " align=" + std::to_string(Field<WORD>(r, 12)) +
           " bits=" + std::to_string(Field<WORD>(r, 14)) + "}";
}

CapTrace::CapTrace() {
    // The hook sees a delivered message twice, before and after it is handled. Only the first pass
    // is recorded, which avoids duplicates, and onReturn runs on the second, when results are
    // available.
    hook_ = AddMessageHook([this](const HookedMessage& m) {
        if (!m.delivered)
            Undelivered(m.hwnd, m.msg, m.wParam, m.lParam);
        else if (!m.returned)
            Hooked(m);
        if (m.returned && IsCapMessage(m.msg) && onReturn) onReturn(m);
    });
    OnCaptureWindowCreated([this](const CaptureWindowCreation& c) {
        Created(c.hwnd, c.style, c.x, c.y, c.width, c.height, c.parent);
    });
}

CapTrace::~CapTrace() {
    // Both callbacks hold this object's address, so they must be gone before it is destroyed.
    OnCaptureWindowCreated({});
    RemoveMessageHook(hook_);
}

std::string Line(UINT msg, WPARAM wParam) {
    return std::string(CapMessageName(msg)) + "(" + std::to_string(wParam) + ")";
}

std::vector<std::string> CapTrace::Calls() const {
    std::vector<std::string> calls;
    for (const CapMessage& m : messages_)
        calls.push_back(Line(m.msg, m.wParam));
    return calls;
}

std::vector<CapMessage> CapTrace::Of(UINT msg) const {
    std::vector<CapMessage> of;
    for (const CapMessage& m : messages_)
        if (m.msg == msg) of.push_back(m);
    return of;
}

void CapTrace::Watch(TWinControl& control, const std::string& label, bool sizes) {
    // The control is kept by address and used again by Label and TracesSizes, so it must outlive
    // its use here. Watching it again replaces its label and size setting.
    watched_[&control] = Watched{label, sizes};
}

HWND CapTrace::Window(const std::string& label) const {
    for (const auto& [hwnd, name] : captureWindows_)
        if (name == label) return hwnd;
    return 0;
}

std::string CapTrace::Label(HWND hwnd) const {
    if (hwnd == 0) return "null";
    // A destroyed capture window keeps its number: substr(3) drops "cap", so cap2 is shown as
    // dead2.
    if (auto it = captureWindows_.find(hwnd); it != captureWindows_.end())
        return IsWindow(hwnd) ? it->second : "dead" + it->second.substr(3);
    for (const auto& [control, watched] : watched_)
        if (control->HandleAllocated() && control->Handle() == hwnd) return watched.label;
    return "hwnd" + std::to_string(hwnd);
}

// Capture windows have their sizes traced without asking; a watched control needs its sizes flag.
bool CapTrace::TracesSizes(HWND hwnd) const {
    if (captureWindows_.count(hwnd)) return true;
    for (const auto& [control, watched] : watched_)
        if (watched.sizes && control->HandleAllocated() && control->Handle() == hwnd) return true;
    return false;
}

void CapTrace::Hooked(const HookedMessage& m) {
    const HWND hwnd = m.hwnd;
    const UINT msg = m.msg;
    const LPARAM lParam = m.lParam;
    if (IsCapMessage(msg)) {
        lines_.push_back(Label(hwnd) + " " + Describe(msg, m.wParam, lParam));
        // Names and setups are copied into the entry because the sender may reuse or free its
        // memory once the call returns.
        CapMessage c{hwnd, msg, m.wParam, lParam, {}, {}, {}};
        if ((msg == WM_CAP_FILE_SET_CAPTURE_FILE || msg == WM_CAP_FILE_SAVEDIB ||
             msg == WM_CAP_FILE_SAVEAS) &&
            lParam)
            c.text = reinterpret_cast<const char*>(lParam);
        if (msg == WM_CAP_SET_SEQUENCE_SETUP && lParam) {
            CAPTUREPARMS setup{};
            // Copies no more than the size in wParam or the structure holds; fields missing from a
            // short record stay zero.
            std::memcpy(&setup, reinterpret_cast<const void*>(lParam),
                        std::min<std::size_t>(m.wParam, sizeof setup));
            c.setup = setup;
        }
        // The probe runs before the window handles the message, so its note describes the state
        // beforehand.
        if (probe) c.note = probe(m);
        messages_.push_back(std::move(c));
    } else if (msg == WM_SIZE && TracesSizes(hwnd)) {
        lines_.push_back(Label(hwnd) + " size " + Size(lParam));
    }
}

void CapTrace::Undelivered(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Adds a text line only, so undelivered messages do not appear in Calls or Of.
    if (IsCapMessage(msg)) lines_.push_back(Label(hwnd) + " " + Describe(msg, wParam, lParam));
}

void CapTrace::Created(HWND hwnd, DWORD style, int x, int y, int width, int height, HWND parent) {
    if (hwnd == 0) {
        lines_.push_back("create failed");
        return;
    }
    const std::string label = "cap" + std::to_string(captureWindows_.size() + 1);
    // Registered before any later message is labelled; entries stay after destruction so that
    // Label can still name a dead window.
    captureWindows_[hwnd] = label;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", style);
    lines_.push_back("create " + label + " " + hex + " " + std::to_string(x) + "," +
                     std::to_string(y) + " " + std::to_string(width) + "x" +
                     std::to_string(height) + " parent=" + Label(parent));
}

} // namespace glimra::test
