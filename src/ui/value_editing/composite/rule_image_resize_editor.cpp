#include "ui/value_editing/composite/rule_image_resize_editor.h"

#include "model/configurations/rule_image_source_configuration.h"
#include "shared/localization.h"
#include "widgets/environment/app_ui_text.h"

namespace mivo {

namespace {

const RuleValueField& fieldOf(const RuleValueSchema& schema, const QString& id) {
    for (const RuleValueField& field : *schema.fields) {
        if (field.id == id) {
            return field;
        }
    }
    Q_UNREACHABLE();
}

RuleComponentValueEditor fieldEditor(const RuleValueBinding& value, const RuleValueField& field) {
    return {.schema = field.schema,
            .value = fieldValue(value, field),
            .title = std::nullopt,
            .width = std::nullopt,
            .isInline = true,
            .variableScope = RuleVariableScope::empty(),
            .emptyFallbackValue = std::nullopt};
}

RuleNumericValueEditor numericFieldEditor(const RuleValueBinding& value, const RuleValueField& field,
                                          const RuleVariableScope& variableScope) {
    return {.value = fieldValue(value, field),
            .schema = field.schema,
            .title = localizedAppString(QStringLiteral("field.") + field.id + QStringLiteral(".title"),
                                        field.title),
            .variableScope = variableScope,
            .variableInfo = {}};
}

} // namespace

QList<RuleImageSettingsItem> imageConversionEditorItems(const RuleValueBinding& value,
                                                        const QList<QByteArray>& writableFormats) {
    const RuleValueField& field = fieldOf(RuleValueSchema::imageConversion(), QStringLiteral("format"));
    RuleComponentValueEditor editor = fieldEditor(value, field);
    const RuleComponentValue stored = editor.value.get();
    const QString* storedKey = stored.asString();
    // The stored keys are the writer's own format names.
    editor.schema.options.removeIf([&](const RuleValueOption& option) {
        return !writableFormats.contains(option.key.toLatin1()) && !(storedKey && *storedKey == option.key);
    });
    return {editor};
}

QList<RuleImageSettingsItem> imageResizeEditorItems(const RuleValueBinding& value,
                                                    const RuleVariableScope& variableScope) {
    const RuleValueSchema& schema = RuleValueSchema::imageResize();
    QList<RuleImageSettingsItem> items{fieldEditor(value, fieldOf(schema, QStringLiteral("resizeMode")))};
    if (imageResizeOptions(value.get()).mode == RuleImageResizeMode::percentage) {
        items.append(numericFieldEditor(value, fieldOf(schema, QStringLiteral("scale")), variableScope));
        return items;
    }
    items.append(appUIText(QStringLiteral("width")));
    items.append(numericFieldEditor(value, fieldOf(schema, QStringLiteral("maximumWidth")), variableScope));
    items.append(appUIText(QStringLiteral("px and height")));
    items.append(numericFieldEditor(value, fieldOf(schema, QStringLiteral("maximumHeight")), variableScope));
    items.append(appUIText(QStringLiteral("px")));
    return items;
}

} // namespace mivo
