#include "ui/controls/rule_inline_popover_presenter.h"

#include "ui/controls/rule_node_editor_popover.h"

namespace mivo {

RuleInlinePopoverPresenter::RuleInlinePopoverPresenter(QWidget& anchor, ContentFactory makeContent)
    : QObject(&anchor)
    , m_anchor(anchor)
    , m_makeContent(std::move(makeContent)) {}

RuleInlinePopoverPresenter::~RuleInlinePopoverPresenter() {
    if (m_popover) {
        m_popover->disconnect(this);
    }
}

bool RuleInlinePopoverPresenter::isPresented() const { return m_popover && m_popover->isPresented(); }

QWidget* RuleInlinePopoverPresenter::content() const { return m_popover ? m_popover->content() : nullptr; }

void RuleInlinePopoverPresenter::setPresented(bool presented) {
    if (presented == isPresented()) {
        return;
    }
    if (!presented) {
        m_popover->setPresented(false);
        return;
    }
    auto* popover = new RuleNodeEditorPopoverModifier(m_anchor, Qt::TopEdge, m_makeContent());
    m_popover = popover;
    connect(popover, &RuleNodeEditorPopoverModifier::presentedChanged, this, [this, popover](bool shown) {
        if (!shown) {
            if (m_popover == popover) {
                m_popover = nullptr;
            }
            popover->deleteLater();
        }
        emit presentedChanged(shown);
    });
    popover->setPresented(true);
}

} // namespace mivo
