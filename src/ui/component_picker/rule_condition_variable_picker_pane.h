#pragma once

#include "model/presentation/rule_variable_scope.h"
#include "platform/clock.h"
#include "ui/component_picker/rule_condition_variable_sections.h"
#include "ui/component_picker/rule_picker_pane_parts.h"
#include "ui/component_picker/rule_picker_pane_services.h"

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mivo {

class AutomationTextField;
class RuleCollapsibleStickyGroupList;
class RuleNodeEditorPickerHeader;
struct RuleStickyGroupListRow;

/// The three-way tab bar of the variable picker: one segment per available tab on a capsule,
/// the selected one on a card-coloured capsule of its own, which slides to a newly selected
/// tab over 0.24 s, ease-in-out.
class RuleConditionVariableTabBar final : public QWidget {
    Q_OBJECT
public:
    explicit RuleConditionVariableTabBar(std::function<void(RuleConditionVariableTab)> select,
                                         QWidget* parent = nullptr);

    /// Shows `tabs` with `selected` under the capsule; it slides there when `animated`.
    void setTabs(QList<RuleConditionVariableTab> tabs, RuleConditionVariableTab selected,
                 bool animated = false);
    const QList<RuleConditionVariableTab>& tabs() const { return m_tabs; }
    /// The capsule's place in segments from the first (fractional while it slides).
    qreal selectionPosition() const { return m_position; }
    /// The capsule's rectangle as it shows now.
    QRectF selectionRect() const;
    QVariantAnimation& selectionAnimation() { return m_slide; }
    /// A segment's rectangle; empty for a tab that is not shown.
    QRectF segmentRect(RuleConditionVariableTab tab) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF barRect() const;

    std::function<void(RuleConditionVariableTab)> m_select;
    QList<RuleConditionVariableTab> m_tabs;
    RuleConditionVariableTab m_selected = RuleConditionVariableTab::common;
    qreal m_position = 0;
    QVariantAnimation m_slide;
};

/// The column in which a condition chooses the variable it tests: header, search field, the
/// Common / Trigger / Action tabs and the sections of variable cards of the selected tab.
///
/// The drawer creates it with the node's scope, keeps it while hidden and drives it through
/// `setScope`, `setSelectedVariableReference` and `setPaneVisible`; a clicked card goes to
/// `select`. Each showing moves to the current variable's tab, empties a leftover search,
/// expands the variable's section and scrolls its card into view. The last tab is kept in the
/// setting "condition.variablePicker.selectedTab". Typing rebuilds the sections 0.12 s after
/// the last key; usage events go through the environment's `PickerAnalyticsContext`. Time runs
/// on the services' clock. Main thread.
class RuleConditionVariablePickerPane final : public QWidget {
    Q_OBJECT
public:
    using VariableTab = RuleConditionVariableTab;
    using VariableGroup = RuleConditionVariableGroup;

    struct Callbacks {
        std::function<void()> back;
        std::function<void(const RuleAvailableVariable&)> select;
    };

    static inline const QString selectedTabSettingsKey =
        QStringLiteral("condition.variablePicker.selectedTab");
    static constexpr int width = 290;

    RuleConditionVariablePickerPane(RulePickerPaneServices services, RuleVariableScope scope,
                                    Callbacks callbacks, QWidget* parent = nullptr);
    ~RuleConditionVariablePickerPane() override;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setScope(RuleVariableScope scope);
    const RuleVariableScope& scope() const { return m_scope; }
    void setSelectedVariableReference(std::optional<RuleVariableReference> reference);
    const std::optional<RuleVariableReference>& selectedVariableReference() const { return m_reference; }
    void setPaneVisible(bool visible);
    bool isPaneVisible() const { return m_isVisible; }

    VariableTab selectedTab() const { return m_selectedTab; }
    /// What a click on a segment does.
    void selectTab(VariableTab tab);
    QList<VariableTab> availableTabs() const;
    /// The tab of the current variable; none without one, or for an action output while the
    /// Action tab is not offered.
    std::optional<VariableTab> selectionTab() const;

    QString searchText() const;
    /// Sets the field's text as typing would.
    void setSearchText(const QString& text);
    const QList<VariableGroup>& displayedVariableGroups() const { return m_displayedGroups; }
    const QSet<QString>& expandedSectionIDs() const { return m_expandedSectionIDs; }
    qint64 scrollToTopToken() const { return m_scrollToTopToken; }
    qint64 initialScrollToken() const { return m_initialScrollToken; }
    /// How often the displayed sections were computed.
    int sectionBuilds() const { return m_sectionBuilds; }

    RuleNodeEditorPickerHeader* header() const { return m_header; }
    AutomationTextField* searchField() const { return m_searchField; }
    RuleConditionVariableTabBar* tabBar() const { return m_tabBar; }
    RuleCollapsibleStickyGroupList* list() const { return m_list; }
    QLabel* descriptionRow() const { return m_description; }
    /// The picture of the previous tab's list fading out over the new one after a tab change
    /// (none when no change is fading), and its fade.
    QWidget* outgoingListPicture() const { return m_outgoingList; }
    QVariantAnimation& listTransition() { return m_listTransition; }

    void trackRequestHover();
    void trackRequestClick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void appear();
    void normalizeSelectedTab();
    void setSelectedTab(VariableTab tab);
    void refreshDisplayedGroups();
    void prepareSelection();
    void revealSelection(VariableTab tab);
    void applyInitialScroll(VariableTab tab);
    void scheduleSearchRefresh();
    void scheduleSearchAnalytics();
    void rebuildList();
    /// Lays the list area as it shows now over the next list and fades it out.
    void fadeOutListArea();
    void pushToList();
    QList<RuleStickyGroupListRow> sectionRows(int section);
    QWidget* makeEmptyState(QSize size);

    RulePickerPaneServices m_services;
    RuleVariableScope m_scope;
    Callbacks m_callbacks;
    std::optional<RuleVariableReference> m_reference;
    bool m_isVisible = false;

    VariableTab m_selectedTab = VariableTab::common;
    QSet<QString> m_expandedSectionIDs;
    bool m_isReadyForTabAnimation = false;
    qint64 m_scrollToTopToken = 0;
    qint64 m_searchFocusRequestID = 0;
    qint64 m_initialScrollToken = 0;
    bool m_didApplyInitialSelectionPosition = false;
    bool m_isPreparingSelection = false;
    ClockTimer m_searchRefreshTask;
    ClockTimer m_focusTask;
    RulePickerPaneAnalytics m_analytics{*this};
    QList<VariableGroup> m_displayedGroups;
    bool m_didAppear = false;
    int m_sectionBuilds = 0;

    RuleNodeEditorPickerHeader* m_header = nullptr;
    AutomationTextField* m_searchField = nullptr;
    RuleConditionVariableTabBar* m_tabBar = nullptr;
    QLabel* m_description = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    RuleCollapsibleStickyGroupList* m_list = nullptr;
    QPointer<QWidget> m_outgoingList;
    QVariantAnimation m_listTransition;
};

} // namespace mivo
