/*
 * Paints the border and title bar of a window from its style and turns mouse drags on them into
 * SetWindowPos calls. A press records the grabbed edges, the mouse position and the starting
 * rectangle; each move computes a new rectangle from these, and a release clears the drag. Without
 * a drag, moves only change the cursor. The window record is looked up anew instead of being kept,
 * since the widget can outlive it.
 */
#include "win/non_client_frame.h"

#include "win/message_dispatch.h"
#include "win/window_record.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace glimra::win {
namespace {

const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kLight(0xDF, 0xDF, 0xDF);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kDarkShadow(0x00, 0x00, 0x00);

// A raised edge two pixels wide: light above and left, dark below and right.
void DrawRaisedEdge(QPainter& p, QRect r) {
    auto line = [&](QColor topLeft, QColor bottomRight, QRect box) {
        p.setPen(topLeft);
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        // Drawn after the light lines, the dark ones win the two corners they share.
        p.setPen(bottomRight);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    };
    line(kLight, kDarkShadow, r);
    line(kHighlight, kShadow, r.adjusted(1, 1, -1, -1));
}

void DrawCaption(QPainter& p, QRect bar, const QString& text, bool active) {
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, active ? QColor(0x00, 0x00, 0x80) : QColor(0x80, 0x80, 0x80));
    gradient.setColorAt(1, active ? QColor(0x10, 0x84, 0xD0) : QColor(0xB5, 0xB5, 0xB5));
    p.fillRect(bar, gradient);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(active ? Qt::white : kFace);
    const QRect textBox = bar.adjusted(3, 0, -3, 0);
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, textBox.width());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

NonClientFrame::NonClientFrame(HWND hwnd) : hwnd_(hwnd) {
    setProperty(kWindowProperty, QVariant::fromValue<uint>(hwnd));
    // Without tracking, Qt reports moves only while a button is held, and the resize cursor would
    // not appear on hover.
    setMouseTracking(true);
}

void NonClientFrame::paintEvent(QPaintEvent*) {
    const WindowPtr window = FindWindowRecord(hwnd_);
    if (!window) return;
    const NonClientMetrics nc = NonClientFor(window->style);
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, kFace);
    const int frame = nc.left;
    if (frame == 1) {
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height; shrinking by one keeps the right and bottom lines inside the widget.
        p.setPen(kDarkShadow);
        p.drawRect(all.adjusted(0, 0, -1, -1));
    } else if (frame >= 2) {
        DrawRaisedEdge(p, all);
    }
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared;
    // either bit alone gives a border without a title bar.
    if ((window->style & WS_CAPTION) == WS_CAPTION) {
        // The bar's last pixel row is a face-coloured line between title bar and client area.
        const QRect bar(frame, frame, all.width() - 2 * frame, SM_CYCAPTION_PX - 1);
        DrawCaption(p, bar, QString::fromUtf8(window->text), window->captionActive);
    }
}

int NonClientFrame::HitTest(QPoint pos) const {
    const WindowPtr window = FindWindowRecord(hwnd_);
    if (!window) return kNone;
    const NonClientMetrics nc = NonClientFor(window->style);
    if (window->style & WS_THICKFRAME) {
        // Corners are grabbed a little beyond the border, as a border of 4 px is hard to hit.
        const int corner = nc.left + 8;
        int edges = kNone;
        const bool nearLeft = pos.x() < nc.left, nearRight = pos.x() >= width() - nc.right;
        // nc.left serves as the top limit too, because nc.top also includes the title bar. With a
        // 4 px border the corner reach is 12, so (10, 2) gives kLeft | kTop.
        const bool nearTop = pos.y() < nc.left, nearBottom = pos.y() >= height() - nc.bottom;
        if (nearLeft || nearRight || nearTop || nearBottom) {
            if (nearLeft || ((nearTop || nearBottom) && pos.x() < corner)) edges |= kLeft;
            if (nearRight || ((nearTop || nearBottom) && pos.x() >= width() - corner))
                edges |= kRight;
            if (nearTop || ((nearLeft || nearRight) && pos.y() < corner)) edges |= kTop;
            if (nearBottom || ((nearLeft || nearRight) && pos.y() >= height() - corner))
                edges |= kBottom;
            return edges;
        }
    }
    return kNone;
}

void NonClientFrame::UpdateCursor(int edges) {
    const bool horizontal = edges & (kLeft | kRight), vertical = edges & (kTop | kBottom);
    if (horizontal && vertical) {
        // Left with top, or right with bottom, lies on the falling diagonal: for kRight | kBottom
        // both tests are false and thus equal.
        const bool falling = ((edges & kLeft) != 0) == ((edges & kTop) != 0);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void NonClientFrame::mousePressEvent(QMouseEvent* event) {
    const WindowPtr window = FindWindowRecord(hwnd_);
    if (!window || event->button() != Qt::LeftButton) return;
    const NonClientMetrics nc = NonClientFor(window->style);
    dragEdges_ = HitTest(event->position().toPoint());
    const bool onCaption = (window->style & WS_CAPTION) == WS_CAPTION &&
                           event->position().y() < nc.top && dragEdges_ == kNone;
    dragMoves_ = onCaption;
    // Any value but kNone marks a drag in progress for mouseMoveEvent; dragMoves_ then tells a
    // move from a resize.
    if (onCaption) dragEdges_ = kLeft | kTop | kRight | kBottom;
    dragStart_ = event->globalPosition().toPoint();
    startRect_ = window->outer;
}

void NonClientFrame::mouseMoveEvent(QMouseEvent* event) {
    if (dragEdges_ == kNone) {
        UpdateCursor(HitTest(event->position().toPoint()));
        return;
    }
    const WindowPtr window = FindWindowRecord(hwnd_);
    if (!window) return;
    const NonClientMetrics nc = NonClientFor(window->style);
    // Global coordinates are used because the widget itself moves during the drag. Measuring from
    // the start, not from the last move, lets an edge held at its limit rejoin the mouse where it
    // left it.
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    RECT r = startRect_;
    if (dragMoves_) {
        r.left += delta.x();
        r.right += delta.x();
        r.top += delta.y();
        r.bottom += delta.y();
    } else {
        // The client area may shrink to nothing, the non-client area stays whole.
        const int minWidth = nc.left + nc.right, minHeight = nc.top + nc.bottom;
        // Each edge stops where the opposite one leaves room for the frame: with left 100, right
        // 300, minWidth 8 and a delta of 250, left becomes min(350, 292) = 292.
        if (dragEdges_ & kLeft) r.left = std::min<LONG>(r.left + delta.x(), r.right - minWidth);
        if (dragEdges_ & kRight) r.right = std::max<LONG>(r.right + delta.x(), r.left + minWidth);
        if (dragEdges_ & kTop) r.top = std::min<LONG>(r.top + delta.y(), r.bottom - minHeight);
        if (dragEdges_ & kBottom)
            r.bottom = std::max<LONG>(r.bottom + delta.y(), r.top + minHeight);
    }
    // SetWindowPos can run the window's procedure, which may destroy the window; the scope keeps
    // this widget from being deleted until the handler returns.
    DispatchScope scope;
    SetWindowPos(hwnd_, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void NonClientFrame::mouseReleaseEvent(QMouseEvent*) {
    dragEdges_ = kNone;
    dragMoves_ = false;
}

} // namespace glimra::win
