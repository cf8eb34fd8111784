// The demo's main window: the capture control beside the buttons and edits that drive it.
#pragma once

#include "control/glimra.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

class TForm1 : public TForm {
  public:
    using TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }

    // Registers the class, its handlers and fields, its stored form and the classes it uses.
    static void Register();

    TLabel* Label11 = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* Label2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TSpinEdit* SpinEdit3 = nullptr;
    TPanel* Panel3 = nullptr;
    TLabel* Label4 = nullptr;
    TButton* Button5 = nullptr;
    TButton* Button6 = nullptr;
    TButton* Button7 = nullptr;
    TPanel* Panel4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TPanel* Panel5 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TSpinEdit* SpinEdit2 = nullptr;
    TLabel* Label9 = nullptr;
    TEdit* Edit4 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    TPanel* Panel6 = nullptr;
    TPanel* Panel7 = nullptr;
    TButton* Button1 = nullptr;
    TPanel* Panel8 = nullptr;
    TPanel* Panel9 = nullptr;
    TEdit* Edit1 = nullptr;
    TPanel* Panel10 = nullptr;
    TPanel* Panel11 = nullptr;
    TButton* Button8 = nullptr;
    TPanel* Panel12 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label10 = nullptr;
    TGlimra* Glimra1 = nullptr;

    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void SpinEdit1Change(TObject* Sender);
    void SpinEdit2Change(TObject* Sender);
    void SpinEdit3Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    // An orderly shutdown of the capture chain; published, but the stored form binds no event
    // to it, so the control's destructor does the shutdown.
    void FormDestroy(TObject* Sender);
};

extern TForm1* Form1;
