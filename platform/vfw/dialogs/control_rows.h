// The rows of the Source dialog that show a source's controls, each by its kind: an integer as
// a slider on its steps with its value and a Default button, a boolean as a check box, a menu
// as a list of its items, a button as a button. Inactive and read-only ones are disabled.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_controls.h"

#include <functional>
#include <vector>

class QFormLayout;
class QLabel;
class QWidget;

namespace glimra::vfw {

class ControlRows {
  public:
    // `changed` runs with a control and the value the user gave it (a button: its press).
    ControlRows(QFormLayout& layout, std::function<void(const SourceControl&, int)> changed);

    // Shows `controls`: the rows anew when they are other controls than those shown, else
    // their values and states.
    void Show(const std::vector<SourceControl>& controls);

  private:
    struct Row {
        QWidget* edit = nullptr;
        QLabel* value = nullptr;  // an integer's
        QWidget* reset = nullptr; // an integer's Default button
    };

    void Build(const std::vector<SourceControl>& controls);
    Row AddRow(const SourceControl& control, std::size_t index);
    void Update(const Row& row, const SourceControl& control) const;

    QFormLayout& layout_;
    std::function<void(const SourceControl&, int)> changed_;
    std::vector<SourceControl> shown_;
    std::vector<Row> rows_;
};

} // namespace glimra::vfw
