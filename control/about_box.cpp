/*
 * Tells the form loader about the About box: which member belongs to each component name, and the
 * stored form to build it from.
 */
#include "about_box.h"

#include <string>
#include <string_view>

std::string_view AboutBoxStoredForm(); // compiled in from about_box.dfm

TAboutBox* AboutBox = nullptr;

void TAboutBox::Register() {
    // Comes first, ahead of a class that names TForm as its parent.
    RegisterStandardClasses();
    Published<TAboutBox>("TAboutBox", "TForm")
        .Field("Panel1", &TAboutBox::Panel1)
        .Field("Comments", &TAboutBox::Comments)
        .Field("Address", &TAboutBox::Address)
        .Field("Label1", &TAboutBox::Label1)
        .Field("Panel2", &TAboutBox::Panel2)
        .Field("ProductName", &TAboutBox::ProductName)
        .Field("Version", &TAboutBox::Version)
        .Field("Copyright", &TAboutBox::Copyright)
        .Field("OKButton", &TAboutBox::OKButton)
        .Register();
    RegisterStoredForm("TAboutBox", std::string(AboutBoxStoredForm()));
}
