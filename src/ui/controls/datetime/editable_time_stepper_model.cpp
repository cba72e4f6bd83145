#include "ui/controls/datetime/editable_time_stepper_model.h"

#include <algorithm>

namespace mivo {

EditableTimeStepperModel::EditableTimeStepperModel(int lower, int upper, int step,
                                                   std::function<void()> applyTime)
    : m_lower(lower)
    , m_upper(upper)
    , m_step(step)
    , m_applyTime(std::move(applyTime))
    , m_value(lower) {}

QString EditableTimeStepperModel::twoDigitText(int value) { return QString::asprintf("%02d", value); }

void EditableTimeStepperModel::shown() { changeEditingText(twoDigitText(m_value)); }

void EditableTimeStepperModel::stepUp() {
    int next = m_value + m_step;
    if (next > m_upper) {
        next = m_lower;
    }
    changeValue(next);
    changeEditingText(twoDigitText(m_value));
    applyTime();
}

void EditableTimeStepperModel::stepDown() {
    int next = m_value - m_step;
    if (next < m_lower) {
        next = m_upper;
    }
    changeValue(next);
    changeEditingText(twoDigitText(m_value));
    applyTime();
}

void EditableTimeStepperModel::editText(const QString& text) { changeEditingText(text); }

void EditableTimeStepperModel::focusIn() {
    m_focused = true;
    changeEditingText(m_value == 0 ? QString() : QString::number(m_value));
}

void EditableTimeStepperModel::commit() {
    const int before = m_value;
    bool ok = false;
    const int typed = m_editingText.toInt(&ok);
    if (!m_editingText.isEmpty() && ok) {
        changeValue(clamped(typed));
    }
    changeEditingText(twoDigitText(m_value));
    if (m_value != before) {
        applyTime();
    }
}

void EditableTimeStepperModel::focusOut() {
    if (!m_focused) {
        return;
    }
    commit();
    m_focused = false;
}

void EditableTimeStepperModel::setValue(int value) { changeValue(value); }

void EditableTimeStepperModel::changeValue(int value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    // A focused field keeps what the user is typing.
    if (!m_focused) {
        changeEditingText(twoDigitText(m_value));
    }
}

void EditableTimeStepperModel::changeEditingText(const QString& text) {
    if (text == m_editingText) {
        return;
    }
    m_editingText = text;
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9' && digits.size() < 2) {
            digits.append(c);
        }
    }
    if (digits != text) {
        changeEditingText(digits);
        return;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!text.isEmpty() && ok) {
        changeValue(clamped(number));
        applyTime();
    }
}

void EditableTimeStepperModel::applyTime() {
    if (m_applyTime) {
        m_applyTime();
    }
}

int EditableTimeStepperModel::clamped(int value) const { return std::clamp(value, m_lower, m_upper); }

} // namespace mivo
