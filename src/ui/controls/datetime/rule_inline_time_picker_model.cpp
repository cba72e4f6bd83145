#include "ui/controls/datetime/rule_inline_time_picker_model.h"

#include "model/schema/schedule_value_texts.h"

#include <utility>

namespace mivo {

bool inlinePickerLabelIsActive(bool isPopoverOpen, const QString& stored) {
    return isPopoverOpen || !stored.trimmed().isEmpty();
}

QString formattedTimeOfDay(int hour, int minute, int second) {
    return QString::asprintf("%02d:%02d:%02d", hour, minute, second);
}

RuleInlineTimePickerLabel RuleInlineTimePickerLabel::make(const QString& stored,
                                                          const std::optional<QString>& placeholder,
                                                          std::optional<qreal> width, int maximumHour,
                                                          bool isPopoverOpen) {
    RuleInlineTimePickerLabel label;
    const bool hasContent = !stored.trimmed().isEmpty();
    if (!hasContent && placeholder) {
        label.text = *placeholder;
    } else {
        const RuleTimeOfDay time = parseTimeOfDay(stored, maximumHour);
        label.text = formattedTimeOfDay(time.hour, time.minute, time.second);
    }
    label.textWidth = width.value_or(placeholder ? 70 : 58);
    label.alignment = placeholder ? Qt::AlignHCenter : Qt::AlignLeading;
    label.isActive = inlinePickerLabelIsActive(isPopoverOpen, stored);
    return label;
}

RuleTimeControlsModel::RuleTimeControlsModel(int maximumHour, std::function<void(const QString&)> write)
    : m_maximumHour(maximumHour)
    , m_write(std::move(write))
    , m_hour(0, maximumHour, 1, [this] { applyTime(); })
    , m_minute(0, 59, 5, [this] { applyTime(); })
    , m_second(0, 59, 1, [this] { applyTime(); }) {}

void RuleTimeControlsModel::load(const QString& stored) {
    const RuleTimeOfDay time = parseTimeOfDay(stored, m_maximumHour);
    // Loading is no edit: nothing is written back until the user changes a field.
    const auto write = std::exchange(m_write, nullptr);
    m_hour.setValue(time.hour);
    m_minute.setValue(time.minute);
    m_second.setValue(time.second);
    m_hour.shown();
    m_minute.shown();
    m_second.shown();
    m_write = write;
}

bool RuleTimeControlsModel::minutesAndSecondsEnabled() const {
    return !(m_maximumHour == 24 && m_hour.value() == 24);
}

void RuleTimeControlsModel::applyTime() {
    if (m_maximumHour == 24 && m_hour.value() == 24) {
        m_minute.setValue(0);
        m_second.setValue(0);
    }
    if (m_write) {
        m_write(formattedTimeOfDay(m_hour.value(), m_minute.value(), m_second.value()));
    }
}

} // namespace mivo
