#pragma once

#include "model/document/rule_application_reference.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "platform/uuid_key.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// Texts of configured values inside sentences and previews. Every function reads the user's
// current locale, time zone and language at each call; nothing is cached and nothing fails:
// where a value cannot be shown, the caller's fallback is returned.

namespace mivo {

/// Titles that only the caller knows: screens by identifier and rules by id.
struct RuleValueDisplayContext {
    QHash<QString, QString> screenTitlesByIdentifier;
    UuidHash<QString> ruleTitlesByID;
    std::optional<QUuid> currentRuleID;

    /// For callers that have nothing to supply.
    static const RuleValueDisplayContext& empty();

    /// The title of the screen a string value names, or "Screen".
    QString screenTitle(const RuleComponentValue& value) const;

    friend bool operator==(const RuleValueDisplayContext&, const RuleValueDisplayContext&) = default;
};

/// A date in the medium date style; `dateTimePicker` adds the medium time style and
/// `timePicker` shows the time alone.
QString formatDateValue(const QDateTime& instant, RuleValueDisplay display);

/// The words of a sentence, split at white space, with closing punctuation (".", "，", "%",
/// ")" and the like) kept on the word before it.
QStringList sentenceWords(const QString& sentence);

/// Not empty and made only of closing punctuation.
bool isAttachedPunctuation(const QString& text);

/// A path shortened to its last two components ("…/Folder/file.txt"); short paths whole.
QString displayPathText(const QString& path, const QString& fallback);

/// The name, else the file name of the path without extension, else the bundle identifier;
/// the fallback when all are blank.
QString applicationDisplayName(const RuleApplicationReference& reference, const QString& fallback);

/// "width × height" of a region-size value, with "Half Screen Width" and "Screen Height" for
/// sizes taken from the screen; "Size" when either side has nothing to show.
QString regionSizeTitle(const RuleComponentValue& value);

/// A trigger parameter's choices with an "Any" choice in front (unless one is kept already),
/// leaving out `excludedKeys`. The result has no fields and no operators. `schema` must have no
/// fields.
RuleValueSchema optionsWithAnyChoice(const QString& anySentenceTitle, const QStringList& excludedKeys,
                                     std::optional<RuleValueDisplay> display, const RuleValueSchema& schema);

/// A number in the user's current locale, with its grouping and decimal separators and at most
/// `maximumFractionDigits` fraction digits, trailing zeros dropped ("1,234.568" for 3 digits).
QString localeNumberText(double value, int maximumFractionDigits);

} // namespace mivo
