#pragma once

#include "ui/controls/datetime/rule_inline_time_picker_model.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

namespace mivo {

class EditableTimeStepper;
class RuleInlinePickerButton;
class RuleInlinePopoverPresenter;

/// A row of three time steppers behind a clock symbol on the control background: the time
/// popover's controls and the date popover's time row. Emits `edited` after each change.
class RuleTimeStepperRow final : public QWidget {
    Q_OBJECT
public:
    RuleTimeStepperRow(EditableTimeStepperModel& hour, EditableTimeStepperModel& minute,
                       EditableTimeStepperModel& second, QWidget* parent = nullptr);

    EditableTimeStepper& hour() const { return *m_steppers[0]; }
    EditableTimeStepper& minute() const { return *m_steppers[1]; }
    EditableTimeStepper& second() const { return *m_steppers[2]; }
    /// Shows what the models hold now.
    void refresh();

signals:
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<EditableTimeStepper*, 3> m_steppers;
};

/// The time popover: the three steppers, loaded from the stored text when it opens; every change
/// is written at once.
class RuleInlineTimePopover final : public QWidget {
    Q_OBJECT
public:
    RuleInlineTimePopover(const QString& stored, int maximumHour, std::function<void(const QString&)> write,
                          QWidget* parent = nullptr);

    RuleTimeControlsModel& controls() { return m_controls; }
    RuleTimeStepperRow& row() const { return *m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    RuleTimeControlsModel m_controls;
    RuleTimeStepperRow* m_row;
};

/// A stored time of day ("HH:MM:SS") as a clock capsule with the time; a click opens the
/// steppers. Every change in the popover is stored at once (`valueEdited`).
class RuleInlineTimePicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineTimePicker(std::optional<qreal> width, std::optional<QString> placeholder, int maximumHour,
                         QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    /// The stored text changed (also from elsewhere).
    void setValue(const QString& value);
    const RuleInlinePickerButton& button() const { return *m_button; }
    RuleInlinePopoverPresenter& popover() const { return *m_popover; }
    /// The open popover, or null.
    RuleInlineTimePopover* popoverContent() const;

signals:
    void valueEdited(const QString& value);

private:
    void refreshLabel();

    std::optional<qreal> m_width;
    std::optional<QString> m_placeholder;
    int m_maximumHour;
    QString m_value;
    RuleInlinePickerButton* m_button;
    RuleInlinePopoverPresenter* m_popover;
};

} // namespace mivo
