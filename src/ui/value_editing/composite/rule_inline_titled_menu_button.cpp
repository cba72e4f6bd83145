#include "ui/value_editing/composite/rule_inline_titled_menu_button.h"

#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QLabel>

namespace mivo {

RuleInlineTitledMenuButton::RuleInlineTitledMenuButton(bool showsChevron, QWidget* parent)
    : QWidget(parent) {
    // The title's own 7 points end the capsule, so the shell adds none after it.
    auto* shell = new RuleInlineControlShell(true);
    shell->setFixedHeight(RuleInlineControlMetrics::height);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(ruleInlineControlFont());
    m_text->setContentsMargins(0, 0, RuleInlineControlMetrics::trailingPadding, 0);
    row->addWidget(m_text);
    if (showsChevron) {
        row->addWidget(new RuleInlineDropdownAccessory(false));
    }
    shell->contentLayout()->addWidget(content);
    m_button = makeRuleInlineMenuButton({}, NativeMenuPresentationAnchor::controlLeading, shell);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyColor();
}

void RuleInlineTitledMenuButton::setTitle(const QString& title, bool isSet) {
    m_text->setText(title);
    m_set = isSet;
    applyColor();
    updateGeometry();
}

void RuleInlineTitledMenuButton::setItems(QList<FloatingContextMenuItem> items) {
    m_button->setItems(std::move(items));
}

QString RuleInlineTitledMenuButton::title() const { return m_text->text(); }

QColor RuleInlineTitledMenuButton::titleColor() const {
    return m_text->palette().color(QPalette::WindowText);
}

bool RuleInlineTitledMenuButton::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyColor();
    }
    return QWidget::event(event);
}

void RuleInlineTitledMenuButton::applyColor() {
    const AppPalette colours = appPaletteOf(this);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText,
                     m_set ? colours.activeForeground : colours.inlineControl.inactiveForeground);
    m_text->setPalette(palette);
}

} // namespace mivo
