// The Qt side of a capture window, for a Qt host that lays it out in its own widget tree.
// The one public header of the platform with Qt in it: a Qt library (widgets/) includes it;
// the classic control and programs built on it do not see it.
#pragma once

#include "vfw/vfw.h"

class QWidget;

namespace glimra {

// The widget that shows `capWnd`, a capture window created without a parent (no WS_CHILD);
// null for no such window. The host may give it a parent of its own (QWidget::setParent) and
// place and size it as it likes; the preview paints into whatever size it has. The widget
// stays the window's: DestroyWindow(capWnd) deletes it, and the host must not delete it
// itself (a host widget that goes destroys the window first). Window thread (the GUI thread)
// only.
QWidget* CaptureWindowWidget(HWND capWnd);

} // namespace glimra
