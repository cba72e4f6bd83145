#pragma once

#include "ui/controls/value_binding.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace mivo {

class NativeMenuButton;
class RuleInlineTextLabel;
struct AppPalette;
struct FloatingContextMenuItem;

/// One entry of an inline picker's menu: the value written when chosen and its text.
struct RuleValueMenuOption {
    QString id;
    QString title;
    bool operator==(const RuleValueMenuOption&) const = default;
};

/// What an enum picker shows.
struct RuleInlineEnumPickerConfiguration {
    /// The capsule's text: the selected option's title, or the caller's placeholder.
    QString title;
    QList<RuleValueMenuOption> options;
    /// A minimum width of the whole capsule.
    std::optional<qreal> width;
    /// Keep the text area as wide as the widest option, so the capsule keeps its width.
    bool sizesControlToWidestOption = true;
    /// A separator follows this entry.
    std::optional<QString> dividerAfterOptionID;
};

/// The widest of the option titles in `font` (the first of equally wide ones); `title` itself
/// without options.
QString ruleInlineWidestOptionTitle(const QString& title, const QList<RuleValueMenuOption>& options,
                                    const QFont& font);
/// The text area's width: `title`'s, or the widest option's when that is wider and the control
/// sizes to it, rounded up.
qreal ruleInlineEnumLabelWidth(const RuleInlineEnumPickerConfiguration& configuration, const QFont& font);

/// The drop-down capsule through which a parameter takes one of a fixed list of options. A
/// choice other than the current one is written through the binding and reported as a "select"
/// change through the component editor's analytics context (its control type, else "menu").
class RuleInlineEnumPicker final : public QWidget {
    Q_OBJECT
public:
    RuleInlineEnumPicker(RuleInlineEnumPickerConfiguration configuration, ValueBinding<QString> selection,
                         QWidget* parent = nullptr);

    void setConfiguration(RuleInlineEnumPickerConfiguration configuration);
    const RuleInlineEnumPickerConfiguration& configuration() const { return m_configuration; }
    /// Redraws from the bound selection (call after it changed elsewhere).
    void refresh();

    QList<FloatingContextMenuItem> menuItems() const;
    void choose(const QString& id);
    /// The title's colour: active for a non-blank selection, inactive otherwise.
    QColor titleColor() const;
    NativeMenuButton* menuButton() const { return m_button; }
    RuleInlineTextLabel* titleLabel() const { return m_label; }

protected:
    bool event(QEvent* event) override;

private:
    RuleInlineEnumPickerConfiguration m_configuration;
    ValueBinding<QString> m_selection;
    RuleInlineTextLabel* m_label;
    NativeMenuButton* m_button;
};

} // namespace mivo
