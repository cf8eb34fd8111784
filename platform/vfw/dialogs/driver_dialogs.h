// Running the driver's dialogs, and a way for tests to answer them. Internal to platform/vfw.
#pragma once

#include <QDialog>

#include <functional>

class QDialogButtonBox;

namespace glimra::vfw {

// Shows `dialog` modally through the window layer's modal loop (a quit request ends it as
// Cancel) and returns QDialog::Accepted or QDialog::Rejected.
int RunDriverDialog(QDialog& dialog);
// OK and Cancel buttons, in `dialog`, that accept or reject it; the caller lays them out.
QDialogButtonBox* NewOkCancelButtons(QDialog& dialog);

namespace testing {
// Called with each driver dialog once it is shown; the hook may set its controls and accept()
// or reject() it. An empty function removes the hook.
void OnDriverDialogShown(std::function<void(QDialog&)> hook);
} // namespace testing

} // namespace glimra::vfw
