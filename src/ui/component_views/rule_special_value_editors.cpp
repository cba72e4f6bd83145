#include "ui/component_views/rule_special_value_editors.h"

#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/composite/rule_image_source_editor.h"
#include "ui/value_editing/rule_inline_part_widgets.h"

#include <QEvent>
#include <QLayout>

namespace mivo {

RuleWrappingSentencePiece::RuleWrappingSentencePiece(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content) {
    m_content->setParent(this);
    if (QLayout* own = m_content->layout()) {
        own->setSizeConstraint(QLayout::SetNoConstraint);
    }
    m_content->setMinimumSize(0, 0);
    m_content->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize RuleWrappingSentencePiece::sizeHint() const { return m_content->sizeHint(); }

QSize RuleWrappingSentencePiece::minimumSizeHint() const {
    return {m_content->minimumSizeHint().width(), m_content->sizeHint().height()};
}

int RuleWrappingSentencePiece::heightForWidth(int width) const {
    const int height = m_content->heightForWidth(width);
    return height >= 0 ? height : m_content->sizeHint().height();
}

bool RuleWrappingSentencePiece::eventFilter(QObject* watched, QEvent* event) {
    // The content gained or lost items: the sentence measures this piece again.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void RuleWrappingSentencePiece::resizeEvent(QResizeEvent*) { m_content->setGeometry(rect()); }

RuleInlineValueEditorWidget makeTextCompositionEditor(const RuleValueBinding& value,
                                                      const RuleVariableScope& scope,
                                                      const QString& placeholder,
                                                      const RuleInlineControlServices& services) {
    const RuleInlineValueEditorWidget editor = makeTextCompositionValueEditor(
        RuleComponentValueEditor{.schema =
                                     RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple),
                                 .value = value,
                                 .title = placeholder,
                                 .variableScope = scope},
        1, services);
    return {new RuleWrappingSentencePiece(editor.widget), editor.refresh};
}

RuleInlineValueEditorWidget makeNumericEditor(const RuleValueBinding& value, const RuleVariableScope& scope,
                                              const QString& title,
                                              const RuleInlineControlServices& services) {
    const auto editorOver = [scope, title](const RuleValueBinding& bound) {
        return RuleNumericValueEditor{bound, RuleValueSchema::number(), title, scope, {}};
    };
    auto* widget = new RuleNumericValueEditorWidget(editorOver(value), services);
    return {widget, [widget, editorOver](const RuleValueBinding& bound) {
                widget->setEditor(editorOver(bound));
            }};
}

RuleParameterDefinition imageValueParameter(const QString& id) {
    RuleParameterDefinition parameter;
    parameter.id = id;
    parameter.title = QStringLiteral("Image");
    parameter.valueType = RuleValueType::dictionary;
    parameter.schema = RuleValueSchema::imageSource();
    parameter.isRequired = true;
    parameter.minimumItemCount = 1;
    return parameter;
}

RuleImageValueControls::RuleImageValueControls(RuleInstanceBinding instance, QString componentTitle,
                                               QString parameterID, RuleValueBinding value,
                                               RuleVariableScope scope, QString leadText,
                                               RuleInlineControlServices services)
    : m_instance(std::move(instance))
    , m_componentTitle(std::move(componentTitle))
    , m_parameter(imageValueParameter(parameterID))
    , m_value(std::move(value))
    , m_scope(std::move(scope))
    , m_leadText(std::move(leadText))
    , m_services(std::move(services)) {
    const RuleComponentEditorPresentationContext current = context();
    for (const RuleComponentInlineEditorPart& part : parts(current)) {
        m_slots.append(makeInlinePartWidget(part, current, {}, m_services));
    }
}

QList<QWidget*> RuleImageValueControls::widgets() const {
    QList<QWidget*> widgets;
    for (const RuleInlinePartSlot& slot : m_slots) {
        widgets.append(slot.widget);
    }
    return widgets;
}

bool RuleImageValueControls::refresh() const {
    const RuleComponentEditorPresentationContext current = context();
    const QList<RuleComponentInlineEditorPart> fresh = parts(current);
    if (fresh.size() != m_slots.size()) {
        return false;
    }
    for (qsizetype index = 0; index < fresh.size(); ++index) {
        const RuleInlinePartSlot& slot = m_slots[index];
        if (!(slot.part == fresh[index]) || (slot.keeps && !slot.keeps(current))) {
            return false;
        }
    }
    for (const RuleInlinePartSlot& slot : m_slots) {
        if (slot.refresh) {
            slot.refresh(current);
        }
    }
    return true;
}

RuleComponentEditorPresentationContext RuleImageValueControls::context() const {
    RuleComponentEditorPresentationContext context;
    context.instance = m_instance;
    context.presentation.kind = RuleComponentKind::action;
    context.presentation.title = m_componentTitle;
    context.presentation.parameters = {m_parameter};
    // The image controls keep no open picker of their own; the host's state is not theirs.
    context.pickerParameterID = {[] { return std::optional<QString>(); },
                                 [](const std::optional<QString>&) {
                                 }};
    context.variableScope = m_scope;
    context.valueBinding = [value = m_value](const RuleParameterDefinition&) {
        return value;
    };
    return context;
}

QList<RuleComponentInlineEditorPart>
RuleImageValueControls::parts(const RuleComponentEditorPresentationContext& context) const {
    return imageSourceParts(m_parameter, context, m_leadText);
}

} // namespace mivo
