#pragma once

#include "../value_editing_test_support.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_spatial_target_picker.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"
#include "ui/value_editing/rule_inline_value_variant.h"

#include <QLocale>
#include <QUuid>
#include <gtest/gtest.h>

namespace mivo::test {

/// Runs the action of the "Screen" submenu's entry titled `title`.
inline void chooseScreenEntry(const RuleSpatialTargetPickerWidget& picker, const QString& title) {
    for (const FloatingContextMenuItem& item : picker.menuItems()) {
        if (item.title == QStringLiteral("Screen")) {
            for (const FloatingContextMenuItem& entry : *item.submenuItems) {
                if (entry.title == title) {
                    entry.action();
                    return;
                }
            }
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
}

/// Runs the action of the entry titled `title`, looking through the submenus too.
inline bool runMenuEntry(const QList<FloatingContextMenuItem>& items, const QString& title) {
    for (const FloatingContextMenuItem& item : items) {
        if (item.title == title && item.action) {
            item.action();
            return true;
        }
        if (item.submenuItems && runMenuEntry(*item.submenuItems, title)) {
            return true;
        }
    }
    return false;
}

inline RuleComponentValue text(const QString& value) { return RuleComponentValue::string(value); }

inline RuleComponentValue dictionary(RuleComponentValue::Dictionary entries) {
    return RuleComponentValue::dictionary(std::move(entries));
}

inline RuleAvailableVariable variableWith(const QString& key, RuleValueSchema schema) {
    RuleAvailableVariable variable;
    variable.reference.key = key;
    variable.title = key;
    variable.schema = std::move(schema);
    return variable;
}

inline RuleVariableReference commonReference(const QString& key) {
    RuleVariableReference reference;
    reference.key = key;
    return reference;
}

/// Pins the locale for a test's number texts.
struct ScopedLocale {
    explicit ScopedLocale(QLocale::Language language, QLocale::Territory territory) {
        QLocale::setDefault(QLocale(language, territory));
    }
    ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

/// One parameter's stored value, reached through a presentation context the way a sentence
/// hands it to its editors.
struct CompositeFixture {
    explicit CompositeFixture(RuleComponentValue initial = {})
        : stored(std::move(initial)) {
        instance.id = QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
    }

    RuleComponentEditorPresentationContext context() {
        RuleComponentEditorPresentationContext context;
        context.instance = bindingOver(instance);
        context.pickerParameterID = bindingOver(openPicker);
        context.variableScope = scope;
        context.valueBinding = [this](const RuleParameterDefinition&) {
            return stored.binding();
        };
        return context;
    }

    RecordedValue stored;
    RuleComponentInstance instance;
    std::optional<QString> openPicker;
    RuleVariableScope scope;
};

/// An action's sentence of `segments` over `instance` (read and written in place), shown at
/// `width` with its pending calls run.
inline std::unique_ptr<RuleComponentInlineDescriptionView>
shownActionSentence(RuleComponentInstance& instance, QList<RuleComponentDescriptionSegment> segments,
                    RuleInlineControlServices services, int width, QWidget* parent = nullptr) {
    RuleComponentInlineDescriptionView::Inputs inputs;
    inputs.instance = bindingOver(instance);
    inputs.presentation.kind = RuleComponentKind::action;
    for (const RuleComponentDescriptionSegment& segment : segments) {
        if (const RuleParameterDefinition* parameter = segment.asParameter()) {
            inputs.presentation.parameters.append(*parameter);
        }
    }
    inputs.presentation.segments = std::move(segments);
    inputs.services = std::move(services);
    auto view = std::make_unique<RuleComponentInlineDescriptionView>(std::move(inputs), parent);
    view->resize(width, 120);
    view->show();
    runQueuedCalls();
    return view;
}

inline const RuleInlineValueVariant& variantOf(const RuleInlineVariantValueConfiguration& configuration,
                                               const QString& id) {
    for (const RuleInlineValueVariant& variant : configuration.variants) {
        if (variant.id == id) {
            return variant;
        }
    }
    ADD_FAILURE() << "no variant " << id.toStdString();
    static const RuleInlineValueVariant none;
    return none;
}

template <typename Editor>
const Editor& editorOf(const RuleInlineVariantValueConfiguration& configuration, const QString& id) {
    return std::get<Editor>(variantOf(configuration, id).editor);
}

inline QStringList variantIDs(const RuleInlineVariantValueConfiguration& configuration) {
    QStringList ids;
    for (const RuleInlineValueVariant& variant : configuration.variants) {
        ids.append(variant.id);
    }
    return ids;
}

/// The keys of the variables among `candidates` that a variable form offers.
inline QStringList offeredKeys(const RuleInlineValueVariant::VariableEditor& editor,
                               const QList<RuleAvailableVariable>& candidates) {
    QStringList keys;
    for (const RuleAvailableVariable& candidate : candidates) {
        if (editor.supportsVariable(candidate)) {
            keys.append(candidate.reference.key);
        }
    }
    return keys;
}

/// A variable of each kind the editors tell apart.
inline QList<RuleAvailableVariable> variableOfEverySchema() {
    return {variableWith(QStringLiteral("file"), RuleValueSchema::filePath()),
            variableWith(QStringLiteral("image"), RuleValueSchema::imageFilePath()),
            variableWith(QStringLiteral("folder"), RuleValueSchema::folderPath()),
            variableWith(QStringLiteral("either"), RuleValueSchema::fileOrFolderPath()),
            variableWith(QStringLiteral("text"), RuleValueSchema::text()),
            variableWith(QStringLiteral("number"), RuleValueSchema::number()),
            variableWith(QStringLiteral("integer"), RuleValueSchema(RuleValueType::integer)),
            variableWith(QStringLiteral("application"), RuleValueSchema::application()),
            variableWith(QStringLiteral("running"), RuleValueSchema::runningApplication()),
            variableWith(QStringLiteral("list"), RuleValueSchema::textList()),
            variableWith(QStringLiteral("array"), RuleValueSchema(RuleValueType::array)),
            variableWith(QStringLiteral("dictionary"), RuleValueSchema(RuleValueType::dictionary))};
}

} // namespace mivo::test
