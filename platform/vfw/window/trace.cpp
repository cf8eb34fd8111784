/*
 * Writes one text line to a trace file for each finished message to a registered window.
 * TraceCaptureWindow records the handle and hooks Append into message delivery; Append filters
 * what the hook passes and hands the rest to DescribeCapMessage. That function asks LayoutOf what
 * lParam points to, then has Quoted or Fields turn the memory into text. The set of handles, the
 * hook flag and the writes to the file share one mutex.
 */
#include "vfw/window/trace.h"

#include "vfw/capture_ext.h"
#include "vfw/settings/platform_settings.h"
#include "vfw/window/records.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <span>

namespace glimra::vfw {

namespace {

// The In kinds are filled by the sender and can be read at any time; the Out kinds are filled by
// the window, so their contents mean something only after the message returns.
enum class Carries { Number, NameIn, NameOut, RecordIn, RecordOut, Point };

struct Layout {
    Carries carries;
    std::span<const RecordField> fields;
};

Layout LayoutOf(UINT msg) {
    switch (msg) {
    case WM_CAP_FILE_SET_CAPTURE_FILE:
    case WM_CAP_FILE_SAVEAS:
    case WM_CAP_FILE_SAVEDIB:
    case WM_CAP_PAL_OPEN:
    case WM_CAP_PAL_SAVE:
    case WM_CAP_SET_MCI_DEVICE:
    case WM_CAP_GLIMRA_SET_SOURCE:
    case WM_CAP_GLIMRA_SET_CODEC:
    case WM_CAP_GLIMRA_SET_AUDIO_SOURCE:
        return {Carries::NameIn, {}};
    case WM_CAP_FILE_GET_CAPTURE_FILE:
    case WM_CAP_DRIVER_GET_NAME:
    case WM_CAP_DRIVER_GET_VERSION:
    case WM_CAP_GET_MCI_DEVICE:
    case WM_CAP_GLIMRA_GET_SOURCE:
    case WM_CAP_GLIMRA_GET_CODEC:
    case WM_CAP_GLIMRA_GET_AUDIO_SOURCE:
        return {Carries::NameOut, {}};
    case WM_CAP_SET_SEQUENCE_SETUP:
        return {Carries::RecordIn, CaptureParmsFields()};
    case WM_CAP_GET_SEQUENCE_SETUP:
        return {Carries::RecordOut, CaptureParmsFields()};
    case WM_CAP_GET_STATUS:
        return {Carries::RecordOut, CapStatusFields()};
    case WM_CAP_DRIVER_GET_CAPS:
        return {Carries::RecordOut, DriverCapsFields()};
    case WM_CAP_SET_AUDIOFORMAT:
        return {Carries::RecordIn, WaveFormatFields()};
    case WM_CAP_GET_AUDIOFORMAT:
        return {Carries::RecordOut, WaveFormatFields()};
    case WM_CAP_SET_VIDEOFORMAT:
        return {Carries::RecordIn, BitmapInfoHeaderFields()};
    case WM_CAP_GET_VIDEOFORMAT:
        return {Carries::RecordOut, BitmapInfoHeaderFields()};
    case WM_CAP_SET_SCROLL:
        return {Carries::Point, {}};
    // A message not listed falls here, so its lParam is printed as a number and never followed as
    // a pointer.
    default:
        return {Carries::Number, {}};
    }
}

const char* OtherMessageName(UINT msg) {
    switch (msg) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_MOVE:
        return "WM_MOVE";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_SETFOCUS:
        return "WM_SETFOCUS";
    case WM_KILLFOCUS:
        return "WM_KILLFOCUS";
    case WM_SETTEXT:
        return "WM_SETTEXT";
    case WM_GETTEXT:
        return "WM_GETTEXT";
    case WM_PAINT:
        return "WM_PAINT";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_SHOWWINDOW:
        return "WM_SHOWWINDOW";
    case WM_NCDESTROY:
        return "WM_NCDESTROY";
    case WM_NCACTIVATE:
        return "WM_NCACTIVATE";
    case WM_TIMER:
        return "WM_TIMER";
    default:
        return nullptr;
    }
}

// Escapes quotes, backslashes and control bytes, so a name holding a line break still gives one
// trace line: a, a quote, b and a newline come out as "a\"b\x0a". The limit is tested before the
// byte is read, so text without a terminator is not read past it.
std::string Quoted(const char* text, std::size_t limit) {
    std::string out = "\"";
    for (std::size_t i = 0; i < limit && text[i]; ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // for a control byte; as it is, UTF-8 text goes through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Prints fields up to the first that does not fit whole in size bytes. With 4-byte fields at
// offsets 0, 4 and 8 and a size of 10, the third would end at 12, so two are printed.
std::string Fields(const unsigned char* record, std::size_t size,
                   std::span<const RecordField> fields) {
    std::string out = "{";
    bool first = true;
    for (const RecordField& f : fields) {
        if (f.Offset() + f.Size() > size) break;
        if (!first) out += ' ';
        first = false;
        out += f.Name();
        out += '=';
        char value[48];
        // The width alone picks the reading here and for 2-byte fields, so a field of a new width
        // or type needs its own branch. Values are copied out with memcpy because the sender's
        // record may not be aligned.
        if (f.Size() == 8) { // POINT
            POINT p;
            std::memcpy(&p, record + f.Offset(), sizeof p);
            std::snprintf(value, sizeof value, "(%d,%d)", p.x, p.y);
        } else if (f.Size() == 2) {
            std::uint16_t v;
            std::memcpy(&v, record + f.Offset(), sizeof v);
            // These header fields are signed: a height of -480 would otherwise print as
            // 4294966816.
            std::snprintf(value, sizeof value, "%u", v);
        } else if (std::strcmp(f.Name(), "biWidth") == 0 ||
                   std::strcmp(f.Name(), "biHeight") == 0 ||
                   std::strcmp(f.Name(), "biXPelsPerMeter") == 0 ||
                   std::strcmp(f.Name(), "biYPelsPerMeter") == 0) {
            std::int32_t v;
            std::memcpy(&v, record + f.Offset(), sizeof v);
            std::snprintf(value, sizeof value, "%d", v);
        } else {
            std::uint32_t v;
            std::memcpy(&v, record + f.Offset(), sizeof v);
            std::snprintf(value, sizeof value, "%u", v);
        }
        out += value;
    }
    return out + "}";
}

// The longest name read from a sender's zero-terminated text.
constexpr std::size_t kNameLimit = 4096;

} // namespace

std::string DescribeCapMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool returned,
                               LRESULT result) {
    std::string line = "hwnd=" + std::to_string(hwnd) + ' ';
    const char* name = CapMessageName(msg);
    // CapMessageName marks an unknown message with an empty string, OtherMessageName with null;
    // when both fail the number is printed in hex, such as 0x0400.
    if (!*name) name = OtherMessageName(msg);
    if (name) {
        line += name;
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", msg);
        line += hex;
    }
    line += " wParam=" + std::to_string(wParam) + " lParam=";

    const Layout layout = LayoutOf(msg);
    const auto* pointer = reinterpret_cast<const unsigned char*>(lParam);
    // A null lParam is printed as 0 here, so the cases below can follow the pointer.
    if (layout.carries == Carries::Number || !pointer) {
        line += std::to_string(lParam);
    } else {
        switch (layout.carries) {
        case Carries::NameIn:
            line += Quoted(reinterpret_cast<const char*>(pointer), kNameLimit);
            break;
        case Carries::NameOut:
            // Here wParam is the buffer's size and bounds the reading. With a result of 0 the text
            // is still shown if a zero byte lies within that size; otherwise only the size is
            // given.
            if (returned && result)
                line += Quoted(reinterpret_cast<const char*>(pointer), wParam);
            else if (returned && wParam > 0 && std::memchr(pointer, 0, wParam))
                line += Quoted(reinterpret_cast<const char*>(pointer), wParam);
            else
                line += "(buffer of " + std::to_string(wParam) + ")";
            break;
        case Carries::RecordIn:
            line += Fields(pointer, wParam, layout.fields);
            break;
        case Carries::RecordOut:
            if (returned && result)
                line += Fields(pointer, wParam, layout.fields);
            else
                line += "(buffer of " + std::to_string(wParam) + ")";
            break;
        case Carries::Point: {
            POINT p;
            std::memcpy(&p, pointer, sizeof p);
            line += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
            break;
        }
        // Handled before the switch; listed so that the switch names each kind.
        case Carries::Number:
            break;
        }
    }
    if (returned) line += " result=" + std::to_string(result);
    return line;
}

namespace {

// Guards the two variables below and keeps lines written from different threads from mixing in the
// file.
std::mutex gTraceMutex;
std::set<HWND> gTraced;
bool gHookInstalled = false;

void Append(const HookedMessage& m) {
    // The line needs the result and the filled buffers, so a message that has not yet returned is
    // passed over.
    if (!m.returned || !m.delivered) return;
    const std::string path = settings::TraceFile();
    if (path.empty()) return;
    {
        // Held only for the lookup, so the message is formatted without the lock. The block must
        // end before the second lock_guard, since std::mutex can't be locked twice by one thread.
        std::lock_guard lock(gTraceMutex);
        if (!gTraced.count(m.hwnd)) return;
    }
    const std::string line =
        DescribeCapMessage(m.hwnd, m.msg, m.wParam, m.lParam, true, m.result) + '\n';
    std::lock_guard lock(gTraceMutex);
    // Opened to append and closed for each line, which flushes it at once and keeps earlier lines.
    // If the file can't be opened the line is dropped and the message is unaffected.
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

} // namespace

void TraceCaptureWindow(HWND hwnd) {
    std::lock_guard lock(gTraceMutex);
    gTraced.insert(hwnd);
    // A second hook would write each line twice, so the flag lets only the first call add it;
    // later calls just add their window. The mutex is held meanwhile, so Append must not be run
    // from inside AddMessageHook on this thread.
    if (!gHookInstalled) {
        gHookInstalled = true;
        AddMessageHook(Append);
    }
}

} // namespace glimra::vfw
