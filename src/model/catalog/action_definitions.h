#pragma once

#include "model/catalog/definition_conventions.h"
#include "model/catalog/rule_catalog_context.h"
#include "model/definitions/rule_component_definition.h"

#include <QList>

namespace mivo {

/// How many built-in actions there are; the action list always holds exactly this many.
inline constexpr qsizetype kBuiltInActionCount = 100;

/// The 100 built-in action definitions in their fixed list order (the picker orders them by
/// category and sort order): the Google Chrome and Safari integrations first, then flow
/// control, clipboard and text, feedback, variables and scripts, files, web, desktops, system
/// control, keyboard and mouse, applications and windows, and images last. Everything but the
/// input-source menu is constant; the catalogue builds the list once, with the platform.
QList<RuleComponentDefinition> actionDefinitions(const RuleCatalogContext& context);

/// An action of the conventions with its parameters and the permissions it needs.
RuleComponentDefinition definedAction(const RuleComponentCategory& category, qint64 sortOrder,
                                      const RuleDefinitionTexts& texts,
                                      QList<RuleParameterDefinition> parameters = {},
                                      QList<RuleSystemPermissionRequirement> permissions = {});

/// `parameter` with a fixed default value.
RuleParameterDefinition withDefaultValue(RuleParameterDefinition parameter, RuleComponentValue value);

/// A required text that mixes literal text and variables, starting as one empty custom-text
/// fragment; `single` allows one fragment, `multiple` several.
RuleParameterDefinition textCompositionParameter(const QString& id, const QString& title,
                                                 RuleValueCardinality cardinality);

// The families, in list order; each appends its run of definitions.
void appendBrowserIntegrationActions(QList<RuleComponentDefinition>& definitions);
void appendFlowControlActions(QList<RuleComponentDefinition>& definitions);
/// The clipboard actions, then inserting and reading text.
void appendClipboardActions(QList<RuleComponentDefinition>& definitions);
void appendFeedbackActions(QList<RuleComponentDefinition>& definitions);
/// Translating and transforming text.
void appendTextProcessingActions(QList<RuleComponentDefinition>& definitions);
void appendVariableScriptingActions(QList<RuleComponentDefinition>& definitions);
void appendFileFolderActions(QList<RuleComponentDefinition>& definitions);
void appendWebActions(QList<RuleComponentDefinition>& definitions);
void appendDesktopSpaceActions(QList<RuleComponentDefinition>& definitions);
void appendSystemControlActions(QList<RuleComponentDefinition>& definitions,
                                const RuleCatalogContext& context);
void appendKeyboardMouseActions(QList<RuleComponentDefinition>& definitions);
void appendApplicationWindowActions(QList<RuleComponentDefinition>& definitions);
void appendImageCaptureActions(QList<RuleComponentDefinition>& definitions);

} // namespace mivo
