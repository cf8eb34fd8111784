// The main window's handlers: each reads one control and writes properties of Glimra1.
#include "unit1.h"

#include <string>

void TForm1::Button2Click(TObject*) {
    Glimra1->VideoFormatDlg(true);
}

void TForm1::Button3Click(TObject*) {
    Glimra1->VideoSourceDlg(true);
}

void TForm1::Button4Click(TObject*) {
    Glimra1->VideoCompressionDlg(true);
}

void TForm1::Button5Click(TObject*) {
    Glimra1->SetDefaultFileName(Edit4->Text());
    Glimra1->StartCapture(true);
    // Read only now: the capture has ended when StartCapture returns.
    Label10->Caption(std::to_string(Glimra1->CapTimeInMSec()));
}

void TForm1::Button6Click(TObject*) {
    Glimra1->CaptureStop(true);
}

void TForm1::Button7Click(TObject*) {
    Glimra1->CaptureAbort(true);
}

void TForm1::CheckBox1Click(TObject*) {
    Glimra1->UseTimeLimit(CheckBox1->Checked());
}

void TForm1::SpinEdit1Change(TObject*) {
    Glimra1->CaptureRate(SpinEdit1->Value());
}

void TForm1::SpinEdit2Change(TObject*) {
    Glimra1->PreviewRate(SpinEdit2->Value());
}

void TForm1::SpinEdit3Change(TObject*) {
    Glimra1->TimeLimit(SpinEdit3->Value());
}

void TForm1::Button1Click(TObject*) {
    Glimra1->GrabFrame(true);
    Glimra1->EditCopy(true);
    // The grab stops the preview; switch it on again.
    Glimra1->EnablePreview(true);
}

void TForm1::Button8Click(TObject*) {
    Glimra1->GrabFrame(true);
    Glimra1->SaveFileDIB(Edit1->Text());
    Glimra1->EnablePreview(true);
}

void TForm1::FormDestroy(TObject*) {
    Glimra1->EnablePreview(false);
    Glimra1->ConnectDriver(false);
    Glimra1->ActivateWindow(false);
}
