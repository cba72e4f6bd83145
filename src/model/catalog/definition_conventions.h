#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

// How the built-in definitions are written, once for all families. Definitions are constant
// data: English texts (title case titles, descriptions ending with a period), trigger
// summaries as whole sentences with a period, action summaries as imperative phrases without
// one, {parameterId} placeholders; an empty default configuration; `available`; a sort order
// within the category counting from 1.

/// The picker categories, by their English titles.
struct RuleCategories {
    // Triggers, in rank order.
    static RuleComponentCategory input() { return {QStringLiteral("Input")}; }
    static RuleComponentCategory applicationAndWindow() { return {QStringLiteral("Application & Window")}; }
    static RuleComponentCategory schedule() { return {QStringLiteral("Schedule")}; }
    static RuleComponentCategory system() { return {QStringLiteral("System")}; }
    static RuleComponentCategory script() { return {QStringLiteral("Script")}; }
    // Actions, in rank order.
    static RuleComponentCategory applications() { return {QStringLiteral("Applications")}; }
    static RuleComponentCategory windows() { return {QStringLiteral("Windows")}; }
    static RuleComponentCategory clipboard() { return {QStringLiteral("Clipboard")}; }
    static RuleComponentCategory text() { return {QStringLiteral("Text")}; }
    static RuleComponentCategory files() { return {QStringLiteral("Files")}; }
    static RuleComponentCategory webAndNetwork() { return {QStringLiteral("Web and Network")}; }
    static RuleComponentCategory feedback() { return {QStringLiteral("Feedback")}; }
    static RuleComponentCategory systemControl() { return {QStringLiteral("System Control")}; }
    static RuleComponentCategory desktops() { return {QStringLiteral("Desktops")}; }
    static RuleComponentCategory imagesAndScreenCapture() {
        return {QStringLiteral("Images and Screen Capture")};
    }
    static RuleComponentCategory appIntegrations() { return {QStringLiteral("App Integrations")}; }
    static RuleComponentCategory variables() { return {QStringLiteral("Variables")}; }
    static RuleComponentCategory flowControl() { return {QStringLiteral("Flow Control")}; }
    static RuleComponentCategory scripting() { return {QStringLiteral("Scripting")}; }
};

/// The rank of a definition's category in the picker within its kind (1 first); categories
/// the picker does not know, and every category of a condition, rank last.
qint64 categorySortRank(const RuleComponentDefinition& definition);

/// A parameter of the conventions: its value type is the schema's, and it is plain (minimum
/// item count 1, no prefix, no placeholder, no conditions, no default). Set further fields on
/// the result.
RuleParameterDefinition definedParameter(const QString& id, const QString& title,
                                         const RuleValueSchema& schema, bool isRequired);

/// The `requiredWhen` map of a parameter required while `parameterID` holds one of `values`.
std::map<QString, QStringList> requiredWhenValue(const QString& parameterID, const QStringList& values);

/// The fields every definition spells out, in field order; the rest of a definition keeps the
/// conventions' values (no picker group, empty default configuration, `available`).
struct RuleDefinitionTexts {
    QString key;
    QString title;
    QString description;
    std::optional<QString> inlineSummary;
    QStringList keywords;
};

/// A definition of the conventions. Set parameters, permissions and picker group on the result.
RuleComponentDefinition definedComponent(RuleComponentKind kind, const RuleComponentCategory& category,
                                         qint64 sortOrder, const RuleDefinitionTexts& texts);

} // namespace mivo
