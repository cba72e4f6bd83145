#pragma once

#include "ui/sidebar/automations_sidebar_model.h"
#include "ui/sidebar/sidebar_header_footer.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace mivo {

class AutomationLinkButton;
class AutomationsSidebarListView;
class Clock;

/// The help tip under the last row: "Drag to reorder", "Right-click for more actions" and
/// "Got it", 82 points high with 10 below; it fades in and out with the application's curve.
class SidebarHelpTip final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal height = 92;

    explicit SidebarHelpTip(AutomationsSidebarModel& sidebar, QWidget* parent = nullptr);

    /// Shows or hides the tip; animated unless `animated` is false.
    void setShown(bool shown, bool animated);
    bool isShown() const { return m_shown; }
    AutomationLinkButton* gotItButton() const { return m_gotIt; }

private:
    AutomationLinkButton* m_gotIt;
    /// Below full opacity only; none while the tip rests shown.
    void setOpacity(qreal opacity);

    QPointer<QGraphicsOpacityEffect> m_opacity;
    QVariantAnimation m_fade;
    bool m_shown = false;
};

/// The rules sidebar: header, the painted list with its placeholder and help tip, and footer.
/// All its logic is in `AutomationsSidebarModel`, which the workspace feeds.
class AutomationsSidebar final : public QWidget {
    Q_OBJECT
public:
    /// `sidebar` and `clock` must outlive the pane.
    AutomationsSidebar(AutomationsSidebarModel& sidebar, Clock& clock, SidebarLinks links,
                       QWidget* parent = nullptr);

    AutomationsSidebarModel& model() const { return m_sidebar; }
    SidebarHeader& header() const { return *m_header; }
    AutomationsSidebarListView& list() const { return *m_list; }
    SidebarFooter& footer() const { return *m_footer; }
    SidebarHelpTip& helpTip() const { return *m_helpTip; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHelpTip(bool animated);

    AutomationsSidebarModel& m_sidebar;
    SidebarHeader* m_header;
    AutomationsSidebarListView* m_list;
    SidebarFooter* m_footer;
    SidebarHelpTip* m_helpTip;
};

} // namespace mivo
