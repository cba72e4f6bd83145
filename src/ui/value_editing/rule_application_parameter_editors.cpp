#include "ui/value_editing/rule_application_parameter_editors.h"

#include "model/definitions/parameter_requirements.h"
#include "model/presentation/rule_component_description.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"

namespace mivo {

namespace {

QString applicationText() {
    return localizedAppString(QStringLiteral("value.application"), QStringLiteral("Application"));
}

QString pickerPrefix(const RuleParameterDefinition& parameter,
                     const RuleComponentEditorPresentationContext& context) {
    return context.instance.get().id.toString(QUuid::WithoutBraces).toUpper() + u':' + parameter.id;
}

std::optional<RuleApplicationReference> specified(const RuleComponentValue& value) {
    const RuleApplicationReference* reference = value.asApplication();
    return reference && reference->isSpecified() ? std::optional(*reference) : std::nullopt;
}

} // namespace

RuleApplicationReference anyApplicationReference() {
    return {QStringLiteral("Any Application"), RuleApplicationReference::anyApplicationBundleIdentifier(),
            std::nullopt};
}

RuleApplicationReference defaultApplicationReference() {
    return {QStringLiteral("Default Application"), openURLDefaultApplicationBundleIdentifier(), std::nullopt};
}

RuleApplicationPickerSettings applicationValueEditor(const RuleParameterDefinition& parameter,
                                                     const RuleComponentEditorPresentationContext& context) {
    RuleApplicationPickerSettings settings;
    settings.pickerID = pickerPrefix(parameter, context);
    settings.pickerParameterID = context.pickerParameterID;
    settings.selection = context.applicationBinding(parameter);
    const bool opensURLs = parameter.schema.display == RuleValueDisplay::urlApplicationPicker;
    if (opensURLs) {
        settings.supplementaryAction = {
            {QStringLiteral("Use Default Application"), defaultApplicationReference()}};
        settings.showsRecents = false;
        settings.mode = RuleApplicationPickerMode::openingApplication;
    } else if (parameter.schema.display == RuleValueDisplay::appPicker &&
               context.presentation.kind == RuleComponentKind::trigger) {
        settings.supplementaryAction = {{QStringLiteral("Match Any Application"), anyApplicationReference()}};
    }
    settings.showsChevron = !(parameter.schema == RuleValueSchema::runningApplication());

    const std::optional<RuleApplicationReference> selection = settings.selection.get();
    if (!selection) {
        settings.selectionTitle = applicationText();
    } else if (selection->bundleIdentifier == RuleApplicationReference::anyApplicationBundleIdentifier()) {
        settings.selectionTitle = QStringLiteral("Any Application");
    } else {
        settings.selectionTitle = applicationDisplayName(*selection, applicationText());
    }
    return settings;
}

RuleApplicationPickerSettings
applicationListItemEditor(const RuleParameterDefinition& parameter, int index,
                          const RuleComponentEditorPresentationContext& context) {
    const RuleInlineVariantValueCollection collection = applicationListCollection(parameter, context);
    RuleApplicationPickerSettings settings;
    settings.pickerID = pickerPrefix(parameter, context) + u':' + QString::number(index);
    settings.pickerParameterID = context.pickerParameterID;
    settings.selection = projected<std::optional<RuleApplicationReference>>(
        collection.itemBinding(index), [](const RuleComponentValue& item) { return specified(item); },
        [](const RuleComponentValue&, const std::optional<RuleApplicationReference>& reference) {
            return RuleComponentValue::application(reference.value_or(RuleApplicationReference{}));
        });
    settings.remove = collection.removeItemAction(index);
    const QString title = localizedParameterTitle(parameter);
    const std::optional<RuleApplicationReference> selection = settings.selection.get();
    settings.selectionTitle = selection ? applicationDisplayName(*selection, title) : title;
    return settings;
}

RuleInlineAddButtonSettings applicationListAddButton(const RuleParameterDefinition& parameter,
                                                     const RuleComponentEditorPresentationContext& context) {
    const RuleInlineVariantValueCollection collection = applicationListCollection(parameter, context);
    RuleInlineAddButtonSettings settings;
    if (collection.itemIndices().isEmpty()) {
        settings.title = localizedParameterTitle(parameter);
    }
    settings.action = [collection] {
        collection.addItem();
    };
    return settings;
}

} // namespace mivo
