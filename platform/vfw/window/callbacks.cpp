/*
 * Stores the callbacks a program registers by message and calls them with the window's handle. Set
 * turns the message's LPARAM into a typed pointer; Error and Status call theirs directly, while
 * Taps wraps the stream and yield callbacks in functions that a capture can keep. A callback that
 * was not set is skipped, and its tap stays empty.
 */
#include "vfw/window/callbacks.h"

namespace glimra::vfw {

bool WindowCallbacks::Set(UINT msg, LPARAM callback) {
    switch (msg) {
    case WM_CAP_SET_CALLBACK_ERROR:
        // An LPARAM of 0 becomes a null pointer, which is how a program removes a callback; the
        // other cases work alike.
        error_ = reinterpret_cast<CAPERRORCALLBACKA>(callback);
        return true;
    case WM_CAP_SET_CALLBACK_STATUS:
        status_ = reinterpret_cast<CAPSTATUSCALLBACKA>(callback);
        return true;
    case WM_CAP_SET_CALLBACK_YIELD:
        yield_ = reinterpret_cast<CAPYIELDCALLBACK>(callback);
        return true;
    case WM_CAP_SET_CALLBACK_FRAME:
        frame_ = reinterpret_cast<CAPVIDEOCALLBACK>(callback);
        return true;
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
        videoStream_ = reinterpret_cast<CAPVIDEOCALLBACK>(callback);
        return true;
    case WM_CAP_SET_CALLBACK_WAVESTREAM:
        waveStream_ = reinterpret_cast<CAPWAVECALLBACK>(callback);
        return true;
    default:
        return false;
    }
}

// The last error and userData are kept.
void WindowCallbacks::Clear() {
    error_ = nullptr;
    status_ = nullptr;
    yield_ = nullptr;
    frame_ = nullptr;
    videoStream_ = nullptr;
    waveStream_ = nullptr;
}

void WindowCallbacks::Error(HWND hwnd, int id, const std::string& text) {
    // Recorded before the call and even without a callback, so LastError() is already right when
    // the program asks from inside it.
    lastError_ = static_cast<DWORD>(id);
    if (const auto callback = error_) callback(hwnd, id, text.c_str());
}

void WindowCallbacks::Status(HWND hwnd, int id, const std::string& text) {
    if (const auto callback = status_) callback(hwnd, id, text.c_str());
}

CaptureTaps WindowCallbacks::Taps(HWND hwnd) const {
    CaptureTaps taps;
    if (const CAPVIDEOCALLBACK video = videoStream_) {
        taps.video = [hwnd, video](const std::uint8_t* data, std::size_t bytes, DWORD timeMs,
                                   bool key) {
            // The header is on the stack and points at the capture's own buffer, so the tap itself
            // keeps neither alive once the callback has returned.
            VIDEOHDR header{};
            // VIDEOHDR has no const data pointer; the cast only fits the type and copies nothing.
            header.lpData = const_cast<BYTE*>(data);
            header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(bytes);
            header.dwTimeCaptured = timeMs;
            header.dwFlags = VHDR_DONE | (key ? VHDR_KEYFRAME : 0);
            video(hwnd, &header);
        };
    }
    if (const CAPWAVECALLBACK wave = waveStream_) {
        taps.audio = [hwnd, wave](const std::uint8_t* data, std::size_t bytes) {
            WAVEHDR header{};
            header.lpData = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
            header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(bytes);
            header.dwFlags = WHDR_DONE;
            wave(hwnd, &header);
        };
    }
    if (const CAPYIELDCALLBACK yield = yield_)
        taps.yield = [hwnd, yield] { return yield(hwnd) != FALSE; };
    return taps;
}

} // namespace glimra::vfw
