#pragma once

#include "model/presentation/rule_available_variable.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/variables/rule_variable_reference.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/controls/value_binding.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class Clock;
class NativeMenuButton;
class RuleInlineDropdownAccessory;
class RuleInlineTextLabel;
class Settings;

using RuleVariableSelection = ValueBinding<std::optional<RuleVariableReference>>;
using RuleVariablePredicate = std::function<bool(const RuleAvailableVariable&)>;
/// Takes a list of variables and returns the accepted ones in order.
using RuleVariableFilter = std::function<QList<RuleAvailableVariable>(const QList<RuleAvailableVariable>&)>;

/// The grouped menu of the variables usable at a point of a rule, and the variables the user
/// chose lately. Menus are built afresh on every call; choosing an entry writes the selection
/// and, for a common variable, remembers its key under "recentVariables" (newest first, 15 at
/// most).
namespace RuleInlineVariableMenu {

inline const QString recentVariablesKey = QStringLiteral("recentVariables");
inline constexpr int maximumRecentVariables = 15;
inline constexpr int recentEntriesShown = 5;
inline constexpr int maximumFeaturedCommonVariables = 10;

/// `supportsVariable` is asked only about variables that hold a reusable value.
QList<FloatingContextMenuItem> menuItems(Settings& settings, const RuleVariableScope& scope,
                                         RuleVariableSelection selection,
                                         const RuleVariablePredicate& supportsVariable);
QList<FloatingContextMenuItem> filteredMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                 RuleVariableSelection selection,
                                                 const RuleVariableFilter& filter);
/// Boolean variables holding a reusable value.
QList<FloatingContextMenuItem> booleanVariableMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                        RuleVariableSelection selection);
/// Variables holding a window.
QList<FloatingContextMenuItem> windowVariableMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                       RuleVariableSelection selection);

/// The remembered variables found among `accepted`, newest first.
QList<RuleAvailableVariable> recentVariables(const Settings& settings,
                                             const QList<RuleAvailableVariable>& accepted);
void recordRecentVariable(Settings& settings, const QString& key);
/// The first runs of equally categorised variables that together stay within 10.
QList<RuleAvailableVariable> featuredCommonVariables(const QList<RuleAvailableVariable>& accepted);

} // namespace RuleInlineVariableMenu

/// What a variable capsule shows.
struct RuleInlineVariableLabelConfiguration {
    QString placeholder;
    RuleVariableScope scope;
    /// Which variables this parameter accepts.
    RuleVariablePredicate supportsVariable = [](const RuleAvailableVariable&) {
        return true;
    };
    /// An extra explanation of the chosen variable.
    std::function<std::optional<QString>(const RuleAvailableVariable&)> selectionInfo;
};

/// What the label derives from the selection.
struct RuleInlineVariableLabelState {
    QString displayText;
    /// Unavailable (warning) or availability (question mark) mark with its help.
    std::optional<std::pair<RuleVariableHintKind, QString>> mark;
    std::optional<QString> info;
    enum class Tone { placeholder, unresolved, active } tone = Tone::placeholder;

    static RuleInlineVariableLabelState make(const RuleInlineVariableLabelConfiguration& configuration,
                                             const std::optional<RuleVariableReference>& selection);
};

/// The capsule content naming the chosen variable: its marks, its title (at most 180 wide,
/// elided in the middle) and optionally the chevron.
class RuleInlineVariableValueLabel final : public QWidget {
    Q_OBJECT
public:
    RuleInlineVariableValueLabel(Clock& clock, RuleInlineVariableLabelConfiguration configuration,
                                 RuleVariableSelection selection, bool showsChevron,
                                 QWidget* parent = nullptr);

    void setConfiguration(RuleInlineVariableLabelConfiguration configuration);
    void refresh();
    const RuleInlineVariableLabelState& state() const { return m_state; }
    RuleInlineTextLabel* textLabel() const { return m_text; }
    RuleVariableHint* markView() const { return m_mark; }
    RuleVariableHint* infoView() const { return m_info; }

protected:
    bool event(QEvent* event) override;

private:
    RuleInlineVariableLabelConfiguration m_configuration;
    RuleVariableSelection m_selection;
    RuleInlineVariableLabelState m_state;
    RuleVariableHint* m_mark;
    RuleVariableHint* m_info;
    RuleInlineTextLabel* m_text;
};

/// A capsule naming the chosen variable that opens the variable menu.
class RuleInlineVariablePicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineVariablePicker(Clock& clock, Settings& settings,
                             RuleInlineVariableLabelConfiguration configuration,
                             RuleVariableSelection selection, QWidget* parent = nullptr);

    void setConfiguration(RuleInlineVariableLabelConfiguration configuration);
    /// Rebuilds the label and the menu from the selection.
    void refresh();
    QList<FloatingContextMenuItem> menuItems() const;
    RuleInlineVariableValueLabel* label() const { return m_label; }
    NativeMenuButton* menuButton() const { return m_button; }

private:
    Settings& m_settings;
    RuleInlineVariableLabelConfiguration m_configuration;
    RuleVariableSelection m_selection;
    RuleInlineVariableValueLabel* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
