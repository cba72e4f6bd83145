#pragma once

#include "ui/component_views/rule_node_editor_card_shell.h"
#include "ui/settings/settings_text.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace mivo {

/// The grey of section titles and of "No Rule backups": the same in both schemes.
inline const QColor settingsFixedGrey{150, 151, 151};

/// Widths and distances the settings pages share.
struct SettingsLayoutMetrics {
    static constexpr qreal pageContentMaximumWidth = 560;
    static constexpr qreal pageSideMargin = 32;
    static constexpr qreal rowHorizontalPadding = 16;
    static constexpr qreal rowVerticalPadding = 14;
    static constexpr qreal rowMinimumHeight = 52;
    static constexpr qreal rowSpacing = 12;
    /// The side of a row's icon badge.
    static constexpr int iconBadgeSize = 20;
    static constexpr qreal cardCornerRadius = 12;
    static constexpr qreal pickerWidth = 220;
};

/// A section title: 12.5 points, semibold, in the fixed grey.
class SettingsSectionLabel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSectionLabel(const QString& title, QWidget* parent = nullptr);
    SettingsText* text() const { return m_text; }

private:
    SettingsText* m_text;
};

/// A symbol in a 20-point round badge of `activeForeground`.
class SettingsIconBadge final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsIconBadge(QString systemImage, QWidget* parent = nullptr);
    const QString& systemImage() const { return m_systemImage; }
    QSize sizeHint() const override {
        return {SettingsLayoutMetrics::iconBadgeSize, SettingsLayoutMetrics::iconBadgeSize};
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
};

/// The card every settings panel sits on: the node editor's card shell filled with
/// `cardBackground` and outlined in `border`, without a shadow of its own, hover or action; around
/// it the palette's settings card shadow. That shadow falls outside the card, so the card draws
/// it on its parent, before the parent's own paint.
class SettingsCardSurface : public RuleNodeEditorCardShell {
    Q_OBJECT
public:
    explicit SettingsCardSurface(QWidget* parent = nullptr);

    /// Where the content goes; no margins, no spacing.
    QVBoxLayout* contentLayout() const { return m_content; }
    static RuleNodeEditorCardShellStyle settingsStyle(const AppPalette& palette);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchParent();

    QVBoxLayout* m_content;
    QWidget* m_watchedParent = nullptr;
};

/// A card of rows and dividers, stacked without spacing.
class SettingsControlPanelGroup : public SettingsCardSurface {
    Q_OBJECT
public:
    explicit SettingsControlPanelGroup(QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
};

/// A row: badge, title, at least 12 points, then the control at the trailing edge; 16 points
/// at the sides, 14 above and below, never less than 52 tall.
class SettingsControlRow final : public QWidget {
    Q_OBJECT
public:
    SettingsControlRow(const QString& title, const QString& systemImage, QWidget* control,
                       QWidget* parent = nullptr);

    SettingsText* title() const { return m_title; }
    QWidget* control() const { return m_control; }

private:
    SettingsText* m_title;
    QWidget* m_control;
};

/// The line between two rows: `border` at 82 %, stopping 16 points short of the card's edges.
class SettingsControlRowDivider final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsControlRowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A card holding exactly one row.
class SettingsControlPanel final : public SettingsControlPanelGroup {
    Q_OBJECT
public:
    SettingsControlPanel(const QString& title, const QString& systemImage, QWidget* control,
                         QWidget* parent = nullptr);
    SettingsControlRow* row() const { return m_row; }

private:
    SettingsControlRow* m_row;
};

/// A row with a wrapped description under its title instead of a control; the accessory sits
/// 8 points after the end of the title text, on the title's line, without making it taller.
class SettingsDetailRow final : public QWidget {
    Q_OBJECT
public:
    SettingsDetailRow(const QString& title, const QString& detail, const QString& systemImage,
                      QWidget* accessory, QWidget* parent = nullptr);

    SettingsText* title() const { return m_title; }
    SettingsText* detail() const { return m_detail; }
    QWidget* accessory() const { return m_accessory; }

protected:
    bool event(QEvent* event) override;

private:
    void placeAccessory();

    SettingsText* m_title;
    SettingsText* m_detail;
    QWidget* m_accessory;
};

/// A section: its title (4 points in) and, 10 points below, its content at full width.
class SettingsControlGroup final : public QWidget {
    Q_OBJECT
public:
    SettingsControlGroup(const QString& title, QWidget* content, QWidget* parent = nullptr);
    SettingsSectionLabel* label() const { return m_label; }

private:
    SettingsSectionLabel* m_label;
};

/// The frame of a page: the content at most 560 points wide from 32 points in, with the given
/// padding above and below; the space to the right stays empty.
class SettingsPageFrame final : public QWidget {
    Q_OBJECT
public:
    SettingsPageFrame(QWidget* content, qreal topPadding, qreal bottomPadding, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setTopPadding(qreal topPadding);
    qreal topPadding() const { return m_top; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    qreal contentWidth(qreal width) const;
    int contentHeight(int width) const;
    void placeContent();

    QWidget* m_content;
    qreal m_top;
    qreal m_bottom;
};

/// Wraps `content` in a page frame.
SettingsPageFrame* settingsPageFrame(QWidget* content, qreal topPadding, qreal bottomPadding);

} // namespace mivo
