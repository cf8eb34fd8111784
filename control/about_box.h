// The About box of the capture control: a form with no code of its own, all in its stored form.
#pragma once

#include "vcl/forms.h"
#include "vcl/stdctrls.h"

class TAboutBox : public TForm {
  public:
    using TForm::TForm;
    std::string ClassName() const override { return "TAboutBox"; }

    // Registers the class, its fields and its stored form with the form loader.
    static void Register();

    TPanel* Panel1 = nullptr;
    TLabel* Comments = nullptr;
    TLabel* Address = nullptr;
    TLabel* Label1 = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* ProductName = nullptr;
    TLabel* Version = nullptr;
    TLabel* Copyright = nullptr;
    TBitBtn* OKButton = nullptr;
};

// The box the About accessor created last; set by that accessor only.
extern TAboutBox* AboutBox;
