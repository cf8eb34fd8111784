// The form loader: stored forms as text, in the classic syntax, compiled into the program.
//
//   object Form1: TForm1
//     Caption = 'Glimra Demo 32bit'
//     Font.Style = [fsBold]
//     object Button5: TButton
//       OnClick = Button5Click
//     end
//   end
#pragma once

#include <stdexcept>
#include <string>

class TComponent;

// A stored form that cannot be loaded: the message names the form, the line and the item.
struct EStoredFormError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Registers the stored form of a form class; errors name it `formName` (default: the class).
void RegisterStoredForm(const std::string& className, const std::string& text,
                        const std::string& formName = "");

// Loads `text` into `root`: the root's own stored values first, then each nested component is
// created (owner: root) in stored order, given its parent (the container it is nested in), its
// stored values applied one by one in stored order through their writers, its events bound to
// the root's handlers by name, and the root's field of its name filled. Every value of one
// component is applied before the next is created. References to components by name
// (ActiveControl = OKButton) are resolved once all exist. The root and its components read
// Loading() true until the end; then Loaded() runs on each, the root first, in creation order.
// Throws EStoredFormError (nothing skipped); components made before the error stay with root.
void LoadStoredForm(TComponent& root, const std::string& text, const std::string& formName);

// Loads the stored form registered for root.ClassName().
void LoadStoredFormOf(TComponent& root);
