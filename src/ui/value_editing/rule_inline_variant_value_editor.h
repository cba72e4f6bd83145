#pragma once

#include "ui/value_editing/rule_inline_part_slot.h"
#include "ui/value_editing/rule_inline_value_variant.h"
#include "ui/value_editing/rule_inline_variant_value_collection.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class NativeMenuButton;
class RuleInlineControlShell;
class RuleInlineTextLabel;
class RuleComponentInlineFlow;
struct FloatingContextMenuItem;

/// The text of a titled add button: the title followed by " +", through the AppUI lookup.
QString variantValueAddButtonText(const QString& title);

/// Appends an item to a list: with a title, a capsule reading the title and " +"; without, a
/// round plus icon. Both say "Add content" as help.
class RuleInlineVariantValueAddButton final : public QWidget {
    Q_OBJECT
public:
    RuleInlineVariantValueAddButton(std::optional<QString> title, std::function<void()> action,
                                    QWidget* parent = nullptr);

    const std::optional<QString>& title() const { return m_title; }
    /// The capsule's text; empty for the icon.
    QString text() const;
    void click();

protected:
    bool event(QEvent* event) override;

private:
    void applyPalette();

    std::optional<QString> m_title;
    RuleInlineTextLabel* m_label = nullptr;
    std::shared_ptr<std::function<void()>> m_action;
};

/// One value item in a sentence: the editor of its selected form, a drop-down arrow opening the
/// menu of all forms and, when the item may be removed, a remove button, in one capsule. The
/// form is chosen only through the caller's selection binding; `update` hands fresh variants
/// after every rebuild (the shown editor is rebuilt only when the selected form changes). A form
/// whose service is missing shows its title. An empty variant list shows nothing.
class RuleInlineVariantValueItemEditor final : public QWidget {
    Q_OBJECT
public:
    RuleInlineVariantValueItemEditor(RuleInlineVariantValueConfiguration configuration,
                                     std::function<void()> remove, RuleInlineControlServices services,
                                     QWidget* parent = nullptr);
    ~RuleInlineVariantValueItemEditor() override;

    void update(RuleInlineVariantValueConfiguration configuration);
    const RuleInlineVariantItemModel& model() const { return m_model; }
    /// One entry per variant, in order: the check mark per the model, and its action or (for a
    /// variable form) its variable submenu.
    QList<FloatingContextMenuItem> variantMenuItems();
    /// The editor of the selected form; null without variants.
    QWidget* formEditor() const { return m_form; }
    RuleInlineControlShell* shell() const { return m_shell; }
    QWidget* removeButton() const { return m_removeButton; }
    /// The label form's title as drawn: cut in the middle beyond 180 points.
    QString shownLabelTitle() const;
    /// Choosing an entry of the menu (what its action does).
    void chooseVariant(const QString& id);

protected:
    bool event(QEvent* event) override;

private:
    void rebuildForm();
    void discardForm();
    void endRecordings();
    void refreshChrome();
    QWidget* makeForm(const RuleInlineValueVariant& variant);

    RuleInlineVariantItemModel m_model;
    std::function<void()> m_remove;
    RuleInlineControlServices m_services;
    RuleInlineControlShell* m_shell = nullptr;
    QWidget* m_form = nullptr;
    std::function<void()> m_refreshForm;
    NativeMenuButton* m_dropdown = nullptr;
    QWidget* m_removeButton = nullptr;
    QString m_shownLabelTitle;
    RuleInlineTextLabel* m_titleLabel = nullptr;
    /// The id and form index the shown editor was built for.
    std::optional<std::pair<QString, std::size_t>> m_formKey;
};

/// What a variant value editor's caller supplies for one item, given that item's binding.
using RuleInlineVariantItemConfigurator =
    std::function<RuleInlineVariantValueConfiguration(const RuleValueBinding& item)>;

/// A value of one or several items with variants: a single value is one item editor; a list is
/// a wrapping row of item editors (each with its remove action while the list may shrink)
/// followed by an untitled add button while it may grow. `refresh` after the stored value
/// changed keeps the item editors at their indices.
class RuleInlineVariantValueEditor final : public QWidget {
    Q_OBJECT
public:
    RuleInlineVariantValueEditor(RuleInlineVariantValueCollection collection,
                                 RuleInlineVariantItemConfigurator configuration,
                                 RuleInlineControlServices services, QWidget* parent = nullptr);

    void setCollection(RuleInlineVariantValueCollection collection);
    void refresh();
    const QList<RuleInlineVariantValueItemEditor*>& itemEditors() const { return m_items; }
    /// The add button, or null while the list cannot grow.
    RuleInlineVariantValueAddButton* addButton() const { return m_add; }

private:
    RuleInlineVariantValueCollection m_collection;
    RuleInlineVariantItemConfigurator m_configuration;
    RuleInlineControlServices m_services;
    RuleComponentInlineFlow* m_flow;
    QList<RuleInlineVariantValueItemEditor*> m_items;
    /// Whether each item editor was made with a remove action.
    QList<bool> m_removable;
    RuleInlineVariantValueAddButton* m_add = nullptr;
};

} // namespace mivo
