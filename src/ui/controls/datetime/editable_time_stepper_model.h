#pragma once

#include <QString>
#include <functional>

namespace mivo {

/// The state of one time field with up and down arrows: the number, the text shown in its
/// field and whether the field is focused. Typed digits apply at once; arrows wrap around the
/// range. Every accepted change calls `applyTime`, possibly more than once per user action, so
/// the callback must give the same result when repeated.
class EditableTimeStepperModel final {
public:
    EditableTimeStepperModel(int lower, int upper, int step, std::function<void()> applyTime = {});

    void setApplyTime(std::function<void()> applyTime) { m_applyTime = std::move(applyTime); }

    int value() const { return m_value; }
    const QString& editingText() const { return m_editingText; }
    bool isFocused() const { return m_focused; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }

    /// The field is put on screen: it shows the two-digit text.
    void shown();
    void stepUp();
    void stepDown();
    /// The field's text changed (typing): only the first two digits are kept; a number is
    /// applied, clamped to the range.
    void editText(const QString& text);
    /// The field gained focus: it shows the value without leading zeros (nothing for 0), so
    /// typing replaces it.
    void focusIn();
    /// Return, or focus lost: a typed number is taken, clamped, and the field shows the
    /// two-digit text again.
    void commit();
    /// Focus lost: commits, then the field is no longer focused.
    void focusOut();
    /// The value changed from outside (the stored time was loaded, the hour reached 24).
    void setValue(int value);

    /// "%02d" of `value`.
    static QString twoDigitText(int value);

private:
    void changeValue(int value);
    void changeEditingText(const QString& text);
    void applyTime();
    int clamped(int value) const;

    int m_lower;
    int m_upper;
    int m_step;
    std::function<void()> m_applyTime;
    int m_value = 0;
    QString m_editingText;
    bool m_focused = false;
};

} // namespace mivo
