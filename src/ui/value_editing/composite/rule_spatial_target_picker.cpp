#include "ui/value_editing/composite/rule_spatial_target_picker.h"

#include "model/presentation/rule_spatial_window_target_presentation.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/value_editing/composite/rule_inline_titled_menu_button.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"

#include <QHBoxLayout>

namespace mivo {

FloatingContextMenuItem spatialTargetCommandItem(const QString& title, std::function<void()> action) {
    FloatingContextMenuItem item;
    item.title = title;
    item.action = std::move(action);
    return item;
}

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
        screenItems.append(spatialTargetCommandItem(option.title, [select = selectScreen, id = option.id] {
            if (select) {
                select(id);
            }
        }));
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
    , m_settings(settings)
    , m_button(new RuleInlineTitledMenuButton(true)) {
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

void RuleSpatialTargetPickerWidget::refresh() {
    m_button->setTitle(title(), m_picker.showsConfigured());
    m_button->setItems(menuItems());
    updateGeometry();
}

} // namespace mivo
