#pragma once

#include "platform/clock.h"
#include "ui/application_picker/rule_application_catalog.h"
#include "ui/controls/component_editor_analytics_context.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

/// An extra action offered in the picker's footer.
struct RuleApplicationPickerAction {
    QString title;
    std::function<void()> select;
};

/// The applications whose name, identifier or file name holds the query, case and diacritics
/// ignored, in the order given; everything for a blank query.
QList<RuleInstalledApplication> filteredApplications(const QList<RuleInstalledApplication>& applications,
                                                     const QString& query);

/// The working state of the application picker popover: the query and the one it filters by
/// (0.08 s after the last key), the keyboard and pointer highlight, the recents, and when
/// pointer clicks may choose. Views show it and hand it the user's input. Main thread.
class RuleApplicationPickerPopoverModel final : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration commitDelay = std::chrono::milliseconds(80);
    static constexpr Clock::Duration contentDelay = std::chrono::milliseconds(420);

    struct Inputs {
        std::function<std::optional<RuleApplicationReference>()> selection;
        std::function<void(const std::optional<RuleApplicationReference>&)> setSelection;
        std::optional<RuleApplicationPickerAction> supplementaryAction;
        std::optional<RuleApplicationPickerRecents> recents;
        std::function<void()> dismiss;
        std::optional<ComponentEditorAnalyticsContext> analyticsContext;
    };

    RuleApplicationPickerPopoverModel(Clock& clock, Inputs inputs, QObject* parent = nullptr);

    void setApplications(QList<RuleInstalledApplication> applications, bool isLoading);
    const QList<RuleInstalledApplication>& applications() const { return m_applications; }
    bool isLoading() const { return m_isLoading; }
    void setAnalyticsContext(std::optional<ComponentEditorAnalyticsContext> context) {
        m_inputs.analyticsContext = std::move(context);
    }
    const Inputs& inputs() const { return m_inputs; }

    const QString& query() const { return m_query; }
    const QString& committedQuery() const { return m_committedQuery; }
    const std::optional<QString>& highlightedApplicationID() const { return m_highlighted; }
    bool hasKeyboardSelectionIntent() const { return m_hasKeyboardSelectionIntent; }
    bool acceptsPointerSelection() const { return m_acceptsPointerSelection; }
    bool isContentReady() const { return m_isContentReady; }
    const QList<RuleApplicationReference>& recentReferences() const { return m_recentReferences; }

    QList<RuleInstalledApplication> visibleApplications() const;
    QList<RuleInstalledApplication> resolvedRecentApplications() const;
    /// Whether the current selection names `application` (the row's check mark).
    bool isSelected(const RuleInstalledApplication& application) const;

    /// The popover is shown; `mouseButtonsHeld` says whether a button is down at that moment.
    void presented(bool mouseButtonsHeld);
    /// The popover went away.
    void dismissed();
    /// Every mouse button is up again after the popover was shown under a held one.
    void mouseButtonsReleased();

    void setQuery(const QString& query);
    /// Up (-1) or down (+1); false when nothing is listed (the key is not consumed).
    bool moveHighlight(int step);
    /// Return: chooses the highlighted application; false when it chose nothing.
    bool confirmHighlightedApplication();
    /// A hover event over a row; `location` (global) is none when the pointer left.
    void handleRowHover(const RuleInstalledApplication& application, std::optional<QPointF> location);
    void pickWithPointer(const RuleInstalledApplication& application);
    void removeRecentChip(const RuleInstalledApplication& application);
    void runSupplementaryAction();
    /// The list came into view (or its applications changed while shown).
    void listShown();

signals:
    void changed();
    /// Scroll so that the row is centred, or to the top without one (once per showing).
    void initialScrollRequested(const std::optional<QString>& applicationID);
    /// Scroll the least that brings the row into view.
    void keyboardScrollRequested(const QString& applicationID);

private:
    void selectApplication(const RuleInstalledApplication& application);
    void setCommittedQuery(const QString& query);
    void refreshHighlightedApplication();
    void visibleApplicationsMayHaveChanged(const QList<RuleInstalledApplication>& before);
    void reloadRecents();

    Clock& m_clock;
    Inputs m_inputs;
    QList<RuleInstalledApplication> m_applications;
    bool m_isLoading = false;
    QString m_query;
    QString m_committedQuery;
    std::optional<QString> m_highlighted;
    QList<RuleApplicationReference> m_recentReferences;
    bool m_didApplyInitialScroll = false;
    bool m_hasKeyboardSelectionIntent = false;
    bool m_ignoresHoverUntilMouseMoves = false;
    std::optional<QPointF> m_lastHoverLocation;
    bool m_acceptsPointerSelection = false;
    bool m_awaitsRelease = false;
    bool m_isContentReady = false;
    bool m_isListShown = false;
    ClockTimer m_commitTimer;
    ClockTimer m_contentTimer;
};

} // namespace mivo
