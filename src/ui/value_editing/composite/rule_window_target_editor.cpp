#include "ui/value_editing/composite/rule_window_target_editor.h"

#include "model/catalog/action_keys.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"

namespace mivo {

namespace {

QString menuTitle(const RuleValueOption& option) {
    return localizedAppString(QStringLiteral("option.") + option.key + QStringLiteral(".title"),
                              option.title);
}

QList<RuleValueOption> sourceOptions(const RuleValueSchema& schema) {
    for (const RuleValueField& field : schema.fields.value_or(QList<RuleValueField>())) {
        if (field.id == QStringLiteral("source")) {
            return field.schema.options;
        }
    }
    return {};
}

} // namespace

RuleWindowTargetInlineEditor
RuleWindowTargetInlineEditor::of(const RuleParameterDefinition& parameter,
                                 const RuleComponentEditorPresentationContext& context) {
    const RuleComponentInstance instance = context.instance.get();
    const QString key = instance.key.rawValue();
    return {.schema = parameter.schema,
            .value = context.binding(parameter),
            .scope = context.variableScope,
            .pickerParameterID = context.pickerParameterID,
            .pickerID =
                instance.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(":") + parameter.id,
            .restrictsToLastUsedWindow = key == ActionKeys::windowSetFullScreen,
            .componentKey = key};
}

RuleInlineEnumPickerConfiguration RuleWindowTargetInlineEditor::sourcePicker() const {
    const RuleWindowTargetSource current = target().source;
    const QString currentKey = rawValue(current);
    const QList<RuleValueOption> options = sourceOptions(schema);
    std::optional<QString> title;
    RuleInlineEnumPickerConfiguration configuration{.title = {},
                                                    .options = {},
                                                    .width = std::nullopt,
                                                    .sizesControlToWidestOption = true,
                                                    .dividerAfterOptionID = std::nullopt};
    for (const RuleValueOption& option : options) {
        if (option.key == currentKey) {
            title = option.localizedSentenceTitle();
        }
        // A target can keep all applications but not be switched to it.
        if (option.key == rawValue(RuleWindowTargetSource::allApplications) &&
            current != RuleWindowTargetSource::allApplications) {
            continue;
        }
        configuration.options.append({option.key, menuTitle(option)});
    }
    switch (current) {
    case RuleWindowTargetSource::application:
        configuration.title = title.value_or(QStringLiteral("specific application"));
        break;
    case RuleWindowTargetSource::allApplications:
        configuration.title = title.value_or(QStringLiteral("all applications"));
        break;
    case RuleWindowTargetSource::variable:
        configuration.title = title.value_or(QStringLiteral("specific window"));
        break;
    }
    return configuration;
}

ValueBinding<QString> RuleWindowTargetInlineEditor::source() const {
    const RuleWindowTargetInlineEditor editor = *this;
    return {[editor] { return rawValue(editor.target().source); },
            [editor](const QString& key) {
                const std::optional<RuleWindowTargetSource> source =
                    fromRawValue<RuleWindowTargetSource>(key);
                if (!source) {
                    return;
                }
                RuleWindowTarget target = editor.target();
                target.source = *source;
                // What the earlier source had chosen does not carry over.
                if (*source != RuleWindowTargetSource::application) {
                    target.application.reset();
                }
                if (*source != RuleWindowTargetSource::variable) {
                    target.variable.reset();
                }
                if (*source == RuleWindowTargetSource::allApplications) {
                    target.scope = RuleWindowTargetScope::all;
                }
                editor.write(target);
            }};
}

QString RuleWindowTargetInlineEditor::applicationTitle() const {
    const QString fallback = QStringLiteral("Application");
    const std::optional<RuleApplicationReference> application = target().application;
    return application ? applicationDisplayName(*application, fallback) : fallback;
}

ValueBinding<std::optional<RuleApplicationReference>> RuleWindowTargetInlineEditor::application() const {
    const RuleWindowTargetInlineEditor editor = *this;
    return {[editor] { return editor.target().application; },
            [editor](const std::optional<RuleApplicationReference>& application) {
                RuleWindowTarget target = editor.target();
                target.application = application;
                editor.write(target);
            }};
}

ValueBinding<std::optional<RuleVariableReference>> RuleWindowTargetInlineEditor::variable() const {
    const RuleWindowTargetInlineEditor editor = *this;
    return {[editor] { return editor.target().variable; },
            [editor](const std::optional<RuleVariableReference>& variable) {
                RuleWindowTarget target = editor.target();
                target.variable = variable;
                editor.write(target);
            }};
}

bool RuleWindowTargetInlineEditor::supportsVariable(const RuleAvailableVariable& variable) const {
    return variable.schema == RuleValueSchema::window() &&
           RuleWindowTarget::isActivatableTarget(variable.reference, componentKey);
}

std::optional<RuleInlineEnumPickerConfiguration> RuleWindowTargetInlineEditor::scopePicker() const {
    const RuleWindowTarget current = target();
    if (current.source != RuleWindowTargetSource::application) {
        return std::nullopt;
    }
    RuleInlineEnumPickerConfiguration configuration{.title = option(current.scope).localizedSentenceTitle(),
                                                    .options = {},
                                                    .width = std::nullopt,
                                                    .sizesControlToWidestOption = true,
                                                    .dividerAfterOptionID = std::nullopt};
    for (const RuleValueOption& scopeOption : ruleWindowTargetScopeOptions()) {
        if (restrictsToLastUsedWindow && scopeOption.key != rawValue(RuleWindowTargetScope::lastUsed)) {
            continue;
        }
        configuration.options.append({scopeOption.key, menuTitle(scopeOption)});
    }
    return configuration;
}

ValueBinding<QString> RuleWindowTargetInlineEditor::scopeSelection() const {
    const RuleWindowTargetInlineEditor editor = *this;
    return {[editor] { return rawValue(editor.target().scope); },
            [editor](const QString& key) {
                const std::optional<RuleWindowTargetScope> scope = fromRawValue<RuleWindowTargetScope>(key);
                if (!scope) {
                    return;
                }
                RuleWindowTarget target = editor.target();
                target.scope = *scope;
                editor.write(target);
            }};
}

void RuleWindowTargetInlineEditor::normalizeScope() const {
    RuleWindowTarget current = target();
    if (restrictsToLastUsedWindow && current.source == RuleWindowTargetSource::application &&
        current.scope == RuleWindowTargetScope::all) {
        current.scope = RuleWindowTargetScope::lastUsed;
        write(current);
    }
}

} // namespace mivo
