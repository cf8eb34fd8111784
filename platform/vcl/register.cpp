// Registers TForm and the standard controls; each class keeps its own table beside itself.
#include "vcl/stdctrls.h"

void RegisterStandardClasses() {
    TControl::Publish();
    TWinControl::Publish();
    TCustomControl::Publish();
    TGraphicControl::Publish();
    TForm::Publish();
    TPanel::Publish();
    TLabel::Publish();
    TButton::Publish();
    TBitBtn::Publish();
    TEdit::Publish();
    TSpinEdit::Publish();
    TCheckBox::Publish();
}
