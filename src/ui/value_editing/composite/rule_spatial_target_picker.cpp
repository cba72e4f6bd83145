#include "ui/value_editing/composite/rule_spatial_target_picker.h"

#include "model/configurations/rule_spatial_window_target_presentation.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>

namespace mivo {

QString RuleSpatialTargetPicker::title(const QList<RuleValueMenuOption>& screens) const {
    if (titleOverride) {
        return *titleOverride;
    }
    if (kind == RuleSpatialTargetKind::window) {
        return RuleSpatialWindowTargetPresentation::resolve(window, scope).title;
    }
    return RuleWindowScreenInlinePicker::selectedScreenTitle(
        RuleComponentValue::string(screenIdentifier.value_or(QString())), screens);
}

bool RuleSpatialTargetPicker::showsConfigured() const {
    if (kind == RuleSpatialTargetKind::window) {
        return RuleSpatialWindowTargetPresentation::resolve(window, scope).isConfigured;
    }
    return isConfigured;
}

QList<FloatingContextMenuItem> RuleSpatialTargetPicker::menuItems(const QList<RuleValueMenuOption>& screens,
                                                                  Settings* settings) const {
    QList<FloatingContextMenuItem> items = leadingItems;
    FloatingContextMenuItem screen;
    screen.title = QStringLiteral("Screen");
    QList<FloatingContextMenuItem> screenItems = screenLeadingItems;
    for (const RuleValueMenuOption& option : screens) {
        FloatingContextMenuItem item;
        item.title = option.title;
        item.action = [select = selectScreen, id = option.id] {
            if (select) {
                select(id);
            }
        };
        screenItems.append(item);
    }
    screen.submenuItems = screenItems;
    items.append(screen);

    FloatingContextMenuItem windowItem;
    windowItem.title = QStringLiteral("Window");
    windowItem.submenuItems = QList<FloatingContextMenuItem>();
    if (settings) {
        // The menu reads nothing while a screen is chosen, so no variable carries a check mark.
        const RuleVariableSelection selection{
            [kind = kind, window = window]() -> std::optional<RuleVariableReference> {
                return kind == RuleSpatialTargetKind::window ? window : std::nullopt;
            },
            [select = selectWindow](const std::optional<RuleVariableReference>& reference) {
                if (select) {
                    select(reference);
                }
            }};
        windowItem.submenuItems =
            RuleInlineVariableMenu::windowVariableMenuItems(*settings, scope, selection);
    }
    items.append(windowItem);
    return items;
}

RuleSpatialTargetPickerWidget::RuleSpatialTargetPickerWidget(RuleSpatialTargetPicker picker,
                                                             const Screens& screens, Settings* settings,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_picker(std::move(picker))
    , m_screens(screens)
    , m_settings(settings) {
    auto* shell = new RuleInlineControlShell(true);
    shell->setFixedHeight(21);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(systemFont(12.5, QFont::DemiBold));
    m_text->setContentsMargins(0, 0, 7, 0);
    row->addWidget(m_text);
    row->addWidget(new RuleInlineDropdownAccessory(false));
    shell->contentLayout()->addWidget(content);
    m_button = makeRuleInlineMenuButton({}, NativeMenuPresentationAnchor::controlLeading, shell);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void RuleSpatialTargetPickerWidget::setPicker(RuleSpatialTargetPicker picker) {
    m_picker = std::move(picker);
    refresh();
}

QList<FloatingContextMenuItem> RuleSpatialTargetPickerWidget::menuItems() const {
    return m_picker.menuItems(RuleWindowScreenInlinePicker::screenOptions(m_screens), m_settings);
}

QString RuleSpatialTargetPickerWidget::title() const {
    return m_picker.title(RuleWindowScreenInlinePicker::screenOptions(m_screens));
}

bool RuleSpatialTargetPickerWidget::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

void RuleSpatialTargetPickerWidget::refresh() {
    m_text->setText(title());
    const AppPalette& colours = UiEnvironment::of(this).palette();
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, m_picker.showsConfigured()
                                               ? colours.activeForeground
                                               : colours.inlineControl.inactiveForeground);
    m_text->setPalette(palette);
    m_button->setItems(menuItems());
    updateGeometry();
}

} // namespace mivo
