#include "ui/value-editing/rule_inline_part_widgets.h"

#include "model/presentation/rule_component_description.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/value-editing/rule_component_value_adapters.h"
#include "ui/value-editing/rule_inline_parameter_control.h"
#include "ui/value-editing/rule_number_value_editing.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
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
    colours.setColor(QPalette::WindowText, UiEnvironment::of(this).palette().secondaryText);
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
    const AppPalette& colours = UiEnvironment::of(this).palette();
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
    : QLineEdit(parent)
    , m_kind(kind)
    , m_value(editor.value) {
    setFont(systemFont(12.5, QFont::Medium));
    setFixedHeight(kControlHeight);
    setFrame(false);
    const QString placeholder = valueEditorContent(editor.schema, editor.title).title.value_or(QString());
    switch (kind) {
    case ContentKind::integer:
        m_integer = std::make_unique<RuleIntegerEditingModel>(editor.schema, editor.value);
        m_minimumWidth = 41;
        setAlignment(Qt::AlignRight);
        setPlaceholderText(placeholder);
        break;
    case ContentKind::number:
        m_number = std::make_unique<RuleNumberEditingModel>(editor.schema, editor.schema.numberInput,
                                                            editor.value, editor.emptyFallbackValue);
        m_minimumWidth = 41;
        setAlignment(Qt::AlignRight);
        setPlaceholderText(m_number->placeholder(placeholder));
        break;
    case ContentKind::stringList:
        m_maximumWidth = 1e6;
        [[fallthrough]];
    default:
        setPlaceholderText(placeholder);
        break;
    }
    if (editor.width) {
        m_minimumWidth = m_maximumWidth = *editor.width;
    }
    rebind(m_value);
    connect(this, &QLineEdit::textEdited, this, &RuleInlineValueTextField::userEdited);
    connect(this, &QLineEdit::returnPressed, this, &RuleInlineValueTextField::submitted);
}

RuleInlineValueTextField::~RuleInlineValueTextField() = default;

QSize RuleInlineValueTextField::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const qreal width = std::clamp(metrics.horizontalAdvance(shown) + 12, m_minimumWidth, m_maximumWidth);
    return {int(std::ceil(width)), kControlHeight};
}

void RuleInlineValueTextField::showText(const QString& shown) {
    // Written back only when it differs, so typing never moves the caret.
    if (text() != shown) {
        setText(shown);
    }
    updateGeometry();
}

void RuleInlineValueTextField::rebind(const RuleValueBinding& value) {
    m_value = value;
    if (m_integer) {
        m_integer->rebind(value);
        showText(m_integer->text());
    } else if (m_number) {
        m_number->rebind(value);
        showText(m_number->text());
    } else if (m_kind == ContentKind::stringList) {
        if (stringListFromText(text()) != stringListValue(value).get()) {
            showText(stringListText(stringListValue(value).get()));
        }
    } else {
        showText(stringValue(value).get());
    }
}

void RuleInlineValueTextField::userEdited(const QString& typed) {
    if (m_integer) {
        m_integer->edit(typed);
        showText(m_integer->text());
    } else if (m_number) {
        m_number->edit(typed);
        showText(m_number->text());
    } else if (m_kind == ContentKind::stringList) {
        stringListValue(m_value).set(stringListFromText(typed));
    } else {
        stringValue(m_value).set(typed);
    }
    updateGeometry();
}

void RuleInlineValueTextField::submitted() {
    if (m_integer) {
        m_integer->submit();
        showText(m_integer->text());
    } else if (m_number) {
        m_number->submit();
        showText(m_number->text());
    }
}

RuleInlineValueTextField* makeValueEditorTextField(const RuleComponentValueEditor& editor) {
    const RuleValueEditorContent content = valueEditorContent(editor.schema, editor.title);
    return isTextFieldKind(content.kind) ? new RuleInlineValueTextField(editor, content.kind) : nullptr;
}

RuleInlineValueEditorWidget makeValueEditorWidget(const RuleComponentValueEditor& editor) {
    const RuleValueEditorContent content = valueEditorContent(editor.schema, editor.title);
    if (isTextFieldKind(content.kind)) {
        auto* field = new RuleInlineValueTextField(editor, content.kind);
        return {field, [field](const RuleValueBinding& value) {
                    field->rebind(value);
                }};
    }
    switch (content.kind) {
    case ContentKind::enumString: {
        const auto configuration = [schema = editor.schema](const RuleValueBinding& value) {
            return RuleInlineEnumPickerConfiguration{enumStringTitle(schema, value),
                                                     optionMenuOptions(schema)};
        };
        auto* picker = new RuleInlineEnumPicker(configuration(editor.value), stringValue(editor.value));
        return {picker, [picker, configuration](const RuleValueBinding& value) {
                    picker->setConfiguration(configuration(value));
                    picker->refresh();
                }};
    }
    case ContentKind::booleanMenu: {
        auto* picker = new RuleInlineEnumPicker({booleanMenuTitle(editor.value), booleanMenuOptions()},
                                                booleanMenuSelection(editor.value));
        return {picker, [picker](const RuleValueBinding& value) {
                    picker->setConfiguration({booleanMenuTitle(value), booleanMenuOptions()});
                    picker->refresh();
                }};
    }
    case ContentKind::boolean: {
        auto* toggle =
            new RuleInlineBooleanToggle(content.title.value_or(QString()), booleanValue(editor.value));
        return {toggle, [toggle](const RuleValueBinding&) {
                    toggle->refresh();
                }};
    }
    default:
        return {};
    }
}

RuleInlinePartSlot makeInlinePartWidget(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineParameterEditorProvider& parameterEditor) {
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
    if (part.kind == PartKind::component || part.kind == PartKind::inlineValue) {
        const RuleInlineParameterControl control =
            part.kind == PartKind::component ? inlineComponentControl(parameter, context)
                                             : inlineValueControl(parameter, context, part.preferredWidth);
        if (control.kind == RuleInlineParameterControl::Kind::nothing) {
            auto* empty = new QWidget;
            empty->setFixedSize(0, kControlHeight);
            return {part, empty, {}};
        }
        const bool isValueEditor = control.kind == RuleInlineParameterControl::Kind::valueEditor ||
                                   control.kind == RuleInlineParameterControl::Kind::numericValue;
        if (isValueEditor) {
            const RuleInlineValueEditorWidget editor =
                makeValueEditorWidget(parameterValueEditor(parameter, context, control));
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
        if (control.kind == RuleInlineParameterControl::Kind::typedString) {
            RuleInlineTypedStringSizing sizing{control.placeholder.value_or(QString()), control.width, 58,
                                               180, false};
            auto* field = new RuleInlineTypedStringField(sizing, context.stringBinding(parameter, false));
            return {part, field, [field](const RuleComponentEditorPresentationContext&) {
                        field->refresh();
                    }};
        }
        return chipSlot(part, control.title);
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
