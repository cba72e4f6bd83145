#include "ui/application_picker/rule_application_picker_popover_model.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/catalog/rule_component_catalog.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace mivo {

namespace {

QStringList idsOf(const QList<RuleInstalledApplication>& applications) {
    QStringList ids;
    for (const RuleInstalledApplication& application : applications) {
        ids.append(application.id());
    }
    return ids;
}

/// Runs `step` on the next turn of the event loop while `context` lives.
void onNextTurn(QObject* context, std::function<void()> step) {
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace

QList<RuleInstalledApplication> filteredApplications(const QList<RuleInstalledApplication>& applications,
                                                     const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return applications;
    }
    const QString folded = RuleComponentCatalog::caseAndDiacriticFolded(trimmed);
    QList<RuleInstalledApplication> visible;
    for (const RuleInstalledApplication& application : applications) {
        const QList<std::optional<QString>> terms{application.name, application.bundleIdentifier,
                                                  QFileInfo(application.path).fileName()};
        for (const std::optional<QString>& term : terms) {
            const std::optional<QString> text = trimmedNonEmptyText(term);
            if (text && RuleComponentCatalog::caseAndDiacriticFolded(*text).contains(folded)) {
                visible.append(application);
                break;
            }
        }
    }
    return visible;
}

RuleApplicationPickerPopoverModel::RuleApplicationPickerPopoverModel(Clock& clock, Inputs inputs,
                                                                     QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_inputs(std::move(inputs)) {}

void RuleApplicationPickerPopoverModel::setApplications(QList<RuleInstalledApplication> applications,
                                                        bool isLoading) {
    const QList<RuleInstalledApplication> before = visibleApplications();
    m_applications = std::move(applications);
    m_isLoading = isLoading;
    visibleApplicationsMayHaveChanged(before);
    emit changed();
}

QList<RuleInstalledApplication> RuleApplicationPickerPopoverModel::visibleApplications() const {
    return filteredApplications(m_applications, m_committedQuery);
}

QList<RuleInstalledApplication> RuleApplicationPickerPopoverModel::resolvedRecentApplications() const {
    QList<RuleInstalledApplication> resolved;
    for (const RuleApplicationReference& reference : m_recentReferences) {
        std::optional<RuleInstalledApplication> found;
        for (const RuleInstalledApplication& application : m_applications) {
            if (application.matches(reference)) {
                found = application;
                break;
            }
        }
        if (!found) {
            found = RuleInstalledApplication::fromReference(reference);
        }
        if (found) {
            resolved.append(*found);
        }
    }
    return resolved;
}

bool RuleApplicationPickerPopoverModel::isSelected(const RuleInstalledApplication& application) const {
    return application.matches(m_inputs.selection ? m_inputs.selection() : std::nullopt);
}

void RuleApplicationPickerPopoverModel::presented(bool mouseButtonsHeld) {
    // Every showing starts as a new popover: no query and no highlight yet.
    m_commitTimer.stop();
    m_query.clear();
    m_committedQuery.clear();
    m_highlighted.reset();
    m_contentTimer = m_clock.startTimer(contentDelay, [this] {
        m_isContentReady = true;
        emit changed();
    });
    m_didApplyInitialScroll = false;
    m_hasKeyboardSelectionIntent = false;
    m_acceptsPointerSelection = false;
    m_ignoresHoverUntilMouseMoves = true;
    m_lastHoverLocation.reset();
    reloadRecents();
    refreshHighlightedApplication();
    // A click whose button is still down when the popover opens must not choose on release.
    m_awaitsRelease = mouseButtonsHeld;
    if (!mouseButtonsHeld) {
        mouseButtonsReleased();
    }
    emit changed();
}

void RuleApplicationPickerPopoverModel::mouseButtonsReleased() {
    m_awaitsRelease = false;
    QPointer<RuleApplicationPickerPopoverModel> self(this);
    onNextTurn(this, [self] {
        if (self && !self->m_awaitsRelease) {
            self->m_acceptsPointerSelection = true;
        }
    });
}

void RuleApplicationPickerPopoverModel::dismissed() {
    m_isContentReady = false;
    m_isListShown = false;
    m_acceptsPointerSelection = false;
    emit changed();
}

void RuleApplicationPickerPopoverModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    m_commitTimer = m_clock.startTimer(commitDelay, [this] { setCommittedQuery(m_query); });
    emit changed();
}

void RuleApplicationPickerPopoverModel::setCommittedQuery(const QString& query) {
    if (query == m_committedQuery) {
        return;
    }
    const QList<RuleInstalledApplication> before = visibleApplications();
    m_committedQuery = query;
    const QList<RuleInstalledApplication> visible = visibleApplications();
    if (m_inputs.analyticsContext) {
        m_inputs.analyticsContext->track(AnalyticsEvent::componentEditorFilterParameterControl,
                                         {{QStringLiteral("has_query"), !query.trimmed().isEmpty()},
                                          {QStringLiteral("result_count"), qint64(visible.size())}});
    }
    visibleApplicationsMayHaveChanged(before);
    emit changed();
}

void RuleApplicationPickerPopoverModel::visibleApplicationsMayHaveChanged(
    const QList<RuleInstalledApplication>& before) {
    if (idsOf(before) == idsOf(visibleApplications())) {
        return;
    }
    refreshHighlightedApplication();
    if (m_isListShown) {
        listShown();
    }
}

void RuleApplicationPickerPopoverModel::refreshHighlightedApplication() {
    const QList<RuleInstalledApplication> visible = visibleApplications();
    if (visible.isEmpty()) {
        m_highlighted.reset();
        return;
    }
    if (m_highlighted && idsOf(visible).contains(*m_highlighted)) {
        return;
    }
    for (const RuleInstalledApplication& application : visible) {
        if (isSelected(application)) {
            m_highlighted = application.id();
            return;
        }
    }
    m_highlighted = visible.first().id();
}

bool RuleApplicationPickerPopoverModel::moveHighlight(int step) {
    const QList<RuleInstalledApplication> visible = visibleApplications();
    if (visible.isEmpty()) {
        return false;
    }
    m_hasKeyboardSelectionIntent = true;
    const QStringList ids = idsOf(visible);
    const qsizetype current = m_highlighted ? std::max<qsizetype>(0, ids.indexOf(*m_highlighted)) : 0;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, ids.size() - 1);
    m_highlighted = ids[next];
    m_ignoresHoverUntilMouseMoves = true;
    emit keyboardScrollRequested(ids[next]);
    emit changed();
    return true;
}

bool RuleApplicationPickerPopoverModel::confirmHighlightedApplication() {
    m_commitTimer.stop();
    setCommittedQuery(m_query);
    if (m_query.trimmed().isEmpty() && !m_hasKeyboardSelectionIntent) {
        return false;
    }
    const QList<RuleInstalledApplication> visible = visibleApplications();
    if (visible.isEmpty()) {
        return false;
    }
    const RuleInstalledApplication* target = nullptr;
    for (const RuleInstalledApplication& application : visible) {
        if (m_highlighted && application.id() == *m_highlighted) {
            target = &application;
            break;
        }
    }
    for (const RuleInstalledApplication& application : visible) {
        if (!target && isSelected(application)) {
            target = &application;
        }
    }
    selectApplication(target ? *target : visible.first());
    return true;
}

void RuleApplicationPickerPopoverModel::handleRowHover(const RuleInstalledApplication& application,
                                                       std::optional<QPointF> location) {
    if (!location) {
        return; // the pointer left a row: the highlight stays
    }
    if (m_ignoresHoverUntilMouseMoves) {
        if (m_lastHoverLocation && std::abs(location->x() - m_lastHoverLocation->x()) <= 0.5 &&
            std::abs(location->y() - m_lastHoverLocation->y()) <= 0.5) {
            return;
        }
        m_ignoresHoverUntilMouseMoves = false;
    }
    m_lastHoverLocation = location;
    if (m_highlighted != application.id()) {
        m_highlighted = application.id();
        emit changed();
    }
}

void RuleApplicationPickerPopoverModel::selectApplication(const RuleInstalledApplication& application) {
    const RuleApplicationReference reference = application.reference();
    if (m_inputs.setSelection) {
        m_inputs.setSelection(reference);
    }
    if (m_inputs.recents) {
        m_inputs.recents->remember(reference);
    }
    reloadRecents();
    if (const auto dismiss = m_inputs.dismiss) {
        dismiss();
    }
}

void RuleApplicationPickerPopoverModel::pickWithPointer(const RuleInstalledApplication& application) {
    if (m_acceptsPointerSelection) {
        selectApplication(application);
    }
}

void RuleApplicationPickerPopoverModel::removeRecentChip(const RuleInstalledApplication& application) {
    if (!m_acceptsPointerSelection) {
        return;
    }
    if (m_inputs.recents) {
        m_inputs.recents->remove(application.reference());
    }
    reloadRecents();
    emit changed();
}

void RuleApplicationPickerPopoverModel::runSupplementaryAction() {
    if (!m_acceptsPointerSelection || !m_inputs.supplementaryAction) {
        return;
    }
    const RuleApplicationPickerAction action = *m_inputs.supplementaryAction;
    if (action.select) {
        action.select();
    }
    if (const auto dismiss = m_inputs.dismiss) {
        dismiss();
    }
}

void RuleApplicationPickerPopoverModel::listShown() {
    m_isListShown = true;
    if (m_didApplyInitialScroll) {
        return;
    }
    std::optional<QString> target;
    for (const RuleInstalledApplication& application : visibleApplications()) {
        if (isSelected(application)) {
            target = application.id();
            break;
        }
    }
    m_didApplyInitialScroll = true;
    QPointer<RuleApplicationPickerPopoverModel> self(this);
    onNextTurn(this, [self, target] {
        if (self) {
            emit self->initialScrollRequested(target);
        }
    });
}

void RuleApplicationPickerPopoverModel::reloadRecents() {
    m_recentReferences = m_inputs.recents && m_inputs.recents->load ? m_inputs.recents->load()
                                                                    : QList<RuleApplicationReference>{};
}

} // namespace mivo
