#include "actions/windows/window_switcher_action_handler.h"

#include "model/catalog/trigger_keys.h"

#include <QDir>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = WindowSwitcherActionError;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::inputUnavailable:
        return QStringLiteral("window_switcher_input_unavailable");
    case Error::Case::noAvailableWindows:
        return QStringLiteral("window_switcher_no_available_windows");
    case Error::Case::invalidLayout:
        return QStringLiteral("window_switcher_invalid_layout");
    case Error::Case::invalidExcludedApps:
        break;
    }
    return QStringLiteral("window_switcher_invalid_excluded_apps");
}

RuleLoggerDetails detailsOf(Error::Case kind, const QString& mode) {
    RuleLoggerDetails details{{QStringLiteral("operation"), V::string(QStringLiteral("window_switcher"))},
                              {QStringLiteral("apiCalled"), V::boolean(false)},
                              {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))}};
    const auto status = [](const char* text) {
        return V::object({{QStringLiteral("status"), V::string(QString::fromLatin1(text))}});
    };
    switch (kind) {
    case Error::Case::inputUnavailable:
        details[QStringLiteral("request")] =
            V::object({{QStringLiteral("interactionMode"), V::string(mode)}});
        details[QStringLiteral("verification")] = status("keyboard_event_tap_unavailable");
        break;
    case Error::Case::noAvailableWindows:
        details[QStringLiteral("verification")] = status("no_available_windows");
        break;
    case Error::Case::invalidLayout:
    case Error::Case::invalidExcludedApps:
        details[QStringLiteral("request")] =
            V::object({{QStringLiteral("invalidParameter"),
                        V::string(kind == Error::Case::invalidLayout ? QStringLiteral("layout")
                                                                     : QStringLiteral("excludedApps"))}});
        details[QStringLiteral("verification")] = status("invalid_configuration");
        break;
    }
    return details;
}

qint64 milliseconds(Clock::Duration from, Clock::Duration to) {
    const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return elapsed < 1 ? 0 : elapsed;
}

V timingDetails(std::optional<qint64> preparation, std::optional<qint64> interaction, qint64 activation) {
    V::Object timing{{QStringLiteral("activationDurationMs"), V::integer(activation)}};
    if (preparation) {
        timing.emplace(QStringLiteral("panelPreparationDurationMs"), V::integer(*preparation));
    }
    if (interaction) {
        timing.emplace(QStringLiteral("interactionDurationMs"), V::integer(*interaction));
    }
    return V::object(std::move(timing));
}

bool excludes(const RuleApplicationReference& reference, const WindowSwitcherItem& item) {
    const QString bundle = reference.bundleIdentifier.value_or(QString()).trimmed();
    if (!bundle.isEmpty() && bundle.compare(item.bundleIdentifier, Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QString path = reference.path.value_or(QString()).trimmed();
    const QString itemPath = item.applicationPath.value_or(QString()).trimmed();
    return !path.isEmpty() && !itemPath.isEmpty() && QDir::cleanPath(path) == QDir::cleanPath(itemPath);
}

} // namespace

WindowSwitcherActionError::WindowSwitcherActionError(Case kind, const QString& mode)
    : RuleCodedError(codeOf(kind), codeOf(kind), ruleLoggerDetailsToJson(detailsOf(kind, mode)))
    , m_kind(kind) {}

WindowSwitcherActionHandler::WindowSwitcherActionHandler(
    WindowSwitcherWindowList& list, SystemWindowFocusOrder& focusOrder, WindowSwitcherPresenter& presenter,
    std::shared_ptr<const RuleWindowActionSupport> windows, Workspace& workspace, Clock& clock)
    : m_list(list)
    , m_focusOrder(focusOrder)
    , m_presenter(presenter)
    , m_windows(std::move(windows))
    , m_workspace(workspace)
    , m_clock(clock)
    , m_applications(workspace, clock) {}

WindowSwitcherInteractionMode WindowSwitcherActionHandler::interactionMode(const RuleTriggerEvent& event) {
    if (event.componentKey.rawValue() != TriggerKeys::inputHotKeyPressed) {
        return {};
    }
    const std::optional<QString> text = event.subscriptionKey.hotkeyParameter(QStringLiteral("key"));
    const std::optional<RuleHotkey> hotkey = text ? RuleHotkey::fromText(*text, false) : std::nullopt;
    if (!hotkey || hotkey->keyCode > 65535) {
        return {};
    }
    const quint8 shift = RuleHotkey::Modifiers{RuleHotkey::Modifiers::shift}.rawValue();
    const RuleHotkey::Modifiers hold =
        RuleHotkey::Modifiers::fromRawValue(hotkey->modifiers.rawValue() & ~shift);
    if (hold.isEmpty()) {
        return {};
    }
    return {WindowSwitcherInteractionMode::Kind::hold, quint16(hotkey->keyCode), hotkey->keyDisplay, hold,
            hotkey->modifiers.contains(RuleHotkey::Modifiers{RuleHotkey::Modifiers::shift})};
}

QCoro::Task<RuleActionExecutionResult> WindowSwitcherActionHandler::execute(RuleActionContext context) const {
    const Clock::Duration requestedAt = m_clock.continuousNow();
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();

    // Parameters: the layout first.
    WindowSwitcherPresentationLayout layout = WindowSwitcherPresentationLayout::vertical;
    QString layoutText = QStringLiteral("vertical");
    if (const RuleComponentValue* value = context.configuration.value(QStringLiteral("layout"))) {
        const QString* text = value->asString();
        if (text == nullptr || (*text != u"vertical" && *text != u"horizontal")) {
            throw Error(Error::Case::invalidLayout);
        }
        layoutText = *text;
        layout = *text == u"horizontal" ? WindowSwitcherPresentationLayout::horizontal
                                        : WindowSwitcherPresentationLayout::vertical;
    }
    QList<RuleApplicationReference> excluded;
    if (const RuleComponentValue* value = context.configuration.value(QStringLiteral("excludedApps"))) {
        const RuleComponentValue::Array* array = value->asArray();
        if (array == nullptr) {
            throw Error(Error::Case::invalidExcludedApps);
        }
        for (const RuleComponentValue& element : *array) {
            const RuleApplicationReference* reference = element.asApplication();
            if (reference == nullptr || !reference->isSpecified()) {
                throw Error(Error::Case::invalidExcludedApps);
            }
            excluded.append(*reference);
        }
    }
    const WindowSwitcherInteractionMode mode = interactionMode(context.event);

    const QList<WindowSwitcherItem> all = m_list.windowSwitcherItems();
    QList<WindowSwitcherItem> items;
    for (const WindowSwitcherItem& item : all) {
        if (std::none_of(excluded.begin(), excluded.end(), [&](const RuleApplicationReference& reference) {
                return excludes(reference, item);
            })) {
            items.append(item);
        }
    }
    const bool skipsFirst = all.isEmpty() || (!items.isEmpty() && items.first() == all.first());
    if (items.isEmpty()) {
        throw Error(Error::Case::noAvailableWindows);
    }

    // From the panel's showing until the pick is active, the focus moves the panel causes among
    // this program's windows are not the user's.
    const SystemWindowFocusOrder::SwitcherShowing showing(m_focusOrder);
    auto choosing = m_presenter.choose(items, mode, layout, skipsFirst, requestedAt, cancellation);
    const WindowSwitcherPresentationResult answer = co_await std::move(choosing);
    const Clock::Duration chosenAt = m_clock.continuousNow();
    cancellation.throwIfCancelled();
    const WindowSwitcherPresentationContext& shown = answer.context;
    switch (answer.kind) {
    case WindowSwitcherPresentationResult::Kind::inputUnavailable:
        throw Error(Error::Case::inputUnavailable, mode.text());
    case WindowSwitcherPresentationResult::Kind::cancelled:
        co_return RuleActionExecutionResult{
            {},
            {{QStringLiteral("operation"), V::string(QStringLiteral("window_switcher"))},
             {QStringLiteral("apiCalled"), V::boolean(false)},
             {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
             {QStringLiteral("request"),
              V::object({{QStringLiteral("interactionMode"), V::string(shown.interactionMode)},
                         {QStringLiteral("searchUsed"), V::boolean(shown.usedSearch)}})},
             {QStringLiteral("verification"),
              V::object({{QStringLiteral("status"), V::string(QStringLiteral("cancelled"))}})},
             {QStringLiteral("timing"), timingDetails(shown.panelPreparationDurationMilliseconds,
                                                      shown.interactionDurationMilliseconds, 0)}},
            RuleActionOutcome::cancelled({QStringLiteral("window_switcher_cancelled"), {}})};
    case WindowSwitcherPresentationResult::Kind::selected:
        break;
    }
    const WindowSwitcherItem item = *answer.item;
    cancellation.throwIfCancelled();

    m_focusOrder.setSelectionIntent(item);
    std::optional<RuleActionExecutionResult> activation;
    std::exception_ptr failure;
    try {
        if (item.window) {
            auto activating = m_windows->performOperation(RuleWindowActionOperation::activate, *item.window,
                                                          std::nullopt, cancellation);
            activation = co_await std::move(activating);
        } else {
            std::optional<RunningApplication> running;
            for (const RunningApplication& application : m_workspace.runningApplications()) {
                if (application.processIdentifier == item.processIdentifier) {
                    running = application;
                }
            }
            if (!running) {
                throw RuleWindowActionError::targetUnavailable(QStringLiteral("application_not_running"), {});
            }
            auto activating = m_applications.activateApplication(*running, cancellation);
            const RuleApplicationActivationResult result = co_await std::move(activating);
            RuleLoggerDetails details{{QStringLiteral("apiCalled"), V::boolean(true)},
                                      {QStringLiteral("apiReturned"), V::array(result.apiReturned)},
                                      {QStringLiteral("apiLog"), V::string(result.apiLog)}};
            if (!result.isActive) {
                throw RuleWindowActionError::operationFailedWithDetails(details);
            }
            activation = RuleActionExecutionResult{
                {},
                details,
                RuleActionOutcome::succeeded({QStringLiteral("window_switcher_application_activated"), {}})};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed choice leaves no pending intent.
        m_focusOrder.clearSelectionIntent();
        std::rethrow_exception(failure);
    }
    m_focusOrder.recordActivation(item);
    const qint64 activationMs = milliseconds(chosenAt, m_clock.continuousNow());

    RuleLoggerDetails details = activation->logDetails;
    details[QStringLiteral("operation")] = V::string(QStringLiteral("window_switcher"));
    details[QStringLiteral("request")] =
        V::object({{QStringLiteral("interactionMode"), V::string(shown.interactionMode)},
                   {QStringLiteral("searchUsed"), V::boolean(shown.usedSearch)},
                   {QStringLiteral("itemCount"), V::integer(items.size())},
                   {QStringLiteral("layout"), V::string(layoutText)},
                   {QStringLiteral("excludedApplicationCount"), V::integer(excluded.size())}});
    V::Object target{{QStringLiteral("type"),
                      V::string(item.window ? QStringLiteral("window") : QStringLiteral("application"))},
                     {QStringLiteral("application"), V::string(item.appName)},
                     {QStringLiteral("bundleIdentifier"), V::string(item.bundleIdentifier)},
                     {QStringLiteral("processIdentifier"), V::integer(item.processIdentifier)}};
    if (item.window) {
        target.emplace(QStringLiteral("windowIdentifier"), V::string(item.window->windowIdentifier));
    }
    details[QStringLiteral("target")] = V::object(std::move(target));
    const RuleLoggerReason& reason = activation->outcome.reason();
    if (!reason.details.empty()) {
        details[QStringLiteral("verification")] = V::object(reason.details);
    }
    details[QStringLiteral("timing")] = timingDetails(shown.panelPreparationDurationMilliseconds,
                                                      shown.interactionDurationMilliseconds, activationMs);
    RuleLoggerReason ending = reason;
    if (!item.window) {
        ending = {QStringLiteral("window_switcher_application_activated"), {}};
    } else if (reason.code == u"window_state_confirmed") {
        ending = {QStringLiteral("window_switcher_window_activated"), reason.details};
    }
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded(std::move(ending))};
}

} // namespace mivo
