#include "ui/value_editing/rule_inline_part_widgets.h"

#include "model/presentation/rule_component_description.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/value_editing/rule_component_value_adapters.h"
#include "ui/value_editing/rule_inline_composite_editors.h"
#include "ui/value_editing/rule_inline_control_widgets.h"
#include "ui/value_editing/rule_inline_parameter_control.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"
#include "ui/value_editing/rule_number_value_editing.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

constexpr int kControlHeight = 21;
constexpr qreal kChipPadding = 8;

using PartKind = RuleComponentInlineEditorPart::Kind;
using ContentKind = RuleValueEditorContent::Kind;

bool isTextFieldKind(ContentKind kind) {
    return kind == ContentKind::integer || kind == ContentKind::number || kind == ContentKind::string ||
           kind == ContentKind::stringList;
}

/// The generic value editor of a parameter, as `inlineDisplayControl` hands it over.
RuleComponentValueEditor parameterValueEditor(const RuleParameterDefinition& parameter,
                                              const RuleComponentEditorPresentationContext& context,
                                              const RuleInlineParameterControl& control) {
    RuleComponentValueEditor editor{.schema = parameter.schema, .value = context.binding(parameter)};
    editor.title = control.title;
    editor.width = control.width;
    editor.variableScope = context.variableScope;
    if (control.usesDefaultAsEmptyFallback) {
        editor.emptyFallbackValue = parameter.defaultValue;
    }
    return editor;
}

/// The composite editor of a part kind, if it is one.
std::optional<RuleInlineCompositeEditor> compositeEditorOf(PartKind kind) {
    using Editor = RuleInlineCompositeEditor;
    switch (kind) {
    case PartKind::openApplication:
        return Editor::openApplication;
    case PartKind::fileResource:
        return Editor::fileResource;
    case PartKind::scriptSourceMode:
        return Editor::scriptSourceMode;
    case PartKind::scriptSourceValue:
        return Editor::scriptSourceValue;
    case PartKind::textCompositionItem:
        return Editor::textCompositionItem;
    case PartKind::textCompositionAdd:
        return Editor::textCompositionAdd;
    case PartKind::keyboardInputItem:
        return Editor::keyboardInputItem;
    case PartKind::keyboardInputAdd:
        return Editor::keyboardInputAdd;
    case PartKind::numberConditionOperator:
        return Editor::numberConditionOperator;
    case PartKind::numberConditionValue:
        return Editor::numberConditionValue;
    case PartKind::imageSource:
        return Editor::imageSource;
    case PartKind::pointTarget:
        return Editor::pointTarget;
    case PartKind::captureTarget:
        return Editor::captureTarget;
    case PartKind::regionPosition:
        return Editor::regionPosition;
    case PartKind::regionSize:
        return Editor::regionSize;
    default:
        return std::nullopt;
    }
}

/// The composite editor of a parameter control, if it is one.
std::optional<RuleInlineCompositeEditor> compositeEditorOf(RuleInlineParameterControl::Kind kind) {
    using Editor = RuleInlineCompositeEditor;
    using ControlKind = RuleInlineParameterControl::Kind;
    switch (kind) {
    case ControlKind::numericValue:
        return Editor::numericValue;
    case ControlKind::imageSource:
        return Editor::imageSourceParameter;
    case ControlKind::imageConversion:
        return Editor::imageConversion;
    case ControlKind::imageResize:
        return Editor::imageResize;
    case ControlKind::windowScreen:
        return Editor::windowScreen;
    case ControlKind::windowPosition:
        return Editor::windowPosition;
    case ControlKind::windowSize:
        return Editor::windowSize;
    case ControlKind::windowTarget:
        return Editor::windowTarget;
    default:
        return std::nullopt;
    }
}

/// The plugged-in composite editor's control, or a slot without widget.
RuleInlinePartSlot compositeSlot(std::optional<RuleInlineCompositeEditor> editor,
                                 const RuleComponentInlineEditorPart& part,
                                 const RuleComponentEditorPresentationContext& context,
                                 const RuleInlineControlServices& services) {
    if (!editor) {
        return {part, nullptr, {}};
    }
    const RuleInlineCompositePartMaker maker = compositePartMaker(*editor);
    return maker ? maker(part, context, services) : RuleInlinePartSlot{part, nullptr, {}};
}

RuleInlinePartSlot chipSlot(const RuleComponentInlineEditorPart& part, const QString& title) {
    return {part, new RuleInlineInertChip(title), {}};
}

} // namespace

RuleInlineWordLabel::RuleInlineWordLabel(const QString& word, QWidget* parent)
    : QLabel(word, parent) {
    setTextFormat(Qt::PlainText);
    setFont(systemFont(13.5, QFont::Medium));
    setAlignment(Qt::AlignCenter);
    setFixedHeight(kControlHeight);
    applyPalette();
}

bool RuleInlineWordLabel::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QLabel::event(event);
}

void RuleInlineWordLabel::applyPalette() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, appPaletteOf(this).secondaryText);
    setPalette(colours);
}

RuleInlineInertChip::RuleInlineInertChip(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title) {
    setFont(systemFont(12.5, QFont::Medium));
    setFixedHeight(kControlHeight);
    setAccessibleName(title);
}

QSize RuleInlineInertChip::sizeHint() const {
    const qreal width = QFontMetricsF(font()).horizontalAdvance(m_title) + 2 * kChipPadding;
    return {int(std::ceil(width)), kControlHeight};
}

void RuleInlineInertChip::paintEvent(QPaintEvent*) {
    const AppPalette colours = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, colours.inlineControl.background);
    painter.setPen(colours.inlineControl.inactiveForeground);
    painter.drawText(rect(), Qt::AlignCenter, m_title);
}

RuleInlineValueTextField::RuleInlineValueTextField(const RuleComponentValueEditor& editor,
                                                   RuleValueEditorContent::Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_schema(editor.schema)
    , m_value(editor.value) {
    RuleInlineTypedStringSizing sizing;
    sizing.placeholder = valueEditorContent(editor.schema, editor.title).title.value_or(QString());
    sizing.maximumWidth = 180;
    RuleInlineTypedStringFieldOptions options;
    switch (kind) {
    case ContentKind::integer:
        m_integer = std::make_unique<RuleIntegerEditingModel>(editor.schema, editor.value);
        sizing.minimumWidth = 41;
        options.textAlignment = Qt::AlignRight;
        break;
    case ContentKind::number:
        m_number = std::make_unique<RuleNumberEditingModel>(editor.schema, editor.schema.numberInput,
                                                            editor.value, editor.emptyFallbackValue);
        sizing.minimumWidth = 41;
        sizing.placeholder = m_number->placeholder(sizing.placeholder);
        options.textAlignment = Qt::AlignRight;
        break;
    case ContentKind::stringList:
        sizing.maximumWidth.reset();
        m_listText = stringListText(stringListValue(editor.value).get());
        break;
    default:
        // Text is stored as typed, spaces included.
        sizing.preservesWhitespace = true;
        break;
    }
    if (editor.width) {
        sizing.width = *editor.width;
        sizing.minimumWidth = *editor.width;
        sizing.maximumWidth = std::max(*editor.width, sizing.maximumWidth.value_or(*editor.width));
    }
    options.onSubmit = [this] {
        submitted();
    };
    m_field = new RuleInlineTypedStringField(sizing,
                                             {[this] { return adapterText(); },
                                              [this](const QString& text) {
                                                  typed(text);
                                              }},
                                             std::move(options), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showRefusal();
}

RuleInlineValueTextField::~RuleInlineValueTextField() = default;

bool RuleInlineValueTextField::isRefused() const {
    return (m_integer && m_integer->isRefused()) || (m_number && m_number->isRefused());
}

bool RuleInlineValueTextField::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        showRefusal();
    }
    return QWidget::event(event);
}

void RuleInlineValueTextField::showRefusal() {
    const bool refused = isRefused();
    m_field->content()->setForegroundColorOverride(
        refused ? std::optional<QColor>(appPaletteOf(this).dangerForeground) : std::nullopt);
    const QString tip = refused ? numberRefusalText(m_schema) : QString();
    m_field->setToolTip(tip);
    m_field->content()->setToolTip(tip);
    m_field->content()->setAccessibleDescription(tip);
}

QString RuleInlineValueTextField::text() const { return m_field->content()->toPlainText(); }

QString RuleInlineValueTextField::adapterText() const {
    if (m_integer) {
        return m_integer->text();
    }
    if (m_number) {
        return m_number->text();
    }
    if (m_kind == ContentKind::stringList) {
        return m_listText;
    }
    return stringValue(m_value).get();
}

void RuleInlineValueTextField::showAdapterText(Caret caret) {
    showRefusal();
    RuleInlineTypedStringContent* content = m_field->content();
    if (content->toPlainText() == adapterText()) {
        return;
    }
    const int position = content->textCursor().position();
    m_field->refresh();
    if (caret == Caret::atEnd) {
        content->moveCursor(QTextCursor::End);
        return;
    }
    // A text changed from elsewhere (an undo, another editor) leaves the caret where the user
    // put it.
    QTextCursor cursor = content->textCursor();
    cursor.setPosition(std::min(position, int(content->toPlainText().size())));
    content->setTextCursor(cursor);
}

void RuleInlineValueTextField::rebind(const RuleValueBinding& value) {
    m_value = value;
    if (m_integer) {
        m_integer->rebind(value);
    } else if (m_number) {
        m_number->rebind(value);
    } else if (m_kind == ContentKind::stringList) {
        const QStringList stored = stringListValue(value).get();
        if (stringListFromText(m_listText) != stored) {
            m_listText = stringListText(stored);
        }
    }
    showAdapterText();
}

void RuleInlineValueTextField::typed(const QString& typed) {
    if (m_integer) {
        m_integer->edit(typed);
    } else if (m_number) {
        m_number->edit(typed);
    } else if (m_kind == ContentKind::stringList) {
        m_listText = typed;
        stringListValue(m_value).set(stringListFromText(typed));
    } else {
        stringValue(m_value).set(typed);
    }
    showRefusal();
    if (adapterText() != typed) {
        // An emptied number field shows its fallback once the edit that emptied it is over.
        QMetaObject::invokeMethod(
            this, [this] { showAdapterText(Caret::atEnd); }, Qt::QueuedConnection);
    }
}

void RuleInlineValueTextField::submitted() {
    if (m_integer) {
        m_integer->submit();
    } else if (m_number) {
        m_number->submit();
    }
    showAdapterText();
}

namespace {

/// A dictionary: "Structured value" without fields, else each field's label and editor in a row.
RuleInlineValueEditorWidget makeDictionaryEditor(const RuleComponentValueEditor& editor,
                                                 const RuleInlineControlServices& services) {
    const QList<RuleValueField> fields = editor.schema.fields.value_or(QList<RuleValueField>{});
    if (fields.isEmpty()) {
        return {new RuleInlineWordLabel(structuredValueText()), {}};
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QList<std::function<void(const RuleValueBinding&)>> refreshes;
    for (const RuleValueField& field : fields) {
        layout->addWidget(new RuleInlineWordLabel(fieldLabel(field)));
        RuleComponentValueEditor fieldEditor{.schema = field.schema,
                                             .value = fieldValue(editor.value, field)};
        fieldEditor.variableScope = editor.variableScope;
        RuleInlineValueEditorWidget control = makeValueEditorWidget(fieldEditor, services);
        QWidget* widget = control.widget ? control.widget : new RuleInlineInertChip(fieldLabel(field));
        layout->addWidget(widget);
        if (control.refresh) {
            refreshes.append([refresh = control.refresh, field](const RuleValueBinding& value) {
                refresh(fieldValue(value, field));
            });
        }
    }
    return {row, [refreshes](const RuleValueBinding& value) {
                for (const auto& refresh : refreshes) {
                    refresh(value);
                }
            }};
}

} // namespace

RuleInlineValueTextField* makeValueEditorTextField(const RuleComponentValueEditor& editor) {
    const RuleValueEditorContent content = valueEditorContent(editor.schema, editor.title);
    return isTextFieldKind(content.kind) ? new RuleInlineValueTextField(editor, content.kind) : nullptr;
}

RuleInlineValueEditorWidget makeValueEditorWidget(const RuleComponentValueEditor& editor,
                                                  const RuleInlineControlServices& services) {
    const RuleValueEditorContent content = valueEditorContent(editor.schema, editor.title);
    if (const RuleInlineCompositeValueMaker maker = compositeValueMaker(content.kind)) {
        if (RuleInlineValueEditorWidget composite = maker(editor, services); composite.widget) {
            return composite;
        }
    }
    if (isTextFieldKind(content.kind)) {
        auto* field = new RuleInlineValueTextField(editor, content.kind);
        return {field, [field](const RuleValueBinding& value) {
                    field->rebind(value);
                }};
    }
    switch (content.kind) {
    case ContentKind::enumString: {
        const auto configuration = [schema = editor.schema](const RuleValueBinding& value) {
            return RuleInlineEnumPickerConfiguration{
                enumStringTitle(schema, value), optionMenuOptions(schema), std::nullopt, true, std::nullopt};
        };
        auto* picker = new RuleInlineEnumPicker(configuration(editor.value), stringValue(editor.value));
        return {picker, [picker, configuration](const RuleValueBinding& value) {
                    picker->setConfiguration(configuration(value));
                    picker->refresh();
                }};
    }
    case ContentKind::booleanMenu: {
        auto* picker = new RuleInlineEnumPicker(
            {booleanMenuTitle(editor.value), booleanMenuOptions(), std::nullopt, true, std::nullopt},
            booleanMenuSelection(editor.value));
        return {picker, [picker](const RuleValueBinding& value) {
                    picker->setConfiguration(
                        {booleanMenuTitle(value), booleanMenuOptions(), std::nullopt, true, std::nullopt});
                    picker->refresh();
                }};
    }
    case ContentKind::dictionary:
        return makeDictionaryEditor(editor, services);
    case ContentKind::boolean: {
        auto* toggle =
            new RuleInlineBooleanToggle(content.title.value_or(QString()), booleanValue(editor.value));
        return {toggle, [toggle](const RuleValueBinding&) {
                    toggle->refresh();
                }};
    }
    default:
        return makeAdapterValueEditorWidget(editor, content, services);
    }
}

RuleInlinePartSlot makeInlinePartWidget(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineParameterEditorProvider& parameterEditor,
                                        const RuleInlineControlServices& services) {
    if (part.kind == PartKind::text) {
        return {part, new RuleInlineWordLabel(part.text), {}};
    }
    if (part.kind == PartKind::lineBreak || !part.parameter) {
        auto* spacer = new QWidget;
        spacer->setFixedSize(0, kControlHeight);
        return {part, spacer, {}};
    }
    const RuleParameterDefinition& parameter = *part.parameter;
    if (part.kind == PartKind::component && parameterEditor) {
        if (QWidget* custom = parameterEditor(parameter)) {
            return {part, custom, {}};
        }
    }
    if (RuleInlinePartSlot composite = compositeSlot(compositeEditorOf(part.kind), part, context, services);
        composite.widget) {
        return composite;
    }
    if (part.kind == PartKind::component || part.kind == PartKind::inlineValue) {
        const RuleInlineParameterControl control =
            part.kind == PartKind::component ? inlineComponentControl(parameter, context)
                                             : inlineValueControl(parameter, context, part.preferredWidth);
        if (RuleInlinePartSlot composite =
                compositeSlot(compositeEditorOf(control.kind), part, context, services);
            composite.widget) {
            return composite;
        }
        if (control.kind == RuleInlineParameterControl::Kind::nothing) {
            auto* empty = new QWidget;
            empty->setFixedSize(0, kControlHeight);
            return {part, empty, {}};
        }
        const bool isValueEditor = control.kind == RuleInlineParameterControl::Kind::valueEditor ||
                                   control.kind == RuleInlineParameterControl::Kind::numericValue;
        if (isValueEditor) {
            const RuleInlineValueEditorWidget editor =
                makeValueEditorWidget(parameterValueEditor(parameter, context, control), services);
            if (editor.widget) {
                return {part, editor.widget,
                        [refresh = editor.refresh,
                         parameter](const RuleComponentEditorPresentationContext& fresh) {
                            refresh(fresh.binding(parameter));
                        }};
            }
        }
        if (control.kind == RuleInlineParameterControl::Kind::enumPicker) {
            const auto configuration = [](const RuleInlineParameterControl& chosen) {
                return RuleInlineEnumPickerConfiguration{chosen.title, chosen.options, chosen.width, true,
                                                         std::nullopt};
            };
            auto* picker =
                new RuleInlineEnumPicker(configuration(control), context.stringBinding(parameter, false));
            return {part, picker,
                    [picker, configuration, part](const RuleComponentEditorPresentationContext& fresh) {
                        picker->setConfiguration(configuration(
                            part.kind == PartKind::component
                                ? inlineComponentControl(*part.parameter, fresh)
                                : inlineValueControl(*part.parameter, fresh, part.preferredWidth)));
                        picker->refresh();
                    }};
        }
        if (RuleInlinePartSlot own = makeParameterControlSlot(part, control, context, services); own.widget) {
            return own;
        }
        return chipSlot(part, control.title);
    }
    if (part.kind == PartKind::applicationListItem) {
        if (RuleInlinePartSlot item = makeApplicationListItemSlot(part, context, services); item.widget) {
            return item;
        }
    }
    if (part.kind == PartKind::applicationListAdd) {
        const RuleInlineAddButtonSettings settings = applicationListAddButton(parameter, context);
        RuleInlinePartSlot slot{
            part, new RuleInlineVariantValueAddButton(settings.title, settings.action), {}};
        slot.keeps = [parameter, titled = settings.title.has_value()](
                         const RuleComponentEditorPresentationContext& fresh) {
            return applicationListAddButton(parameter, fresh).title.has_value() == titled;
        };
        return slot;
    }
    if (part.kind == PartKind::numberConditionValue && part.field) {
        RuleComponentValueEditor editor{.schema = part.field->schema,
                                        .value = fieldValue(context.binding(parameter), *part.field)};
        if (RuleInlineValueTextField* field = makeValueEditorTextField(editor)) {
            return {part, field,
                    [field, parameter,
                     fieldDefinition = *part.field](const RuleComponentEditorPresentationContext& fresh) {
                        field->rebind(fieldValue(fresh.binding(parameter), fieldDefinition));
                    }};
        }
    }
    return chipSlot(part, localizedParameterTitle(parameter));
}

} // namespace mivo
