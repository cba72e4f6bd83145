#pragma once

#include "model/configurations/rule_spatial_target_kind.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/variables/rule_variable_reference.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QWidget>
#include <functional>

namespace mivo {

class RuleInlineTitledMenuButton;
class Screens;
class Settings;

/// Where a point or a capture refers to: a screen or a window variable. Keeps no state; shows
/// the current choice and reports a new one through the two callbacks.
struct RuleSpatialTargetPicker {
    RuleSpatialTargetKind kind = RuleSpatialTargetKind::screen;
    std::optional<QString> screenIdentifier;
    std::optional<RuleVariableReference> window;
    RuleVariableScope scope;
    /// Replaces the computed title.
    std::optional<QString> titleOverride;
    /// Whether a screen choice counts as set.
    bool isConfigured = false;
    /// Before the two submenus.
    QList<FloatingContextMenuItem> leadingItems;
    /// At the top of the "Screen" submenu.
    QList<FloatingContextMenuItem> screenLeadingItems;
    std::function<void(const QString&)> selectScreen;
    std::function<void(const std::optional<RuleVariableReference>&)> selectWindow;

    /// The override; the window variable's title; the chosen screen's name, else "Screen".
    QString title(const QList<RuleValueMenuOption>& screens) const;
    /// Whether the title shows a set choice.
    bool showsConfigured() const;
    /// The leading items, "Screen" (its leading items, then the screens) and "Window" (the
    /// window variables of the scope). Without settings the window submenu is empty.
    QList<FloatingContextMenuItem> menuItems(const QList<RuleValueMenuOption>& screens,
                                             Settings* settings) const;
};

/// A plain entry of the pickers' menus that runs `action`.
FloatingContextMenuItem spatialTargetCommandItem(const QString& title, std::function<void()> action);

/// The picker's capsule: the title and a chevron, opening the menu at its leading edge.
class RuleSpatialTargetPickerWidget final : public QWidget {
    Q_OBJECT
public:
    RuleSpatialTargetPickerWidget(RuleSpatialTargetPicker picker, const Screens& screens, Settings* settings,
                                  QWidget* parent = nullptr);

    void setPicker(RuleSpatialTargetPicker picker);
    const RuleSpatialTargetPicker& picker() const { return m_picker; }
    /// The menu as it opens now (the screens read afresh).
    QList<FloatingContextMenuItem> menuItems() const;
    QString title() const;
    RuleInlineTitledMenuButton* button() const { return m_button; }

private:
    void refresh();

    RuleSpatialTargetPicker m_picker;
    const Screens& m_screens;
    Settings* m_settings;
    RuleInlineTitledMenuButton* m_button;
};

} // namespace mivo
