#pragma once

#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_variable_lookup.h"
#include "model/presentation/value_renderers.h"

#include <QHash>
#include <ostream>

namespace mivo::test {

/// A variable scope of fixed variables, keyed by the reference's key.
class FakeVariableLookup final : public RuleVariableLookup {
public:
    QHash<QString, RuleLookedUpVariable> variables;
    QHash<QString, QString> availabilityHelps;

    std::optional<RuleLookedUpVariable>
    scopedVariable(const RuleVariableReference& reference) const override {
        const auto found = variables.constFind(reference.key);
        return found == variables.constEnd() ? std::nullopt : std::optional(*found);
    }
    std::optional<QString> triggerAvailabilityHelp(const RuleVariableReference& reference) const override {
        const auto found = availabilityHelps.constFind(reference.key);
        return found == availabilityHelps.constEnd() ? std::nullopt : std::optional(*found);
    }
    QString localizedVariableTitle(const RuleVariableReference& reference) const override {
        return QStringLiteral("Catalogue ") + reference.key;
    }
};

/// A parameter of the given schema.
inline RuleParameterDefinition parameter(const QString& id, const QString& title,
                                         const RuleValueSchema& schema) {
    RuleParameterDefinition definition;
    definition.id = id;
    definition.title = title;
    definition.valueType = schema.valueType;
    definition.schema = schema;
    return definition;
}

inline RuleVariableReference commonReference(const QString& key) {
    return RuleVariableReference{RuleVariableReference::Source::common, std::nullopt, std::nullopt, key};
}

/// "tag(Title)", "tag?(Title)" for one not configured, "var(Title)", "var!(Title)" for an
/// unavailable one, "unsupported(Title)", "text(words)": compact expectations for part lists.
inline QString describe(const RuleComponentDescriptionPart& part) {
    using Kind = RuleComponentDescriptionPart::Kind;
    switch (part.kind) {
    case Kind::text:
        return QStringLiteral("text(%1)").arg(part.title);
    case Kind::parameter:
        return QStringLiteral("parameter(%1)").arg(part.title);
    case Kind::tag:
        return QStringLiteral("tag%1(%2)").arg(part.isConfigured ? "" : "?", part.title);
    case Kind::unsupportedTag:
        return QStringLiteral("unsupported(%1)").arg(part.title);
    case Kind::variableTag:
        return QStringLiteral("var%1%2(%3)")
            .arg(part.isConfigured ? "" : "?", part.isUnavailable ? "!" : "", part.title);
    }
    return {};
}

inline QStringList describe(const QList<RuleComponentDescriptionPart>& parts) {
    QStringList result;
    for (const RuleComponentDescriptionPart& part : parts) {
        result.append(describe(part));
    }
    return result;
}

} // namespace mivo::test

namespace mivo {
inline void PrintTo(const RulePreviewText& preview, std::ostream* out) {
    *out << '"' << preview.text.toStdString() << '"'
         << (preview.isConfigured ? " configured" : " not configured");
}
} // namespace mivo
