#include "ui/controls/rule_inline_enum_picker.h"

#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QFontMetricsF>
#include <cmath>

namespace mivo {

QString ruleInlineWidestOptionTitle(const QString& title, const QList<RuleValueMenuOption>& options,
                                    const QFont& font) {
    if (options.isEmpty()) {
        return title;
    }
    const QFontMetricsF metrics(font);
    QString widest = options.first().title;
    qreal widestWidth = metrics.horizontalAdvance(widest);
    for (const RuleValueMenuOption& option : options) {
        const qreal width = metrics.horizontalAdvance(option.title);
        if (width > widestWidth) {
            widest = option.title;
            widestWidth = width;
        }
    }
    return widest;
}

qreal ruleInlineEnumLabelWidth(const RuleInlineEnumPickerConfiguration& configuration, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(configuration.title);
    if (configuration.sizesControlToWidestOption) {
        width = std::max(width, metrics.horizontalAdvance(ruleInlineWidestOptionTitle(
                                    configuration.title, configuration.options, font)));
    }
    return std::ceil(width);
}

RuleInlineEnumPicker::RuleInlineEnumPicker(RuleInlineEnumPickerConfiguration configuration,
                                           ValueBinding<QString> selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_label(new RuleInlineTextLabel) {
    m_button = installRuleInlinePullDownMenu(*this, m_label);
    setConfiguration(std::move(configuration));
}

void RuleInlineEnumPicker::setConfiguration(RuleInlineEnumPickerConfiguration configuration) {
    m_configuration = std::move(configuration);
    m_label->setMinimumTextWidth(ruleInlineEnumLabelWidth(m_configuration, m_label->font()));
    setMinimumWidth(m_configuration.width ? int(std::ceil(*m_configuration.width)) : 0);
    refresh();
}

void RuleInlineEnumPicker::refresh() {
    m_label->setText(m_configuration.title);
    m_label->setColor(titleColor());
    m_button->setItems(menuItems());
}

QColor RuleInlineEnumPicker::titleColor() const {
    const AppPalette palette = appPaletteOf(this);
    return m_selection.get().trimmed().isEmpty() ? palette.inlineControl.inactiveForeground
                                                 : palette.activeForeground;
}

QList<FloatingContextMenuItem> RuleInlineEnumPicker::menuItems() const {
    QList<FloatingContextMenuItem> items;
    const QString selected = m_selection.get();
    for (const RuleValueMenuOption& option : m_configuration.options) {
        items.append(ruleInlinePickerMenuItem(option.title, option.id == selected, [this, id = option.id] {
            const_cast<RuleInlineEnumPicker*>(this)->choose(id);
        }));
        if (m_configuration.dividerAfterOptionID == option.id) {
            items.append(FloatingContextMenuItem::sharedSeparator());
        }
    }
    return items;
}

void RuleInlineEnumPicker::choose(const QString& id) {
    if (m_selection.get() == id) {
        return;
    }
    m_selection.set(id);
    if (const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>()) {
        context->trackParameterChange(context->controlType.value_or(QStringLiteral("menu")),
                                      QStringLiteral("select"));
    }
    refresh();
}

bool RuleInlineEnumPicker::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        m_label->setColor(titleColor());
    }
    return QWidget::event(event);
}

} // namespace mivo
