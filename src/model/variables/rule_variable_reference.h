#pragma once

#include "model/document/rule_component_value.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

/// Names one variable as a parameter or condition sees it: where the value comes from, which
/// node and component instance produce it, and its key. Identity is the whole value: the same
/// output key from two instances names two variables.
struct RuleVariableReference {
    enum class Source { common, trigger, action };

    Source source = Source::common;
    std::optional<QUuid> producerNodeID;
    std::optional<QUuid> producerInstanceID;
    QString key; ///< Always a current key (retired keys are mapped when read).

    friend bool operator==(const RuleVariableReference&, const RuleVariableReference&) = default;

    /// The dictionary form stored inside component values; none for anything malformed.
    /// Texts are trimmed; trigger and action references need both producer ids.
    static std::optional<RuleVariableReference> fromComponentValue(const RuleComponentValue& value);
    /// The dictionary form; an absent reference gives an empty dictionary.
    static RuleComponentValue componentValue(const std::optional<RuleVariableReference>& reference);

    /// {"source", "producerNodeID"?, "producerInstanceID"?, "key"}; no trimming.
    QJsonObject toJson() const;
    /// Throws RuleDecodingError for a missing source or key, an unknown source, or an id that is
    /// present but not UUID text.
    static RuleVariableReference fromJson(const QJsonValue& json);
};

QString variableSourceRawValue(RuleVariableReference::Source source);
std::optional<RuleVariableReference::Source> variableSourceFromRawValue(const QString& raw);

/// A string value's text trimmed of white space and line breaks at both ends; none for a blank
/// text or any other kind of value.
std::optional<QString> trimmedString(const RuleComponentValue& value);

/// The one parser of stored producer ids and variable keys, shared by every reader and by the
/// copy operations so that a copied reference never dangles: the text is trimmed, then read
/// as 8-4-4-4-12 hexadecimal UUID text in either case.
std::optional<QUuid> referenceIdFromText(const QString& text);

size_t qHash(const RuleVariableReference& reference, size_t seed = 0) noexcept;

} // namespace mivo

template <> struct std::hash<mivo::RuleVariableReference> {
    size_t operator()(const mivo::RuleVariableReference& reference) const noexcept {
        return qHash(reference);
    }
};
