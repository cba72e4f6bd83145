#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <algorithm>

namespace mivo {

SimulatedWorkspace::SimulatedWorkspace(Clock& clock, QObject* parent)
    : Workspace(parent)
    , m_clock(clock) {}

std::optional<QString> SimulatedWorkspace::applicationPath(const QString& bundleIdentifier) const {
    const auto found = m_paths.constFind(bundleIdentifier);
    if (found == m_paths.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QString SimulatedWorkspace::callName(ActivationStep step) const {
    switch (step) {
    case ActivationStep::activateSelf:
        return QStringLiteral("NSApp.activate");
    case ActivationStep::yieldActivation:
        return QStringLiteral("NSApp.yieldActivation");
    case ActivationStep::activate:
        return QStringLiteral("NSRunningApplication.activate");
    case ActivationStep::activateWithOptions:
        return QStringLiteral("NSRunningApplication.activate(options:)");
    case ActivationStep::activateAfterOpen:
        return QStringLiteral("NSRunningApplication.activate(workspace)");
    }
    return {};
}

ActivationReply SimulatedWorkspace::requestActivation(ActivationStep step, qint64 processIdentifier) {
    const bool answersNothing =
        step == ActivationStep::activateSelf || step == ActivationStep::yieldActivation;
    const auto set = m_replies.find(step);
    const ActivationReply reply = set != m_replies.end() ? set->second
                                  : answersNothing       ? ActivationReply::returnedNothing
                                                         : ActivationReply::accepted;
    if (reply == ActivationReply::notMade) {
        return reply;
    }
    const qint64 target =
        step == ActivationStep::activateSelf ? QCoreApplication::applicationPid() : processIdentifier;
    m_requests.append({step, target});
    if (step != ActivationStep::yieldActivation && reply != ActivationReply::refused) {
        comeForward(target);
    }
    return reply;
}

void SimulatedWorkspace::comeForward(qint64 processIdentifier) {
    const std::optional<Clock::Duration> delay = m_delays.value(processIdentifier, Clock::Duration::zero());
    if (!delay) {
        return;
    }
    if (*delay <= Clock::Duration::zero()) {
        setFrontmost(processIdentifier);
        return;
    }
    m_timers.push_back(
        m_clock.startTimer(*delay, [this, processIdentifier] { setFrontmost(processIdentifier); }));
}

QString SimulatedWorkspace::itemRequestName(WorkspaceItemRequest request) const {
    switch (request) {
    case WorkspaceItemRequest::openWithApplication:
        return QStringLiteral("NSWorkspace.open(_:withApplicationAt:configuration:)");
    case WorkspaceItemRequest::openWithApplicationLine:
        return QStringLiteral("NSWorkspace.open(withApplicationAt)");
    case WorkspaceItemRequest::openWithDefault:
        return QStringLiteral("NSWorkspace.open");
    case WorkspaceItemRequest::reveal:
    case WorkspaceItemRequest::revealWithOpener:
        return QStringLiteral("NSWorkspace.activateFileViewerSelecting");
    case WorkspaceItemRequest::mechanism:
        return QStringLiteral("NSWorkspace");
    case WorkspaceItemRequest::fileManagerName:
        return QStringLiteral("Finder");
    case WorkspaceItemRequest::fileManagerIdentifier:
        return QStringLiteral("com.apple.finder");
    }
    return {};
}

void SimulatedWorkspace::defaultApplication(
    const QUrl& url, std::function<void(std::optional<DefaultApplication>)> completion) {
    QString key = url.scheme().toLower();
    if (url.isLocalFile()) {
        key = url.path().endsWith(u'/')
                  ? QStringLiteral("inode/directory")
                  : QMimeDatabase().mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension).name();
    }
    const auto found = m_defaults.constFind(key);
    completion(found == m_defaults.constEnd() ? std::nullopt : std::optional(*found));
}

void SimulatedWorkspace::openWithDefault(const QUrl& url, std::function<void(bool accepted)> completion) {
    m_openedWithDefault.append(url);
    completion(m_defaultOpenAccepted);
}

void SimulatedWorkspace::openItems(const QString& path, const QList<QUrl>& items,
                                   WorkspaceOpenCompletion completion) {
    m_openedPaths.append(path);
    m_openedItems.append(items);
    if (!m_openAnswer.answers) {
        return;
    }
    std::optional<OpenedApplication> opened;
    if (m_openAnswer.application) {
        if (m_openAnswer.listed) {
            addApplication(*m_openAnswer.application);
        }
        opened = OpenedApplication{m_openAnswer.application->bundleIdentifier.value_or(QString()),
                                   m_openAnswer.application->processIdentifier};
    }
    completion(opened, m_openAnswer.error);
}

QString SimulatedWorkspace::callName(ApplicationRequest request, qint64 processIdentifier) const {
    const QString prefix = QStringLiteral("NSRunningApplication(pid=%1)").arg(processIdentifier);
    switch (request) {
    case ApplicationRequest::terminate:
        return prefix + QStringLiteral(".terminate()");
    case ApplicationRequest::hide:
        return prefix + QStringLiteral(".hide()");
    case ApplicationRequest::unhide:
        break;
    }
    return prefix + QStringLiteral(".unhide()");
}

bool SimulatedWorkspace::request(ApplicationRequest request, qint64 processIdentifier) {
    m_applicationRequests.append({request, processIdentifier});
    const RequestBehaviour behaviour =
        m_behaviours.value(processIdentifier, {false, Clock::Duration::zero()});
    if (behaviour.refuses || isTerminated(processIdentifier)) {
        return false;
    }
    if (!behaviour.delay) {
        return true;
    }
    if (*behaviour.delay <= Clock::Duration::zero()) {
        takeEffect(request, processIdentifier);
    } else {
        m_timers.push_back(m_clock.startTimer(*behaviour.delay, [this, request, processIdentifier] {
            takeEffect(request, processIdentifier);
        }));
    }
    return true;
}

void SimulatedWorkspace::takeEffect(ApplicationRequest request, qint64 processIdentifier) {
    switch (request) {
    case ApplicationRequest::terminate:
        removeApplication(processIdentifier);
        return;
    case ApplicationRequest::hide:
        setHidden(processIdentifier, true);
        return;
    case ApplicationRequest::unhide:
        setHidden(processIdentifier, false);
        return;
    }
}

bool SimulatedWorkspace::isHidden(qint64 processIdentifier) const {
    return m_hidden.contains(processIdentifier) && !isTerminated(processIdentifier);
}

bool SimulatedWorkspace::isTerminated(qint64 processIdentifier) const {
    return std::none_of(m_applications.begin(), m_applications.end(),
                        [&](const RunningApplication& application) {
                            return application.processIdentifier == processIdentifier;
                        });
}

void SimulatedWorkspace::setHidden(qint64 processIdentifier, bool hidden) {
    if (hidden) {
        m_hidden.insert(processIdentifier);
    } else {
        m_hidden.remove(processIdentifier);
    }
}

void SimulatedWorkspace::addApplication(const RunningApplication& application) {
    for (RunningApplication& existing : m_applications) {
        if (existing.processIdentifier == application.processIdentifier) {
            existing = application;
            emit runningApplicationsChanged();
            return;
        }
    }
    m_applications.append(application);
    emit runningApplicationsChanged();
}

void SimulatedWorkspace::removeApplication(qint64 processIdentifier) {
    const auto removed = m_applications.removeIf([processIdentifier](const RunningApplication& app) {
        return app.processIdentifier == processIdentifier;
    });
    if (removed > 0) {
        emit runningApplicationsChanged();
    }
    if (m_frontmost == processIdentifier) {
        setFrontmost(std::nullopt);
    }
}

void SimulatedWorkspace::setFrontmost(std::optional<qint64> processIdentifier) {
    if (m_frontmost != processIdentifier) {
        m_frontmost = processIdentifier;
        emit frontmostApplicationChanged();
    }
}

void SimulatedWorkspace::setApplicationPath(const QString& bundleIdentifier, const QString& path) {
    m_paths.insert(bundleIdentifier, path);
}

void SimulatedWorkspace::setActivationDelay(qint64 processIdentifier, std::optional<Clock::Duration> delay) {
    m_delays.insert(processIdentifier, delay);
}

QList<InstalledApplication> SimulatedWorkspace::installedApplications() const {
    QMutexLocker lock(&m_installedMutex);
    ++m_installedReads;
    return m_installed;
}

QString SimulatedWorkspace::applicationIconName(const QString& path) const {
    QMutexLocker lock(&m_installedMutex);
    ++m_iconNameReads;
    for (const InstalledApplication& application : m_installed) {
        if (application.path == path) {
            return application.iconName;
        }
    }
    return {};
}

void SimulatedWorkspace::setInstalledApplications(QList<InstalledApplication> applications) {
    QMutexLocker lock(&m_installedMutex);
    m_installed = std::move(applications);
}

int SimulatedWorkspace::installedApplicationReads() const {
    QMutexLocker lock(&m_installedMutex);
    return m_installedReads;
}

int SimulatedWorkspace::iconNameReads() const {
    QMutexLocker lock(&m_installedMutex);
    return m_iconNameReads;
}

} // namespace mivo
