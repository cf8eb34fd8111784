#include "win/winapi.h"

// Top-level windows are decorated by the window manager, so for them client and outer
// rectangle coincide. Child windows draw their own non-client area:
//   WS_THICKFRAME           4 px sizing border each side
//   WS_DLGFRAME (or a full WS_CAPTION) without a sizing border: 3 px dialog frame each side
//   WS_BORDER alone         1 px line each side
//   WS_CAPTION              a 19 px title bar above the client area, inside the frame
NonClientMetrics NonClientFor(DWORD style) {
    if ((style & WS_CHILD) == 0) return {0, 0, 0, 0};
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = SM_CXFRAME_PX;
    else if (style & WS_DLGFRAME)
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    return {frame, frame + (caption ? SM_CYCAPTION_PX : 0), frame, frame};
}
