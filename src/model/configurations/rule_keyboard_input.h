#pragma once

#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class InputSources;

/// What one step of a keyboard input does.
enum class RuleKeyboardInputSource {
    text, ///< types a text
    key,  ///< presses one key with modifiers
};

template <> struct RuleRawValues<RuleKeyboardInputSource> {
    static constexpr std::pair<RuleKeyboardInputSource, const char*> cases[] = {
        {RuleKeyboardInputSource::text, "text"},
        {RuleKeyboardInputSource::key, "key"},
    };
};

/// One step of the type-text-or-press-keys action.
///
/// Stored as {"source": "text", "text": ...} or {"source": "key", "keystroke"?: hotkey text}.
/// Both fields are held whatever the source, but only the one the source uses is written.
struct RuleKeyboardInputItem {
    RuleKeyboardInputSource source = RuleKeyboardInputSource::text;
    QString text;
    std::optional<RuleKeystroke> keystroke;

    /// Pass the null value for a missing element. Anything but a dictionary gives a text item
    /// with an empty text. Only "key", exactly, makes a key item; "text" is taken as stored; a
    /// keystroke that does not read (or names a code beyond 16 bits) is none. Never fails.
    static RuleKeyboardInputItem fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;

    /// {"source": "text", "text": ""}: what the editor appends for a new step.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleKeyboardInputItem&, const RuleKeyboardInputItem&) = default;
};

/// The "inputs" parameter of the type-text-or-press-keys action: an array of item
/// dictionaries, run in order.
struct RuleKeyboardInputSequence {
    static constexpr qsizetype maximumItemCount = 100;
    /// Over all text items, in UTF-16 code units.
    static constexpr qsizetype maximumTextLength = 16384;

    /// An array gives one item per element (a non-dictionary element a default item); anything
    /// else gives none. Never fails.
    static QList<RuleKeyboardInputItem> fromComponentValue(const RuleComponentValue& value);
    static RuleComponentValue componentValue(const QList<RuleKeyboardInputItem>& items);
    /// 1 to 100 items; every text item with a text that is not empty (blanks count) and every key
    /// item with a keystroke; the text items' texts together at most 16384 UTF-16 units (key
    /// items' texts do not count).
    static bool isWithinLimits(const QList<RuleKeyboardInputItem>& items);

    /// [{"source": "text", "text": ""}]: the catalogue's default for "inputs"; outside the
    /// limits until the user types a text.
    static const RuleComponentValue& defaultComponentValue();
};

/// Selects the input source with exactly this identifier (the input-method action's
/// "inputSource"): 0 when the desktop accepted it, -50 when no selectable source has the
/// identifier (or there is no input source service), another status when the desktop refused.
/// Asks the desktop afresh; call on the main thread.
QCoro::Task<qint32> selectRuleInputSource(InputSources* sources, QString id);

} // namespace mivo
