/*
 * Checks what the default window procedure does with caption activation, window text and messages
 * it doesn't know. Most windows here use the log's procedure, which records a message and leaves
 * the answer to the default one, so a test can tell a direct DefWindowProcA call from a message
 * that passed through the window.
 */
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <cstring>
#include <gmock/gmock.h>

using namespace glimra::win::testing;

namespace {

TEST(DefWindowProc, NcActivateDrawsTheCaptionActiveOrInactive) {
    MessageLog log;
    // Declared after the log so that it is destroyed before it: the window's last messages still
    // find their log.
    const WindowGuard top(CreateWindowExA(0, "", 0, 0, 0, 100, 100, 0, log.Procedure()));
    const WindowGuard control(
        CreateWindowExA(0, "Glimra1", 0x44C70000, 0, 0, 168, 147, top, log.Procedure()));
    EXPECT_FALSE(IsCaptionActive(control));
    EXPECT_TRUE(DefWindowProcA(control, WM_NCACTIVATE, 1, 0));
    EXPECT_TRUE(IsCaptionActive(control));
    EXPECT_TRUE(log.Of(WM_NCACTIVATE).empty()) << "a direct call bypasses the procedure";
    DefWindowProcA(control, WM_NCACTIVATE, 0, 0);
    EXPECT_FALSE(IsCaptionActive(control));
    // Sent this time, so the message reaches the default procedure by way of the window's own and
    // must have the same effect.
    SendMessageA(control, WM_NCACTIVATE, 1, 0);
    EXPECT_TRUE(IsCaptionActive(control));
}

TEST(DefWindowProc, KeepsTheWindowText) {
    MessageLog log;
    const WindowGuard hwnd(CreateWindowExA(0, "first", 0, 0, 0, 10, 10, 0, log.Procedure()));
    EXPECT_EQ(GetWindowTextString(hwnd), "first");
    EXPECT_TRUE(SetWindowTextA(hwnd, "second, longer"));
    EXPECT_EQ(GetWindowTextString(hwnd), "second, longer");
    ASSERT_EQ(log.Of(WM_SETTEXT).size(), 1u) << "the text goes through the procedure";

    // Room for 6 characters and the terminator. The fill with x makes a missing terminator
    // visible.
    char small[7];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 6);
    EXPECT_STREQ(small, "second") << "truncated to the buffer, terminated";
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, 10, 0), 0) << "no buffer";
    // A null text is taken as an empty one.
    SetWindowTextA(hwnd, nullptr);
    EXPECT_EQ(GetWindowTextString(hwnd), "");
}

// The procedure answers the text messages itself, so the text given at creation must not show up.
TEST(DefWindowProc, TextFromAProcedureThatAnswersItself) {
    const WindowGuard hwnd(CreateWindowExA(
        0, "ignored", 0, 0, 0, 10, 10, 0, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            static const char answer[] = "from the procedure";
            // sizeof counts the terminator and the answer must not: 19 - 1 = 18.
            if (m == WM_GETTEXTLENGTH) return sizeof answer - 1;
            if (m == WM_GETTEXT) {
                // The size in w includes the terminator, so at most w - 1 characters fit: a buffer
                // of 19 takes all 18.
                const size_t n = std::min<size_t>(w - 1, sizeof answer - 1);
                std::memcpy(reinterpret_cast<char*>(l), answer, n);
                reinterpret_cast<char*>(l)[n] = 0;
                return static_cast<LRESULT>(n);
            }
            return DefWindowProcA(h, m, w, l);
        }));
    EXPECT_EQ(GetWindowTextString(hwnd), "from the procedure");
}

TEST(DefWindowProc, UnhandledMessagesAnswerZero) {
    // Created without a procedure, so the default handling alone must answer.
    const WindowGuard hwnd(CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0, nullptr));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 50, 1, 1), 0);
    EXPECT_TRUE(IsWindow(hwnd));
}

} // namespace
