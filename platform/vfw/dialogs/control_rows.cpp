/*
 * Keeps a form layout filled with one row per picture control and carries edits back. Show
 * rebuilds the rows when the set of controls differs from the one shown last, then writes values
 * and enabled states into the widgets with their signals blocked. An edit goes the other way: the
 * widget's signal carries its row index, the control is looked up in shown_, and changed_ receives
 * it with the new value. That callback may call Show again while the widget is still emitting.
 * rows_ and shown_ therefore have to stay parallel by index.
 */
#include "vfw/dialogs/control_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace glimra::vfw {

namespace {

// Leaves out the value and the inactive and read-only flags, which Update writes into existing
// rows, so a slider being dragged survives the read-back of its own change. Lists of different
// length compare unequal.
bool SameControls(const std::vector<SourceControl>& a, const std::vector<SourceControl>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const SourceControl& x, const SourceControl& y) {
            return x.name == y.name && x.kind == y.kind && x.items == y.items &&
                   x.minimum == y.minimum && x.maximum == y.maximum && x.step == y.step;
        });
}

QString RangeText(const SourceControl& c) {
    return QString("%1 to %2 in steps of %3, default %4")
        .arg(c.minimum)
        .arg(c.maximum)
        .arg(c.step)
        .arg(c.defaultValue);
}

} // namespace

ControlRows::ControlRows(QFormLayout& layout,
                         std::function<void(const SourceControl&, int)> changed)
    : layout_(layout), changed_(std::move(changed)) {}

void ControlRows::Show(const std::vector<SourceControl>& controls) {
    // An empty list leaves rows_ empty, so Build runs again on each such call and replaces the
    // placeholder label.
    if (rows_.empty() || !SameControls(shown_, controls)) Build(controls);
    shown_ = controls;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        Update(rows_[i], shown_[i]);
}

void ControlRows::Build(const std::vector<SourceControl>& controls) {
    // Deferred: a row may be rebuilt from a signal of its own widget.
    while (layout_.rowCount() > 0) {
        // takeRow hands the layout items over without deleting the widgets, whereas removeRow
        // would destroy them at once, possibly inside their own signal.
        const QFormLayout::TakeRowResult row = layout_.takeRow(0);
        for (QLayoutItem* item : {row.labelItem, row.fieldItem}) {
            // A row added without label text, or one spanning both columns, has no label item.
            if (!item) continue;
            if (QWidget* w = item->widget()) {
                // Hidden now because the widget lives on until the event loop deletes it and would
                // otherwise show among the new rows.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    rows_.clear();
    if (controls.empty()) layout_.addRow(new QLabel("This source has no picture controls."));
    for (std::size_t i = 0; i < controls.size(); ++i)
        rows_.push_back(AddRow(controls[i], i));
}

ControlRows::Row ControlRows::AddRow(const SourceControl& c, std::size_t index) {
    const QString name = QString::fromStdString(c.name);
    // By position, copied: the callback sees the last read-back, and may show a new one.
    auto report = [this, index](int value) {
        const SourceControl control = shown_[index];
        changed_(control, value);
    };
    Row row;
    switch (c.kind) {
    case ControlKind::Integer: {
        auto* field = new QWidget;
        auto* line = new QHBoxLayout(field);
        line->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(name);
        // Has to come before the connect below: a range of 10 to 50 moves a new slider from 0 to
        // 10, which would be reported as an edit while shown_ still holds the old controls.
        slider->setRange(c.minimum, c.maximum);
        slider->setSingleStep(c.step);
        // A tenth of the range rounded down to whole steps, but at least one step: 0 to 255 in
        // steps of 10 gives 25, then 20. The step is a divisor here and must not be zero.
        slider->setPageStep(std::max(c.step, (c.maximum - c.minimum) / 10 / c.step * c.step));
        slider->setToolTip(RangeText(c));
        // The device rounds to its steps; the read-back moves the slider there.
        QObject::connect(slider, &QSlider::valueChanged, slider, report);
        auto* value = new QLabel;
        value->setObjectName(name + "/value");
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance("-00000"));
        auto* reset = new QPushButton("Default");
        reset->setObjectName(name + "/default");
        reset->setToolTip(QString("Sets %1").arg(c.defaultValue));
        // Takes the default from shown_ at the time of the click. The slider is not moved here; it
        // follows when the callback shows the read-back.
        QObject::connect(reset, &QPushButton::clicked, reset,
                         [report, this, index] { report(shown_[index].defaultValue); });
        line->addWidget(slider, 1);
        line->addWidget(value);
        line->addWidget(reset);
        layout_.addRow(name + ":", field);
        row = {slider, value, reset};
        break;
    }
    case ControlKind::Boolean: {
        auto* box = new QCheckBox(name);
        box->setObjectName(name);
        QObject::connect(box, &QCheckBox::toggled, box, [report](bool on) { report(on ? 1 : 0); });
        layout_.addRow(QString(), box);
        row.edit = box;
        break;
    }
    case ControlKind::Menu: {
        auto* list = new QComboBox;
        list->setObjectName(name);
        // The device's value travels as item data, since it need not equal the item's position.
        for (const auto& [value, text] : c.items)
            list->addItem(QString::fromStdString(text), value);
        // activated fires for the user's choice alone, not for setCurrentIndex, and also when the
        // current item is picked again.
        QObject::connect(list, &QComboBox::activated, list,
                         [report, list](int i) { report(list->itemData(i).toInt()); });
        layout_.addRow(name + ":", list);
        row.edit = list;
        break;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(name);
        button->setObjectName(name);
        QObject::connect(button, &QPushButton::clicked, button, [report] { report(0); });
        layout_.addRow(QString(), button);
        row.edit = button;
        break;
    }
    }
    return row;
}

void ControlRows::Update(const Row& row, const SourceControl& c) const {
    const bool editable = !c.inactive && !c.readOnly;
    row.edit->setEnabled(editable);
    if (row.reset) row.reset->setEnabled(editable && c.value != c.defaultValue);
    // Without this, setValue and setChecked would emit and report the read-back as another edit,
    // which leads into Show again.
    const QSignalBlocker quiet(row.edit);
    switch (c.kind) {
    case ControlKind::Integer:
        // The casts in this switch rely on the row having been built for the same kind, which
        // SameControls ensures.
        static_cast<QSlider*>(row.edit)->setValue(c.value);
        row.value->setText(QString::number(c.value));
        break;
    case ControlKind::Boolean:
        static_cast<QCheckBox*>(row.edit)->setChecked(c.value != 0);
        break;
    case ControlKind::Menu: {
        auto* list = static_cast<QComboBox*>(row.edit);
        // A value that no item carries gives index -1, which leaves the list without a selection.
        list->setCurrentIndex(list->findData(c.value));
        break;
    }
    case ControlKind::Button:
        break;
    }
}

} // namespace glimra::vfw
