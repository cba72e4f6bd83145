#pragma once

#include "model/definitions/rule_component_definition.h"
#include "platform/clock.h"
#include "ui/component_picker/rule_component_picker_groups.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/component_picker/rule_picker_pane_parts.h"
#include "ui/component_picker/rule_picker_pane_services.h"

#include <QPointF>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class AutomationTextField;
class RuleCollapsibleStickyGroupList;
class RuleNodeEditorPickerHeader;
struct RuleStickyGroupListRow;

/// The node editor drawer's component picker for one node kind: header, search field and the
/// catalogue's components of the kind in collapsible category groups with per-application
/// subgroups. A click on a card hands its definition to `select`.
///
/// The drawer drives it through four inputs: the target, the slot's current component
/// (`setSelectedBlockKey`), whether it shows the pane (`setPaneVisible`) and a request number
/// raised at every presentation (`setPresentationRequestID`). For each request the pane brings
/// the current component into view and then calls `present` with the number. Typing refreshes
/// the groups 0.12 s after the last key; usage events go through the `PickerAnalyticsContext`
/// of the pane's environment, none without one. Time runs on the services' clock. Main thread.
class RuleNodeBlockPickerPane final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> back;
        /// Called with the request number once the pane has applied its position.
        std::function<void(qint64)> present;
        std::function<void(const RuleComponentDefinition&)> select;
    };

    RuleNodeBlockPickerPane(RulePickerPaneServices services, RuleNodeBlockPickerTarget target,
                            Callbacks callbacks, QWidget* parent = nullptr);
    ~RuleNodeBlockPickerPane() override;

    void setTarget(RuleNodeBlockPickerTarget target);
    const RuleNodeBlockPickerTarget& target() const { return m_target; }
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setSelectedBlockKey(std::optional<RuleComponentKey> key);
    const std::optional<RuleComponentKey>& selectedBlockKey() const { return m_selectedBlockKey; }
    /// Whether the drawer shows the pane now; a change moves the focus and cancels pending work.
    void setPaneVisible(bool visible);
    bool isPaneVisible() const { return m_isVisible; }
    /// A change presents the pane (the first value does not).
    void setPresentationRequestID(qint64 id);
    qint64 presentationRequestID() const { return m_presentationRequestID; }

    /// The groups of the catalogue's components of `kind` for a query (none for conditions):
    /// one per run of equal category texts in search order.
    static QList<RuleComponentPickerGroup> makeDefinitionGroups(const RuleComponentCatalog& catalog,
                                                                RuleNodeKind kind, const QString& query);

    // Texts by node kind.
    static QString requestTitle(RuleNodeKind kind);
    static QString requestTooltip(RuleNodeKind kind);
    static QString searchPlaceholder(RuleNodeKind kind);
    static QString emptyStateMessage(RuleNodeKind kind);

    QString searchText() const;
    /// Sets the field's text as typing would.
    void setSearchText(const QString& text);
    const QList<RuleComponentPickerGroup>& definitionGroups() const { return m_definitionGroups; }
    const QSet<QString>& expandedGroupIDs() const { return m_expandedGroupIDs; }
    const QSet<QString>& expandedSubgroupIDs() const { return m_expandedSubgroupIDs; }
    qint64 scrollsToTopToken() const { return m_scrollsToTopToken; }
    qint64 initialScrollToken() const { return m_initialScrollToken; }
    /// How many catalogue searches the pane ran.
    int catalogSearchCount() const { return m_catalogSearches; }
    /// The anchor the current component is scrolled to: the bottom for the last component of
    /// the last group, else (0.5, 0.16).
    QPointF selectionScrollAnchor() const;

    RuleNodeEditorPickerHeader* header() const { return m_header; }
    AutomationTextField* searchField() const { return m_searchField; }
    RuleCollapsibleStickyGroupList* list() const { return m_list; }

    void toggleSubgroup(const QString& subgroupID);
    void trackRequestHover();
    void trackRequestClick();
    void openSupportMail();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<RuleComponentPickerGroup> groupsFor(const QString& query);
    void ensureGroups();
    void showGroups();
    void handleSearchTextChange();
    void scheduleSearchRefresh();
    void applySearchResults(const QString& query);
    void scheduleSearchAnalytics();
    void handlePresentationRequest();
    void finishPreparingSelection();
    void expandSelectionContainers();
    std::optional<int> groupContainingSelection() const;
    void applyInitialScroll();
    void finishPresentation();
    void handleVisibilityChange(bool visible);
    QList<RuleStickyGroupListRow> groupRows(int group);
    /// A component's card as a row, without its margins.
    RuleStickyGroupListRow cardRow(const RuleComponentDefinition& definition);
    /// The cards the list builds ahead while it is idle.
    QList<RuleStickyGroupListRow> preparedCardRows();
    QWidget* makeGroupHeader(int group, bool expanded, std::function<void()> toggle);
    QWidget* makeEmptyState(QSize size);
    void applyTexts();

    RulePickerPaneServices m_services;
    RuleNodeBlockPickerTarget m_target;
    Callbacks m_callbacks;
    std::optional<RuleComponentKey> m_selectedBlockKey;
    bool m_isVisible = false;
    qint64 m_presentationRequestID = 0;

    QSet<QString> m_expandedGroupIDs;
    QSet<QString> m_expandedSubgroupIDs;
    qint64 m_scrollsToTopToken = 0;
    qint64 m_initialScrollToken = 0;
    bool m_didApplyInitialSelectionPosition = false;
    qint64 m_searchFocusRequestID = 0;
    bool m_isPreparingSelection = false;
    ClockTimer m_searchRefreshTask;
    ClockTimer m_focusTask;
    RulePickerPaneAnalytics m_analytics{*this};
    QList<RuleComponentPickerGroup> m_definitionGroups;
    bool m_hasGroups = false;
    int m_catalogSearches = 0;
    bool m_settingText = false;

    RuleNodeEditorPickerHeader* m_header = nullptr;
    AutomationTextField* m_searchField = nullptr;
    RuleCollapsibleStickyGroupList* m_list = nullptr;
};

} // namespace mivo
