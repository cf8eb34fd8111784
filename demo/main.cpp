// The demo program: loads the main window and runs until it is closed.
#include "unit1.h"

int main() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
