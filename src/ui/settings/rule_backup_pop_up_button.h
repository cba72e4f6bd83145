#pragma once

#include "ui/settings/rule_backup_menu.h"
#include "widgets/controls/floating_context_menu.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QMenu;

namespace mivo {

/// The restore-point picker: a painted pop-up button that shows `title` and opens the menu of
/// the entries. It is 180 points wide, wider (up to 240) where the title needs it: a date in
/// the desktop's font may not fit where the design's font did. The menu and the id-to-backup table are made
/// afresh at every `configure`. While interaction is disabled a clear overlay lies over the whole control and
/// takes every click; the 12-point spinner lives in that overlay, 7 points inside the trailing
/// edge, so it shows only while the overlay does.
class RuleBackupPopUpButton final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QString title;
        QList<RuleBackupMenuEntry> entries;
        bool isInteractionDisabled = false;
        bool showsLoadingIndicator = false;
        std::function<void(const RuleBackupSnapshot&)> onSelect;
    };

    static constexpr int kWidth = 180;
    static constexpr int kMaximumWidth = 240;

    /// The width that shows `title` whole, between `kWidth` and `kMaximumWidth`.
    static int widthFor(const QString& title, const QFont& font);

    explicit RuleBackupPopUpButton(QWidget* parent = nullptr);

    void configure(Configuration configuration);

    /// The menu as built by the last update.
    QMenu* menu() const { return m_menu; }
    /// The title the button shows (three no-break spaces after it while the spinner shows).
    QString displayedTitle() const { return m_displayedTitle; }
    bool showsArrow() const { return !m_configuration.showsLoadingIndicator; }
    /// Where the title is drawn: the width before the chevron.
    QRectF titleRect() const;
    QWidget* loadingOverlay() const { return m_overlay; }
    QWidget* loadingIndicator() const { return m_spinner; }
    /// What choosing the item with this id does: calls `onSelect` with its backup, nothing for
    /// an id without one.
    void selectSnapshot(const QString& id);
    /// Opens the menu under the button.
    void showMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FloatingContextMenuItem menuItem(const RuleBackupMenuEntry& entry);

    Configuration m_configuration;
    QString m_displayedTitle;
    QHash<QString, RuleBackupSnapshot> m_snapshotsByID;
    FloatingContextMenuMenuController m_controller;
    QPointer<QMenu> m_menu;
    QWidget* m_overlay;
    QWidget* m_spinner;
};

} // namespace mivo
