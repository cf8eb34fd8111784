// The abort keys and mouse buttons of a running capture. Internal to platform/vfw.
#pragma once

#include "vfw/vfw.h"

#include <QObject>

namespace glimra::vfw {

// Watches the whole application's input while installed. With `holdOtherInput` the abort key and
// buttons are taken and every other key and mouse press is held back (a capture that runs inside
// its message takes no other input); without it, input is only watched.
class CaptureInputFilter : public QObject {
  public:
    CaptureInputFilter(const CAPTUREPARMS& setup, bool holdOtherInput);
    ~CaptureInputFilter() override;
    bool AbortRequested() const { return abort_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UINT key_;
    bool left_, right_, hold_;
    bool abort_ = false;
};

// The virtual key of a Qt key (Escape, Return, Space, letters, digits, F1-F12); 0 for others.
UINT VirtualKeyOf(int qtKey);

} // namespace glimra::vfw
