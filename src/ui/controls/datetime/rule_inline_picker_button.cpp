#include "ui/controls/datetime/rule_inline_picker_button.h"

#include "ui/controls/rule_inline_boolean_toggle.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>

namespace mivo {

RuleInlinePickerButton::RuleInlinePickerButton(const QString& systemName, qreal symbolSize,
                                               std::function<void()> action, QWidget* parent)
    : RuleInlineSelectableButton(std::move(action), true, parent)
    , m_symbol(new RuleInlineSymbolView(systemName, symbolSize, this))
    , m_text(new RuleInlineTextLabel(this))
    , m_chevron(new RuleInlineDropdownAccessory(false, this)) {
    auto* inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, RuleInlineControlMetrics::trailingPadding, 0);
    inner->setSpacing(RuleInlineControlMetrics::contentSpacing);
    inner->addWidget(m_symbol);
    inner->addWidget(m_text);
    contentLayout()->setSpacing(0);
    contentLayout()->addLayout(inner);
    contentLayout()->addWidget(m_chevron);
    applyColors();
}

void RuleInlinePickerButton::setLabel(const QString& text, bool isActive, std::optional<qreal> textWidth,
                                      Qt::Alignment alignment) {
    m_text->setText(text);
    m_text->setAlignment(alignment | Qt::AlignVCenter);
    m_text->setMinimumTextWidth(textWidth.value_or(0));
    m_text->setMaximumTextWidth(textWidth);
    m_labelActive = isActive;
    applyColors();
}

void RuleInlinePickerButton::setOpen(bool open) {
    setActive(open);
    m_chevron->setExpanded(open);
}

bool RuleInlinePickerButton::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyColors();
    }
    return RuleInlineSelectableButton::event(event);
}

void RuleInlinePickerButton::applyColors() {
    const AppPalette palette = appPaletteOf(this);
    const QColor color = m_labelActive ? palette.activeForeground : palette.inlineControl.inactiveForeground;
    m_symbol->setColor(color);
    m_text->setColor(color);
}

} // namespace mivo
