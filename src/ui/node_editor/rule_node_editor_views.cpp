#include "ui/node_editor/rule_node_editor_views.h"

#include "model/catalog/rule_component_catalog.h"
#include "ui/component_views/rule_block_presentation.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

namespace mivo {

RuleNodeInstanceEditorView*
RuleNodeEditorServices::makeInstanceEditor(RuleInstanceEditorInputs inputs) const {
    if (instanceEditor) {
        return instanceEditor(std::move(inputs));
    }
    return new RuleNodePlainInstanceEditor(std::move(inputs), catalog);
}

RuleNodeBlockPickerView* RuleNodeEditorServices::makeBlockPicker(RuleNodeKind kind) const {
    if (blockPicker) {
        return blockPicker(kind);
    }
    return new RuleNodePlainBlockPicker();
}

RuleConditionVariablePickerView* RuleNodeEditorServices::makeConditionPicker() const {
    if (conditionPicker) {
        return conditionPicker();
    }
    return new RuleNodePlainConditionPicker();
}

RuleNodePlainInstanceEditor::RuleNodePlainInstanceEditor(RuleInstanceEditorInputs inputs,
                                                         const RuleComponentCatalog* catalog)
    : m_inputs(std::move(inputs))
    , m_catalog(catalog)
    , m_label(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(systemFont(13));
    layout->addWidget(m_label);
    instanceChanged();
}

QString RuleNodePlainInstanceEditor::text() const { return m_label->text(); }

void RuleNodePlainInstanceEditor::setVariableScope(const RuleVariableScope& scope) {
    m_inputs.variableScope = scope;
}

void RuleNodePlainInstanceEditor::instanceChanged() {
    const RuleComponentInstance instance = m_inputs.instance.get();
    std::optional<QString> title;
    if (m_catalog) {
        title = ruleComponentDisplayTitle(instance, m_inputs.nodeKind, nullptr, *m_catalog);
    }
    m_label->setText(title.value_or(instance.key.rawValue()));
}

RuleNodePlainBlockPicker::RuleNodePlainBlockPicker(QWidget* parent)
    : RuleNodeBlockPickerView(parent)
    , m_title(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 11, 12, 12);
    auto* header = new QHBoxLayout();
    AutomationIconButtonConfiguration back;
    back.systemName = QStringLiteral("chevron.left");
    back.help = QStringLiteral("Back");
    back.action = [this] {
        if (m_inputs.back) {
            m_inputs.back();
        }
    };
    header->addWidget(new AutomationIconButton(back, this));
    m_title->setFont(systemFont(13, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    layout->addStretch(1);
}

void RuleNodePlainBlockPicker::setInputs(const RuleBlockPickerPaneInputs& inputs) {
    m_inputs = inputs;
    m_title->setText(inputs.target.nodeKindTitle());
    // Counters start again from 0 when the drawer shows another node.
    const bool isNewRequest =
        inputs.presentationRequestID != m_handledRequestID && inputs.presentationRequestID > 0;
    m_handledRequestID = inputs.presentationRequestID;
    if (!isNewRequest) {
        return;
    }
    const int requestID = inputs.presentationRequestID;
    QMetaObject::invokeMethod(
        this,
        [this, requestID] {
            if (m_inputs.present) {
                m_inputs.present(requestID);
            }
        },
        Qt::QueuedConnection);
}

RuleNodePlainConditionPicker::RuleNodePlainConditionPicker(QWidget* parent)
    : RuleConditionVariablePickerView(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 11, 12, 12);
    AutomationIconButtonConfiguration back;
    back.systemName = QStringLiteral("chevron.left");
    back.help = QStringLiteral("Back");
    back.action = [this] {
        if (m_inputs.back) {
            m_inputs.back();
        }
    };
    layout->addWidget(new AutomationIconButton(back, this), 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void RuleNodePlainConditionPicker::setInputs(const RuleConditionPickerPaneInputs& inputs) {
    m_inputs = inputs;
}

} // namespace mivo
