#pragma once

#include "ui/controls/datetime/editable_time_stepper_model.h"

#include <QString>
#include <Qt>
#include <functional>
#include <optional>

namespace mivo {

/// Whether a picker's label takes the active colour: while its popover is open or the stored
/// text holds anything but white space (a stored "00:00:00" or "0" counts as set). The time
/// picker and the set pickers share this rule.
bool inlinePickerLabelIsActive(bool isPopoverOpen, const QString& stored);

/// What the time picker's capsule shows.
struct RuleInlineTimePickerLabel {
    QString text;
    qreal textWidth = 0;
    Qt::Alignment alignment = Qt::AlignLeading;
    bool isActive = false;

    /// The stored time re-formatted ("7:5" shows 07:05:00); an empty value shows the placeholder
    /// when there is one, else 00:00:00. Width: `width`, else 70 with a placeholder, 58 without.
    static RuleInlineTimePickerLabel make(const QString& stored, const std::optional<QString>& placeholder,
                                          std::optional<qreal> width, int maximumHour, bool isPopoverOpen);
};

/// "%02d:%02d:%02d".
QString formattedTimeOfDay(int hour, int minute, int second);

/// The three steppers of the time popover, loaded from the stored text when it opens; every
/// change writes the whole time back at once. With maximum hour 24, hour 24 zeroes and disables
/// the minutes and seconds.
class RuleTimeControlsModel final {
public:
    RuleTimeControlsModel(int maximumHour, std::function<void(const QString&)> write);
    RuleTimeControlsModel(const RuleTimeControlsModel&) = delete;
    RuleTimeControlsModel& operator=(const RuleTimeControlsModel&) = delete;

    /// The popover opens on `stored`.
    void load(const QString& stored);

    EditableTimeStepperModel& hour() { return m_hour; }
    EditableTimeStepperModel& minute() { return m_minute; }
    EditableTimeStepperModel& second() { return m_second; }
    int maximumHour() const { return m_maximumHour; }
    /// The minute and second steppers are disabled at the end of the day, 24:00:00.
    bool minutesAndSecondsEnabled() const;

private:
    void applyTime();

    int m_maximumHour;
    std::function<void(const QString&)> m_write;
    EditableTimeStepperModel m_hour;
    EditableTimeStepperModel m_minute;
    EditableTimeStepperModel m_second;
};

} // namespace mivo
