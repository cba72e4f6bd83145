#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace mivo {

/// One whole-number field of the region editors: the text being typed kept apart from the
/// stored number, never rewritten while it is typed. A keystroke that leaves a whole number of
/// at least 0 stores it at once, any other text is refused (`isRefused`) and not stored;
/// Return normalises the text or restores the stored number; a change of the number made
/// elsewhere replaces the text, while the field is focused only when the text is not refused
/// and stands for another number (an undo while typing), and never writes back: a stored 12.7
/// shows as 13 but stays 12.7 until the user types.
class RuleRegionNumberFieldModel final {
public:
    using Read = std::function<std::optional<double>()>;
    using Write = std::function<void(std::optional<double>)>;

    RuleRegionNumberFieldModel(Read read, Write write);

    const QString& editingText() const { return m_editingText; }
    bool isFocused() const { return m_focused; }
    /// Whether the text shown is one the field cannot take: not empty and no whole number of at
    /// least 0.
    bool isRefused() const;
    /// What the field takes, said while it refuses a text.
    static QString refusalText();

    /// The user changed the text.
    void editText(const QString& text);
    /// Return.
    void submit();
    void setFocused(bool focused);
    /// The stored number may have changed elsewhere (an undo, another editor).
    void storedValueChanged();

    /// "%.0f" of a finite number; empty otherwise.
    static QString displayText(std::optional<double> value);
    /// A whole number of at least 0 (an optional sign, ASCII digits, within 64 bits) in the
    /// trimmed text; none otherwise.
    static std::optional<qint64> nonNegativeInteger(const QString& trimmed);

private:
    Read m_read;
    Write m_write;
    QString m_editingText;
    bool m_focused = false;
};

} // namespace mivo
