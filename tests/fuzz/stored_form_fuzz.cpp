// Parses arbitrary text as a stored form and loads it into a form with the standard controls:
// a text that is no form must end in EStoredFormError, never in anything else.
#include "vcl/forms.h"
#include "vcl/loader.h"
#include "vcl/stdctrls.h"
#include "vcl/stored_form_parser.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class TFuzzForm : public TForm {
  public:
    explicit TFuzzForm(TComponent* owner) : TForm(owner) {}
    std::string ClassName() const override { return "TFuzzForm"; }
    void Clicked(TObject*) {}
    static void Register() {
        RegisterStandardClasses();
        Published<TFuzzForm>("TFuzzForm", "TForm")
            .Handler("Clicked", &TFuzzForm::Clicked)
            .Field("Panel1", &TFuzzForm::Panel1)
            .Field("Button1", &TFuzzForm::Button1)
            .Field("Edit1", &TFuzzForm::Edit1)
            .Field("SpinEdit1", &TFuzzForm::SpinEdit1)
            .Register();
    }
    TPanel* Panel1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit1 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TFuzzForm::Register();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ParseStoredForm(text, "Fuzz.dfm");
    } catch (const EStoredFormError&) {
        return 0; // not a form: nothing to load
    }
    {
        auto form = std::make_unique<TFuzzForm>(nullptr);
        try {
            LoadStoredForm(*form, text, "Fuzz.dfm");
        } catch (const EStoredFormError&) {
        }
    }
    ProcessPendingMessages(); // the widgets of the destroyed controls go here
    return 0;
}
