// The operations on one window that the dispatch hands over to: activation, moving to another
// screen, minimising, full screen and closing, each confirmed by watching the window system.

#include "actions/windows/rule_window_action_support.h"
#include "actions/windows/window_switcher_presenter.h"
#include "platform/clock.h"
#include "platform/screens.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace mivo {

namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

constexpr auto kFrontmostInterval = 20ms;
constexpr int kFrontmostChecks = 25;
constexpr auto kFrameInterval = 20ms;
constexpr int kFrameChecks = 150;
constexpr double kFrameTolerance = 2.0;
constexpr auto kMinimizeInterval = 50ms;
constexpr int kMinimizeChecks = 30;
constexpr auto kFullScreenInterval = 20ms;
constexpr int kFullScreenChecks = 25;
constexpr auto kCloseInterval = 20ms;
constexpr int kCloseChecks = 25;

bool withinFrame(const ApplicationWindowFrame& a, const ApplicationWindowFrame& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

ApplicationWindowFrame frameOf(const QRectF& rectangle) {
    return {rectangle.x(), rectangle.y(), rectangle.width(), rectangle.height()};
}

QString frameText(const ApplicationWindowFrame& frame) {
    return QStringLiteral("(x: %1, y: %2, width: %3, height: %4)")
        .arg(frame.x)
        .arg(frame.y)
        .arg(frame.width)
        .arg(frame.height);
}

V ownCall(const QString& name) {
    return V::object({{QStringLiteral("api"), V::string(name)},
                      {QStringLiteral("return"), V::string(QStringLiteral("void"))}});
}

void append(V::Array& log, const V::Array& more) { log.insert(log.end(), more.begin(), more.end()); }

} // namespace

RuleLoggerLoggedValue RuleWindowActionSupport::requestRecord(WindowRequest request,
                                                             const DesktopWindow& element,
                                                             const QString& nameKey, const QString& name,
                                                             QPoint position) const {
    const int code = m_windows.request(request, element.id, position);
    const QString api = m_windows.callName(request);
    V record = V::object({{QStringLiteral("api"), V::string(api)},
                          {nameKey, V::string(name)},
                          {QStringLiteral("code"), V::integer(code)},
                          {QStringLiteral("description"), V::string(m_windows.replyDescription(code))}});
    if (code != 0) {
        throw RuleWindowActionError::operationFailedWithDetails({{QStringLiteral("api"), V::string(api)},
                                                                 {nameKey, V::string(name)},
                                                                 {QStringLiteral("apiReturned"), record}});
    }
    return record;
}

QCoro::Task<RuleActionExecutionResult> RuleWindowActionSupport::activate(RunningApplication application,
                                                                         ApplicationWindowSnapshot window,
                                                                         DesktopWindow element,
                                                                         CancellationToken token) const {
    V::Array log;
    if (window.isMinimized) {
        log.push_back(requestRecord(WindowRequest::restore, element, QStringLiteral("attribute"),
                                    QStringLiteral("AXMinimized")));
    }
    QCoro::Task<RuleApplicationActivationResult> activating =
        m_applications.activateApplication(application, token);
    const RuleApplicationActivationResult activation = co_await activating;
    if (!activation.succeeded) {
        V::Array returned = log;
        append(returned, activation.apiReturned);
        throw RuleWindowActionError::operationFailedWithDetails({
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"), V::array(std::move(returned))},
            {QStringLiteral("apiLog"), V::string(activation.apiLog)},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("applicationActive"), V::boolean(activation.isActive)},
                        {QStringLiteral("windowFrontmost"), V::boolean(false)}})},
        });
    }
    append(log, activation.apiReturned);
    log.push_back(
        requestRecord(WindowRequest::raise, element, QStringLiteral("action"), QStringLiteral("AXRaise")));
    QCoro::Task<RuleActionExecutionResult> verifying =
        verifyFrontmostWindow(application, window, element, V::array(std::move(log)), token);
    co_return co_await verifying;
}

QCoro::Task<RuleActionExecutionResult> RuleWindowActionSupport::verifyFrontmostWindow(
    RunningApplication application, ApplicationWindowSnapshot window, DesktopWindow element,
    RuleLoggerLoggedValue apiReturned, CancellationToken token) const {
    bool applicationActive = false;
    bool windowFrontmost = false;
    const qint64 processIdentifier = application.processIdentifier;
    const auto check = [&] {
        // The application's focused window: the active window when it is one of the application's.
        std::optional<quint64> focused;
        if (const std::optional<quint64> active = m_windows.activeWindow()) {
            for (const DesktopWindow& candidate : m_windows.windows()) {
                if (candidate.id == *active && candidate.processIdentifier == processIdentifier) {
                    focused = candidate.id;
                }
            }
        }
        const std::optional<FrontmostWindowEvidence> evidence = frontmostWindowEvidence(processIdentifier);
        applicationActive = m_workspace.frontmostProcessIdentifier() == processIdentifier;
        const bool focusedMatch = focused == element.id;
        const bool evidenceMatch =
            evidence && (evidence->identifier == window.windowIdentifier ||
                         (evidence->bounds && withinFrame(frameOf(*evidence->bounds), window.frame, 1.0)));
        windowFrontmost = focusedMatch || evidenceMatch;
        return applicationActive && windowFrontmost;
    };
    QCoro::Task<bool> waiting = poll(kFrontmostInterval, kFrontmostChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(QStringLiteral("frontmost window"), apiReturned);
    }
    throw RuleWindowActionError::operationFailedWithDetails({
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), apiReturned},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("applicationActive"), V::boolean(applicationActive)},
                    {QStringLiteral("windowFrontmost"), V::boolean(windowFrontmost)}})},
    });
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::activateOwnWindow(ApplicationWindowSnapshot window, CancellationToken token) const {
    const std::optional<WindowSwitcherPanelWindow> panel =
        m_switcher != nullptr ? m_switcher->panelWindow() : std::nullopt;
    const bool haveScreens = m_screens.screens() && !m_screens.screens()->isEmpty();
    std::optional<OwnWindow> target;
    int candidates = 0;
    for (const OwnWindow& own : m_windows.ownWindows()) {
        if (panel && panel->id == own.id) {
            continue;
        }
        if (QString::number(own.id) == window.windowIdentifier ||
            (haveScreens && withinFrame(frameOf(QRectF(own.frame)), window.frame, 1.0))) {
            target = own;
            ++candidates;
        }
    }
    if (candidates != 1) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("window_not_found"),
                                                       windowActionNotCalled());
    }
    token.throwIfCancelled();
    V::Array log;
    const auto call = [&](OwnWindowRequest request) {
        m_windows.requestOwnWindow(request, target->id);
        log.push_back(ownCall(m_windows.ownWindowCallName(request)));
    };
    if (target->minimized) {
        call(OwnWindowRequest::showNormal);
    }
    call(OwnWindowRequest::activate);
    call(OwnWindowRequest::raise);
    token.throwIfCancelled();
    const qint64 self = QCoreApplication::applicationPid();
    const auto current = [&]() -> std::optional<OwnWindow> {
        for (const OwnWindow& own : m_windows.ownWindows()) {
            if (own.id == target->id) {
                return own;
            }
        }
        return std::nullopt;
    };
    const auto check = [&] {
        const std::optional<OwnWindow> now = current();
        return m_workspace.isActive(self) && now && now->active && now->visible;
    };
    QCoro::Task<bool> waiting = poll(kFrontmostInterval, kFrontmostChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(QStringLiteral("frontmost Mivo window"), V::array(std::move(log)));
    }
    const std::optional<OwnWindow> now = current();
    throw RuleWindowActionError::operationFailedWithDetails({
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::array(std::move(log))},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("applicationActive"), V::boolean(m_workspace.isActive(self))},
                    {QStringLiteral("windowFrontmost"), V::boolean(now && now->active)},
                    {QStringLiteral("windowVisible"), V::boolean(now && now->visible)}})},
    });
}

QCoro::Task<RuleActionExecutionResult> RuleWindowActionSupport::moveToScreen(ApplicationWindowSnapshot window,
                                                                             DesktopWindow element,
                                                                             std::optional<QString> screenID,
                                                                             CancellationToken token) const {
    if (element.readable && element.fullScreen) {
        throw RuleWindowActionError::fullScreenWindowUnsupported();
    }
    std::optional<ScreenInfo> screen;
    if (screenID) {
        for (const ScreenInfo& candidate : m_screens.screens().value_or(QList<ScreenInfo>{})) {
            if (candidate.id == *screenID) {
                screen = candidate;
                break;
            }
        }
    }
    if (!screen) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("screen_not_found"),
                                                       windowActionNotCalled());
    }
    // The visible part of the screen: the work area (the desktop without panels and docks)
    // where it covers the screen.
    QRect visible = screen->geometry;
    if (const std::optional<QRect> workArea = m_windows.workArea()) {
        const QRect inside = workArea->intersected(screen->geometry);
        if (!inside.isEmpty()) {
            visible = inside;
        }
    }
    const std::optional<QRectF> frame = windowServerFrame(QRectF(visible));
    if (!frame) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("screen_not_found"),
                                                       windowActionNotCalled());
    }
    const QPoint corner(qRound(frame->x()), qRound(frame->y()));
    const V record = requestRecord(WindowRequest::move, element, QStringLiteral("attribute"),
                                   QStringLiteral("AXPosition"), corner);
    QCoro::Task<RuleActionExecutionResult> verifying =
        verifyWindowFrame(window.processIdentifier, window.windowIdentifier,
                          {frame->x(), frame->y(), window.frame.width, window.frame.height},
                          QStringLiteral("screen position"), record, token);
    co_return co_await verifying;
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::verifyWindowFrame(qint64 processIdentifier, QString identifier,
                                           ApplicationWindowFrame expected, QString verification,
                                           RuleLoggerLoggedValue apiReturned, CancellationToken token) const {
    std::optional<ApplicationWindowFrame> observed;
    const auto check = [&] {
        std::optional<DesktopWindow> found = windowElementMatchingIdentifier(processIdentifier, identifier);
        if (!found) {
            found = windowMatchingFrame(processIdentifier, expected);
        }
        observed = found ? std::optional(frameOf(QRectF(found->frame))) : std::nullopt;
        return observed && withinFrame(*observed, expected, kFrameTolerance);
    };
    QCoro::Task<bool> waiting = poll(kFrameInterval, kFrameChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(verification, apiReturned);
    }
    const QString line = QStringLiteral("[WindowAction] verification failed expected=") +
                         frameText(expected) +
                         (observed ? QStringLiteral(" actual=") + frameText(*observed)
                                   : QStringLiteral(" actual=unavailable"));
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
    throw RuleWindowActionError::operationFailedWithDetails({
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), apiReturned},
        {QStringLiteral("verification"), V::object({{QStringLiteral("state"), V::string(verification)},
                                                    {QStringLiteral("confirmed"), V::boolean(false)}})},
    });
}

// The three state changes below watch the window the request was sent to, by its own
// identifier: a window found by its frame carries another identifier than the target's.

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::toggleMinimize(DesktopWindow element, CancellationToken token) const {
    if (!element.readable) {
        throw RuleWindowActionError::operationFailedWithDetails(
            {{QStringLiteral("apiCalled"), V::boolean(false)},
             {QStringLiteral("apiReturned"), V::string(QStringLiteral("state_unavailable"))}});
    }
    const bool before = element.minimized;
    const V record = requestRecord(before ? WindowRequest::restore : WindowRequest::minimize, element,
                                   QStringLiteral("attribute"), QStringLiteral("AXMinimized"));
    const QString identifier = identifierOf(element);
    const auto check = [&] {
        const std::optional<DesktopWindow> found =
            windowElementMatchingIdentifier(element.processIdentifier, identifier);
        return found && found->minimized != before;
    };
    QCoro::Task<bool> waiting = poll(kMinimizeInterval, kMinimizeChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(QStringLiteral("minimized state"), record);
    }
    throw windowVerificationTimedOutError(QStringLiteral("minimized state"), record);
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::toggleFullScreen(DesktopWindow element, CancellationToken token) const {
    if (!element.readable) {
        throw RuleWindowActionError::fullScreenStateUnavailable();
    }
    const bool before = element.fullScreen;
    const V record = requestRecord(before ? WindowRequest::exitFullScreen : WindowRequest::enterFullScreen,
                                   element, QStringLiteral("attribute"), QStringLiteral("AXFullScreen"));
    const QString identifier = identifierOf(element);
    const auto check = [&] {
        const std::optional<DesktopWindow> found =
            windowElementMatchingIdentifier(element.processIdentifier, identifier);
        return found && found->fullScreen != before;
    };
    QCoro::Task<bool> waiting = poll(kFullScreenInterval, kFullScreenChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(QStringLiteral("full screen"), record);
    }
    throw windowVerificationTimedOutError(QStringLiteral("full screen"), record);
}

QCoro::Task<RuleActionExecutionResult> RuleWindowActionSupport::close(DesktopWindow element,
                                                                      CancellationToken token) const {
    const QString readAPI = m_windows.stateReadCallName();
    const V read = V::object({{QStringLiteral("api"), V::string(readAPI)},
                              {QStringLiteral("attribute"), V::string(QStringLiteral("AXCloseButton"))},
                              {QStringLiteral("code"), V::integer(0)},
                              {QStringLiteral("description"), V::string(m_windows.replyDescription(0))}});
    if (!element.readable || !element.closable) {
        throw RuleWindowActionError::operationFailedWithDetails(
            {{QStringLiteral("api"), V::string(readAPI)},
             {QStringLiteral("attribute"), V::string(QStringLiteral("AXCloseButton"))},
             {QStringLiteral("apiReturned"), read}});
    }
    const V press =
        requestRecord(WindowRequest::close, element, QStringLiteral("action"), QStringLiteral("AXPress"));
    const V records = V::array({read, press});
    const QString identifier = identifierOf(element);
    const auto check = [&] {
        return !windowElementMatchingIdentifier(element.processIdentifier, identifier);
    };
    QCoro::Task<bool> waiting = poll(kCloseInterval, kCloseChecks, check, token);
    if (co_await waiting) {
        co_return confirmedResult(QStringLiteral("closed window"), records);
    }
    throw windowVerificationTimedOutError(QStringLiteral("closed window"), records);
}

} // namespace mivo
