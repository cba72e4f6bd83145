#pragma once

#include "shared/rule_shortcut_catalog_snapshot.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/controls/value_binding.h"

#include <QWidget>
#include <optional>

namespace mivo {

class Clock;
class NativeMenuButton;
class NotificationHub;
class RuleInlineTextLabel;
struct FloatingContextMenuItem;

/// Whether a stored Shortcut name is in a snapshot.
enum class RuleShortcutNameAvailability { checking, unavailable, available, missing };

RuleShortcutNameAvailability ruleShortcutNameAvailability(const QString& trimmedName,
                                                          const RuleShortcutCatalogSnapshot& snapshot);

/// The capsule of a parameter naming one of the user's Shortcuts, with a menu of the Shortcuts
/// the catalogue lists. The list is loaded each time the picker is shown and followed through
/// "shortcutCatalogDidChange"; a stored name the list lacks stays stored, marked as missing.
class RuleInlineShortcutPicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineShortcutPicker(Clock& clock, RuleShortcutCatalog& catalog, NotificationHub& hub,
                             QString placeholder, ValueBinding<QString> selection, QWidget* parent = nullptr);

    void refresh();
    const RuleShortcutCatalogSnapshot& snapshot() const { return m_snapshot; }
    QList<FloatingContextMenuItem> menuItems() const;
    QString displayText() const;
    QString helpText() const;
    /// The mark shown before the name, if any.
    std::optional<std::pair<RuleVariableHintKind, QString>> mark() const;
    RuleInlineTextLabel* titleLabel() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString trimmedName() const;
    void setSnapshot(RuleShortcutCatalogSnapshot snapshot);

    RuleShortcutCatalog& m_catalog;
    QString m_placeholder;
    ValueBinding<QString> m_selection;
    RuleShortcutCatalogSnapshot m_snapshot;
    RuleVariableHint* m_mark;
    RuleInlineTextLabel* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
