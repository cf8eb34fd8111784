// Reads the text of a stored form into a tree of objects and their stored values.
#pragma once

#include "vcl/classes.h"

#include <string>
#include <vector>

struct StoredProperty {
    std::string name; // dotted for a sub-property: Font.Name
    StoredValue value;
    int line = 0;
};

struct StoredObject {
    std::string name; // empty for an unnamed component (object TPanel)
    std::string className;
    int line = 0;
    std::vector<StoredProperty> properties; // in stored order
    std::vector<StoredObject> children;     // in stored order
};

// Parses `text`; throws EStoredFormError naming `formName`, the line and the item.
StoredObject ParseStoredForm(const std::string& text, const std::string& formName);

// "Unit1.dfm line 12: Button5.OnClick: no handler Button5Clik in TForm1"
std::string StoredFormMessage(const std::string& formName, int line, const std::string& item,
                              const std::string& what);
