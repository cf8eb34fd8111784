/*
 * Watches application input during a capture and notes when the abort key or an abort mouse button
 * is pressed. The constructor installs the object as an event filter on the application and the
 * destructor removes it, so its lifetime is the time of watching. The filter stops nothing itself:
 * it sets a flag, which the capture reads through AbortRequested().
 */
#include "vfw/window/capture_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace glimra::vfw {

UINT VirtualKeyOf(int qtKey) {
    if (qtKey == Qt::Key_Escape) return VK_ESCAPE;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return VK_RETURN;
    if (qtKey == Qt::Key_Space) return VK_SPACE;
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<UINT>(qtKey); // Qt's codes are the upper-case ASCII ones
    // Qt numbers the function keys in sequence, as Windows does: Key_F5 is 4 past Key_F1 and gives
    // 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 0x70 + static_cast<UINT>(qtKey - Qt::Key_F1);
    return 0;
}

// The abort settings are copied, so later changes to the setup do not reach a filter already
// running.
CaptureInputFilter::CaptureInputFilter(const CAPTUREPARMS& setup, bool holdOtherInput)
    : key_(setup.vKeyAbort), left_(setup.fAbortLeftMouse != FALSE),
      right_(setup.fAbortRightMouse != FALSE), hold_(holdOtherInput) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

CaptureInputFilter::~CaptureInputFilter() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool CaptureInputFilter::eventFilter(QObject*, QEvent* event) {
    if (abort_) return false; // the capture is ending; whatever comes now is the program's
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT vk = VirtualKeyOf(key->key());
        // The high bits of vKeyAbort ask for Ctrl (0x8000) and Shift (0x4000) with the key.
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // Modifiers must match exactly: with 0x801B only Ctrl+Escape aborts, not Escape alone or
        // Ctrl+Shift+Escape. Testing vk first keeps keys without a virtual key (0) from matching a
        // setup that names no key.
        if (vk && vk == (key_ & 0xFF) && ctrl == ((key_ & 0x8000) != 0) &&
            shift == ((key_ & 0x4000) != 0)) {
            abort_ = true;
            return hold_;
        }
        return hold_;
    }
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click, so it has to count as a press
    // too.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((left_ && mouse->button() == Qt::LeftButton) ||
            (right_ && mouse->button() == Qt::RightButton)) {
            abort_ = true;
            return hold_;
        }
        return hold_;
    }
    // Held back along with the presses, so the program does not see a release whose press it never
    // got.
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        return hold_;
    default:
        return false;
    }
}

} // namespace glimra::vfw
