/*
 * Ties the form's stored description to its C++ class. Register first makes the control classes
 * known, then publishes TForm1's handlers and fields under text names, and finally hands over the
 * stored form that refers to them. The handler bodies live apart from this table, which holds only
 * their member pointers.
 */
#include "unit1.h"

#include <string>
#include <string_view>

// Returns a view of the text; Register copies it into a string before passing it on.
std::string_view Unit1StoredForm(); // compiled in from unit1.dfm

// Null until main passes it to CreateForm.
TForm1* Form1 = nullptr;

// Must have run before a TForm1 is loaded from its stored form.
void TForm1::Register() {
    RegisterStandardClasses();
    RegisterGlimra();
    // The strings are what the stored form is matched against, and the compiler does not compare
    // them with the member names. Renaming a component or handler therefore means changing its
    // string and the stored form together, and a new one needs its own entry here. The Register
    // call that ends the chain belongs to the Published object, so this function does not call
    // itself.
    Published<TForm1>("TForm1", "TForm")
        .Handler("Button2Click", &TForm1::Button2Click)
        .Handler("Button3Click", &TForm1::Button3Click)
        .Handler("Button4Click", &TForm1::Button4Click)
        .Handler("Button5Click", &TForm1::Button5Click)
        .Handler("Button6Click", &TForm1::Button6Click)
        .Handler("Button7Click", &TForm1::Button7Click)
        .Handler("CheckBox1Click", &TForm1::CheckBox1Click)
        .Handler("SpinEdit1Change", &TForm1::SpinEdit1Change)
        .Handler("SpinEdit2Change", &TForm1::SpinEdit2Change)
        .Handler("SpinEdit3Change", &TForm1::SpinEdit3Change)
        .Handler("Button1Click", &TForm1::Button1Click)
        .Handler("Button8Click", &TForm1::Button8Click)
        .Handler("FormDestroy", &TForm1::FormDestroy)
        .Field("Label11", &TForm1::Label11)
        .Field("Panel1", &TForm1::Panel1)
        .Field("Label1", &TForm1::Label1)
        .Field("Button2", &TForm1::Button2)
        .Field("Button3", &TForm1::Button3)
        .Field("Button4", &TForm1::Button4)
        .Field("Panel2", &TForm1::Panel2)
        .Field("Label2", &TForm1::Label2)
        .Field("CheckBox1", &TForm1::CheckBox1)
        .Field("SpinEdit3", &TForm1::SpinEdit3)
        .Field("Panel3", &TForm1::Panel3)
        .Field("Label4", &TForm1::Label4)
        .Field("Button5", &TForm1::Button5)
        .Field("Button6", &TForm1::Button6)
        .Field("Button7", &TForm1::Button7)
        .Field("Panel4", &TForm1::Panel4)
        .Field("Label5", &TForm1::Label5)
        .Field("Label6", &TForm1::Label6)
        .Field("Panel5", &TForm1::Panel5)
        .Field("Label7", &TForm1::Label7)
        .Field("Label8", &TForm1::Label8)
        .Field("SpinEdit2", &TForm1::SpinEdit2)
        .Field("Label9", &TForm1::Label9)
        .Field("Edit4", &TForm1::Edit4)
        .Field("SpinEdit1", &TForm1::SpinEdit1)
        .Field("Panel6", &TForm1::Panel6)
        .Field("Panel7", &TForm1::Panel7)
        .Field("Button1", &TForm1::Button1)
        .Field("Panel8", &TForm1::Panel8)
        .Field("Panel9", &TForm1::Panel9)
        .Field("Edit1", &TForm1::Edit1)
        .Field("Panel10", &TForm1::Panel10)
        .Field("Panel11", &TForm1::Panel11)
        .Field("Button8", &TForm1::Button8)
        .Field("Panel12", &TForm1::Panel12)
        .Field("Label3", &TForm1::Label3)
        .Field("Label10", &TForm1::Label10)
        .Field("Glimra1", &TForm1::Glimra1)
        .Register();
    // The class name here must equal the one published above, since it links the stored text to
    // that class.
    RegisterStoredForm("TForm1", std::string(Unit1StoredForm()));
}
