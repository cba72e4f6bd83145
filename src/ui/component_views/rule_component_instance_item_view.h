#pragma once

#include "ui/component_views/rule_node_editor_card_shell.h"
#include "widgets/controls/rule_application_icon.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace mivo {

class Workspace;

/// What the card shows in its title row.
struct RuleComponentInstanceItemConfiguration {
    QString title;
    /// Shown when no application icon is.
    QString iconSystemName;
    /// An application whose icon replaces the symbol while it is installed.
    std::optional<QString> applicationBundleIdentifier;
    qreal titleIconSpacing = 5;
    qreal titleIconFrameSize = 12;
};

/// The card style every component card uses: the card background, the palette's border, the
/// active colour at 0.3 for an incomplete block, no shadow, no hover look, no action.
RuleNodeEditorCardShellStyle ruleComponentCardStyle(const AppPalette& palette);

/// A symbol drawn `frameSize` square, the symbol at 10.5 points semibold in the secondary text
/// colour.
class RuleComponentCardSymbol final : public QWidget {
    Q_OBJECT
public:
    RuleComponentCardSymbol(QString systemName, qreal frameSize, QWidget* parent = nullptr);
    const QString& systemName() const { return m_systemName; }
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_systemName;
    qreal m_frameSize;
};

/// The card in which one configured component is shown and edited: a title row (icon, title,
/// an accessory right after the title and one at the trailing edge), a description under it and
/// a footer across the card's whole inner width. The title row and the description are inset
/// 12 points at the sides and 10 above and below; the footer is not. The card takes no hover or
/// click. Its owner supplies the four views and replaces them when it rebuilds.
///
/// The application icon is looked up in the workspace whenever `refresh` runs, so an
/// application installed or removed shows at the next rebuild.
class RuleComponentInstanceItemView final : public QWidget {
    Q_OBJECT
public:
    /// `workspace` and `icons` may be null: the symbol is shown.
    RuleComponentInstanceItemView(RuleComponentInstanceItemConfiguration configuration,
                                  const Workspace* workspace, ApplicationIconCache* icons,
                                  QWidget* parent = nullptr);

    /// Each takes ownership of the widget (nullptr for none), replacing the one before.
    void setTitleInlineAccessory(QWidget* accessory);
    void setTitleAccessory(QWidget* accessory);
    void setDescription(QWidget* description);
    /// `raise` moves the footer up into the header's bottom inset by that many points.
    void setFooter(QWidget* footer, int raise = 0);

    const RuleComponentInstanceItemConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(RuleComponentInstanceItemConfiguration configuration);
    /// Looks the application up again and shows its icon or the symbol.
    void refresh();

    RuleNodeEditorCardShell* shell() const { return m_shell; }
    QWidget* header() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }
    /// The application icon while one is shown, else nullptr.
    RuleApplicationIcon* applicationIcon() const { return m_applicationIcon; }
    /// The symbol while it is shown, else nullptr.
    RuleComponentCardSymbol* symbol() const { return m_symbol; }
    QWidget* titleInlineAccessory() const { return m_inlineAccessory; }
    QWidget* titleAccessory() const { return m_trailingAccessory; }
    QWidget* description() const { return m_description; }
    QWidget* footer() const { return m_footer; }

protected:
    bool event(QEvent* event) override;

private:
    void replace(QPointer<QWidget>& slot, QWidget* widget, QBoxLayout* layout, int index);
    void applyPalette();

    RuleComponentInstanceItemConfiguration m_configuration;
    const Workspace* m_workspace;
    ApplicationIconCache* m_icons;
    RuleNodeEditorCardShell* m_shell;
    QWidget* m_header;
    QVBoxLayout* m_headerLayout;
    QHBoxLayout* m_titleRow;
    QVBoxLayout* m_bodyLayout;
    QLabel* m_title;
    QWidget* m_inlineSlot;
    QWidget* m_trailingSlot;
    QPointer<RuleApplicationIcon> m_applicationIcon;
    QPointer<RuleComponentCardSymbol> m_symbol;
    QPointer<QWidget> m_inlineAccessory;
    QPointer<QWidget> m_trailingAccessory;
    QPointer<QWidget> m_description;
    QPointer<QWidget> m_footer;
};

} // namespace mivo
