// Announces modal windows to the test support (internal).
#pragma once

#include <functional>
#include <memory>
#include <string>

class TForm;

namespace glimra::vcl {

// A message dialog's form and its message; forms shown with ShowModal have no message.
struct ModalInfo {
    TForm* form = nullptr;
    std::string text;
    bool messageDialog = false;
};

// Called once for each modal window, inside its loop, once it is shown (for tools that drive
// or record the interface). `keep` holds whatever the observer needs until the loop ends.
// An empty function removes it.
using ModalObserver = std::function<void(const ModalInfo& info, std::shared_ptr<void>& keep)>;
void OnModalShown(ModalObserver observer);

// Called by ShowModal once the form is shown, before its loop runs: the observer, if any,
// then runs inside that loop. The returned token cancels the
// announcement when the loop ends first (destroy it when the loop is over).
class ModalAnnouncement {
  public:
    explicit ModalAnnouncement(const ModalInfo& info);
    ~ModalAnnouncement();
    ModalAnnouncement(const ModalAnnouncement&) = delete;
    ModalAnnouncement& operator=(const ModalAnnouncement&) = delete;

  private:
    struct State;
    State* state_;
};

// The text a message dialog form shows (set by MessageDlg), "" for other forms.
std::string MessageTextOf(TForm* form);
bool IsMessageForm(TForm* form);

} // namespace glimra::vcl
