#include "ui/value_editing/composite/rule_composite_editor_widgets.h"

#include "engine/images/rule_image_output.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/definitions/component_support_texts.h"
#include "model/presentation/rule_component_description.h"
#include "ui/controls/rule_component_inline_flow.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/rule_inline_file_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/controls/text/rule_script_editor_popover.h"
#include "ui/value_editing/composite/rule_file_application_variants.h"
#include "ui/value_editing/composite/rule_image_resize_editor.h"
#include "ui/value_editing/composite/rule_image_source_editor.h"
#include "ui/value_editing/composite/rule_keyboard_input_editor.h"
#include "ui/value_editing/composite/rule_number_condition_editor.h"
#include "ui/value_editing/composite/rule_script_source_editor.h"
#include "ui/value_editing/composite/rule_text_fragment_variants.h"
#include "ui/value_editing/rule_inline_part_widgets.h"
#include "ui/value_editing/rule_inline_sentence_part_settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <algorithm>

namespace mivo {

namespace {

/// What the image writer can write here, asked once: the plugins do not change while Mivo runs.
const QList<QByteArray>& writableImageFormatsHere() {
    static const QList<QByteArray> formats = writableImageFormats();
    return formats;
}

using Context = RuleComponentEditorPresentationContext;
using Part = RuleComponentInlineEditorPart;
/// The forms of one item for a context.
using VariantsOf = std::function<RuleInlineVariantValueConfiguration(const Context&)>;

/// An item editor without remove action, handed fresh forms on every rebuild.
RuleInlinePartSlot itemEditorSlot(const Part& part, const Context& context,
                                  const RuleInlineControlServices& services, const VariantsOf& variantsOf) {
    auto* editor = new RuleInlineVariantValueItemEditor(variantsOf(context), {}, services);
    return {part, editor, [editor, variantsOf](const Context& fresh) {
                editor->update(variantsOf(fresh));
            }};
}

/// A picker whose configuration and selection are made afresh from the context.
template <typename Make> RuleInlinePartSlot pickerSlot(const Part& part, const Context& context, Make make) {
    const auto made = make(context);
    auto* picker = new RuleInlineEnumPicker(made.configuration, made.selection);
    // The selection binding reads through the context, which stays valid; only the titles change.
    return {part, picker, [picker, make](const Context& fresh) {
                picker->setConfiguration(make(fresh).configuration);
                picker->refresh();
            }};
}

/// Item `index` of a list with its remove action, replaced once it gains or loses that action.
RuleInlinePartSlot
listItemSlot(const Part& part, const Context& context, const RuleInlineControlServices& services,
             std::function<RuleInlineVariantValueCollection(const Context&)> collectionOf,
             std::function<RuleInlineVariantValueConfiguration(const RuleValueBinding&)> variantsOf) {
    const RuleInlineVariantValueCollection collection = collectionOf(context);
    const bool removable = bool(collection.removeItemAction(part.index));
    auto* editor = new RuleInlineVariantValueItemEditor(variantsOf(collection.itemBinding(part.index)),
                                                        collection.removeItemAction(part.index), services);
    RuleInlinePartSlot slot{part, editor,
                            [editor, collectionOf, variantsOf, index = part.index](const Context& fresh) {
                                editor->update(variantsOf(collectionOf(fresh).itemBinding(index)));
                            }};
    slot.keeps = [collectionOf, removable, index = part.index](const Context& fresh) {
        return bool(collectionOf(fresh).removeItemAction(index)) == removable;
    };
    return slot;
}

/// The add button of a list, replaced once its title comes or goes.
RuleInlinePartSlot addButtonSlot(const Part& part, const Context& context,
                                 std::function<RuleInlineVariantValueCollection(const Context&)> collectionOf,
                                 std::function<std::optional<QString>(const Context&)> titleOf) {
    const std::optional<QString> title = titleOf(context);
    auto* button = new RuleInlineVariantValueAddButton(
        title, [collectionOf, context] { collectionOf(context).addItem(); });
    RuleInlinePartSlot slot{part, button, {}};
    slot.keeps = [titleOf, title](const Context& fresh) {
        return titleOf(fresh) == title;
    };
    return slot;
}

RuleTextCompositionValueConfiguration textComposition(const RuleParameterDefinition& parameter, int index,
                                                      const Context& context) {
    return {parameter.schema, context.variableScope, textCompositionItemPlaceholder(parameter, index)};
}

RuleInlineVariantValueCollection textCompositionItems(const RuleParameterDefinition& parameter,
                                                      const Context& context) {
    return textCompositionCollection(parameter, context.binding(parameter), parameter.minimumItemCount);
}

RuleNumericValueEditor numericEditor(const RuleParameterDefinition& parameter, const Context& context) {
    return {context.binding(parameter), parameter.schema, localizedParameterTitle(parameter),
            context.variableScope, [id = parameter.id](const RuleAvailableVariable& variable) {
                return variableRangeInfoText(id, variable.schema);
            }};
}

/// A generic value editor's widget as a flow piece; a word label when the editor has none.
std::pair<QWidget*, std::function<void()>> settingsPiece(const RuleImageSettingsItem& item,
                                                         const RuleInlineControlServices& services) {
    if (const QString* word = std::get_if<QString>(&item)) {
        return {new RuleInlineWordLabel(*word), {}};
    }
    if (const auto* numeric = std::get_if<RuleNumericValueEditor>(&item)) {
        auto* widget = new RuleNumericValueEditorWidget(*numeric, services);
        return {widget, [widget, editor = *numeric] {
                    widget->setEditor(editor);
                }};
    }
    const auto& field = std::get<RuleComponentValueEditor>(item);
    const RuleInlineValueEditorWidget made = makeValueEditorWidget(field, services);
    if (!made.widget) {
        return {new RuleInlineWordLabel(field.schema.displayText(field.value.get(), QString())), {}};
    }
    return {made.widget, [refresh = made.refresh, value = field.value] {
                if (refresh) {
                    refresh(value);
                }
            }};
}

RuleInlinePartSlot imageSettingsSlot(RuleImageSettingsEditorWidget::Kind kind, const Part& part,
                                     const Context& context, const RuleInlineControlServices& services) {
    const RuleParameterDefinition parameter = *part.parameter;
    auto* widget =
        new RuleImageSettingsEditorWidget(kind, context.binding(parameter), context.variableScope, services);
    return {part, widget, [widget, parameter](const Context& fresh) {
                widget->setValue(fresh.binding(parameter), fresh.variableScope);
            }};
}

} // namespace

RuleNumericValueEditorWidget::RuleNumericValueEditorWidget(RuleNumericValueEditor editor,
                                                           RuleInlineControlServices services,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_focused = [focused = m_textFocused] {
        return *focused;
    };
    m_item = new RuleInlineVariantValueItemEditor(m_editor.configuration(m_focused), {}, std::move(services));
    layout->addWidget(m_item);
    connect(qApp, &QApplication::focusChanged, this, &RuleNumericValueEditorWidget::textFocusMoved);
}

RuleNumericValueEditorWidget::~RuleNumericValueEditorWidget() {
    // The focus moves while the children go; by then this is no longer a whole editor.
    disconnect(qApp, &QApplication::focusChanged, this, &RuleNumericValueEditorWidget::textFocusMoved);
}

void RuleNumericValueEditorWidget::setEditor(RuleNumericValueEditor editor) {
    m_editor = std::move(editor);
    m_item->update(m_editor.configuration(m_focused));
}

void RuleNumericValueEditorWidget::textFocusMoved(QWidget* old, QWidget* now) {
    const auto ownContent = [this](QWidget* widget) {
        auto* content = qobject_cast<RuleInlineTypedStringContent*>(widget);
        return content && isAncestorOf(content) ? content : nullptr;
    };
    RuleInlineTypedStringContent* content = ownContent(now);
    const bool focused = content != nullptr;
    if (!content) {
        content = ownContent(old);
    }
    if (!content || *m_textFocused == focused) {
        return;
    }
    *m_textFocused = focused;
    // Showing the other text form only shows: the content writes only what the user types.
    content->refresh();
}

RuleImageSettingsEditorWidget::RuleImageSettingsEditorWidget(Kind kind, RuleValueBinding value,
                                                             RuleVariableScope variableScope,
                                                             RuleInlineControlServices services,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_value(std::move(value))
    , m_variableScope(std::move(variableScope))
    , m_services(std::move(services))
    , m_flow(new RuleComponentInlineFlow(8, 8, this)) {
    m_flow->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void RuleImageSettingsEditorWidget::setValue(RuleValueBinding value, RuleVariableScope variableScope) {
    m_value = std::move(value);
    m_variableScope = std::move(variableScope);
    const bool percentage =
        m_kind == Kind::resize && imageResizeOptions(m_value.get()).mode == RuleImageResizeMode::percentage;
    if (percentage != m_showsPercentage) {
        rebuild();
        return;
    }
    const QList<RuleImageSettingsItem> items =
        m_kind == Kind::resize ? imageResizeEditorItems(m_value, m_variableScope)
                               : imageConversionEditorItems(m_value, writableImageFormatsHere());
    for (int index = 0; index < m_pieces.size() && index < items.size(); ++index) {
        if (auto* numeric = qobject_cast<RuleNumericValueEditorWidget*>(m_pieces[index])) {
            numeric->setEditor(std::get<RuleNumericValueEditor>(items[index]));
        } else if (m_refreshes[index]) {
            m_refreshes[index]();
        }
    }
}

void RuleImageSettingsEditorWidget::rebuild() {
    m_flow->clearPieces();
    m_pieces.clear();
    m_refreshes.clear();
    m_showsPercentage =
        m_kind == Kind::resize && imageResizeOptions(m_value.get()).mode == RuleImageResizeMode::percentage;
    const QList<RuleImageSettingsItem> items =
        m_kind == Kind::resize ? imageResizeEditorItems(m_value, m_variableScope)
                               : imageConversionEditorItems(m_value, writableImageFormatsHere());
    for (const RuleImageSettingsItem& item : items) {
        auto [widget, refresh] = settingsPiece(item, m_services);
        m_flow->addPiece(widget);
        m_pieces.append(widget);
        m_refreshes.append(refresh);
    }
}

RuleInlinePartSlot makeFileResourceSlot(const Part& part, const Context& context,
                                        const RuleInlineControlServices& services) {
    return itemEditorSlot(part, context, services, [parameter = *part.parameter](const Context& fresh) {
        return fileResourceValueVariants(parameter, fresh);
    });
}

RuleInlinePartSlot makeOpenApplicationSlot(const Part& part, const Context& context,
                                           const RuleInlineControlServices& services) {
    return itemEditorSlot(part, context, services, [parameter = *part.parameter](const Context& fresh) {
        return openApplicationValueVariants(parameter, fresh);
    });
}

RuleInlinePartSlot makeScriptSourceModeSlot(const Part& part, const Context& context,
                                            const RuleInlineControlServices&) {
    return pickerSlot(part, context, [parameter = *part.parameter](const Context& fresh) {
        return scriptSourceModePicker(parameter, fresh);
    });
}

RuleInlinePartSlot makeScriptSourceValueSlot(const Part& part, const Context& context,
                                             const RuleInlineControlServices& services) {
    if (!services.clock) {
        return {part, nullptr, {}};
    }
    const RuleParameterDefinition parameter = *part.parameter;
    const RuleScriptSourceValueEditor editor = scriptFileValueEditor(parameter, context);
    RuleInlinePartSlot slot{part, nullptr, {}};
    if (editor.kind == RuleScriptSourceValueEditor::Kind::file) {
        auto* picker = new RuleInlineFilePicker(*services.clock, editor.fileOptions);
        picker->setPath(editor.text.get());
        QObject::connect(picker, &RuleInlineFilePicker::pathEdited, picker, editor.text.set);
        slot.widget = picker;
        slot.refresh = [picker, parameter](const Context& fresh) {
            picker->setPath(scriptFileValueEditor(parameter, fresh).text.get());
        };
    } else {
        auto* script = new RuleAppleScriptInlineEditor(*services.clock, editor.title, editor.languageTitle);
        script->setScript(editor.text.get());
        QObject::connect(script, &RuleAppleScriptInlineEditor::scriptEdited, script, editor.text.set);
        slot.widget = script;
        slot.refresh = [script, parameter](const Context& fresh) {
            script->setScript(scriptFileValueEditor(parameter, fresh).text.get());
        };
    }
    slot.keeps = [parameter, kind = editor.kind](const Context& fresh) {
        return scriptFileValueEditor(parameter, fresh).kind == kind;
    };
    return slot;
}

RuleInlinePartSlot makeTextCompositionItemSlot(const Part& part, const Context& context,
                                               const RuleInlineControlServices& services) {
    const RuleParameterDefinition parameter = *part.parameter;
    const int index = part.index;
    return listItemSlot(
        part, context, services,
        [parameter](const Context& fresh) { return textCompositionItems(parameter, fresh); },
        [parameter, index, context](const RuleValueBinding& item) {
            return textFragmentValueVariants(item, textComposition(parameter, index, context));
        });
}

RuleInlinePartSlot makeTextCompositionAddSlot(const Part& part, const Context& context,
                                              const RuleInlineControlServices&) {
    const RuleParameterDefinition parameter = *part.parameter;
    const auto collectionOf = [parameter](const Context& fresh) {
        return textCompositionItems(parameter, fresh);
    };
    return addButtonSlot(part, context, collectionOf, [parameter, collectionOf](const Context& fresh) {
        return textCompositionAddTitle(parameter, collectionOf(fresh));
    });
}

RuleInlinePartSlot makeKeyboardInputItemSlot(const Part& part, const Context& context,
                                             const RuleInlineControlServices& services) {
    return listItemSlot(
        part, context, services,
        [parameter = *part.parameter](const Context& fresh) {
            return keyboardInputCollection(parameter, fresh);
        },
        keyboardInputValueVariants);
}

RuleInlinePartSlot makeKeyboardInputAddSlot(const Part& part, const Context& context,
                                            const RuleInlineControlServices&) {
    return addButtonSlot(
        part, context,
        [parameter = *part.parameter](const Context& fresh) {
            return keyboardInputCollection(parameter, fresh);
        },
        [](const Context&) { return std::optional<QString>(); });
}

RuleInlinePartSlot makeNumberConditionOperatorSlot(const Part& part, const Context& context,
                                                   const RuleInlineControlServices&) {
    const RuleParameterDefinition parameter = *part.parameter;
    const RuleNumberConditionOperatorEditor editor{parameter.schema, context.binding(parameter)};
    const std::optional<RuleInlineEnumPickerConfiguration> configuration = editor.pickerConfiguration();
    if (!configuration) {
        auto* nothing = new QWidget;
        nothing->setFixedSize(0, 21);
        return {part, nothing, {}};
    }
    auto* picker = new RuleInlineEnumPicker(*configuration, editor.selection());
    return {part, picker, [picker, parameter](const Context& fresh) {
                const RuleNumberConditionOperatorEditor current{parameter.schema, fresh.binding(parameter)};
                if (const auto configuration = current.pickerConfiguration()) {
                    picker->setConfiguration(*configuration);
                }
                picker->refresh();
            }};
}

RuleInlinePartSlot makeImageSourceFragmentSlot(const Part& part, const Context& context,
                                               const RuleInlineControlServices& services) {
    const RuleParameterDefinition parameter = *part.parameter;
    switch (part.imageFragment) {
    case RuleImageSourceEditorFragment::source:
        return makeImageSourceParameterSlot(part, context, services);
    case RuleImageSourceEditorFragment::selection:
        return pickerSlot(part, context, [parameter](const Context& fresh) {
            return imageFolderSelectionPicker(fresh.binding(parameter));
        });
    case RuleImageSourceEditorFragment::nameFilter:
        return itemEditorSlot(part, context, services, [parameter](const Context& fresh) {
            return imageNameFilterVariants(fresh.binding(parameter), fresh.variableScope);
        });
    case RuleImageSourceEditorFragment::typeFilter:
        break;
    }
    return pickerSlot(part, context, [parameter](const Context& fresh) {
        return imageFolderTypePicker(fresh.binding(parameter));
    });
}

RuleInlinePartSlot makeImageSourceParameterSlot(const Part& part, const Context& context,
                                                const RuleInlineControlServices& services) {
    return itemEditorSlot(part, context, services, [parameter = *part.parameter](const Context& fresh) {
        return imageSourceValueEditor(parameter, fresh);
    });
}

RuleInlinePartSlot makeNumericValueSlot(const Part& part, const Context& context,
                                        const RuleInlineControlServices& services) {
    const RuleParameterDefinition parameter = *part.parameter;
    auto* widget = new RuleNumericValueEditorWidget(numericEditor(parameter, context), services);
    return {part, widget, [widget, parameter](const Context& fresh) {
                widget->setEditor(numericEditor(parameter, fresh));
            }};
}

RuleInlinePartSlot makeImageConversionSlot(const Part& part, const Context& context,
                                           const RuleInlineControlServices& services) {
    return imageSettingsSlot(RuleImageSettingsEditorWidget::Kind::conversion, part, context, services);
}

RuleInlinePartSlot makeImageResizeSlot(const Part& part, const Context& context,
                                       const RuleInlineControlServices& services) {
    return imageSettingsSlot(RuleImageSettingsEditorWidget::Kind::resize, part, context, services);
}

RuleInlineValueEditorWidget makeTextCompositionValueEditor(const RuleComponentValueEditor& editor,
                                                           const RuleInlineControlServices& services) {
    return makeTextCompositionValueEditor(editor, 0, services);
}

RuleInlineValueEditorWidget makeTextCompositionValueEditor(const RuleComponentValueEditor& editor,
                                                           qint64 minimumItemCount,
                                                           const RuleInlineControlServices& services) {
    const auto collectionOver = [cardinality = editor.schema.cardinality,
                                 minimum =
                                     std::max<qint64>(minimumItemCount, 0)](const RuleValueBinding& value) {
        return RuleInlineVariantValueCollection{cardinality, value, RuleTextFragment::defaultComponentValue(),
                                                std::nullopt, minimum};
    };
    const RuleTextCompositionValueConfiguration configuration{editor.schema, editor.variableScope,
                                                              editor.title};
    auto* widget = new RuleInlineVariantValueEditor(
        collectionOver(editor.value),
        [configuration](const RuleValueBinding& item) {
            return textFragmentValueVariants(item, configuration);
        },
        services);
    return {widget, [widget, collectionOver](const RuleValueBinding& value) {
                widget->setCollection(collectionOver(value));
            }};
}

RuleInlineValueEditorWidget makeKeyboardInputValueEditor(const RuleComponentValueEditor& editor,
                                                         const RuleInlineControlServices& services) {
    auto* widget = new RuleInlineVariantValueEditor(keyboardInputCollection(editor.value),
                                                    keyboardInputValueVariants, services);
    return {widget, [widget](const RuleValueBinding& value) {
                widget->setCollection(keyboardInputCollection(value));
            }};
}

} // namespace mivo
