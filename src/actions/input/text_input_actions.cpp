#include "actions/input/text_input_actions.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_keyboard_text_posting.h"
#include "engine/common_variables/application_window_snapshot.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/key_codes.h"
#include "platform/workspace.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = TextInputActionError;

const QString kInsert = QStringLiteral("insert_text");
const QString kPaste = QStringLiteral("paste_clipboard");
constexpr qsizetype kMaximumFragments = 100;
constexpr qsizetype kMaximumLength = 16384;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::invalidContent:
        return QStringLiteral("text_input_invalid_content");
    case Error::Case::contentTooLarge:
        return QStringLiteral("text_input_content_too_large");
    case Error::Case::sourceUnavailable:
        return QStringLiteral("text_input_source_unavailable");
    case Error::Case::permissionUnavailable:
        return QStringLiteral("text_input_permission_unavailable");
    case Error::Case::valueTypeMismatch:
        return QStringLiteral("text_input_value_type_mismatch");
    case Error::Case::unsupportedValueType:
        return QStringLiteral("text_input_unsupported_value_type");
    case Error::Case::eventSourceUnavailable:
        return QStringLiteral("text_input_event_source_unavailable");
    case Error::Case::eventPostingFailed:
        break;
    }
    return QStringLiteral("text_input_event_posting_failed");
}

/// A failure of the resolution as the action's error; cancellation passes.
Error mapped(const RuleTextCompositionResolutionError& error) {
    using Case = RuleTextCompositionResolutionError::Case;
    switch (error.kind()) {
    case Case::sourceUnavailable:
        break;
    case Case::permissionUnavailable:
        return Error::permissionUnavailable(kInsert, *error.permission());
    case Case::valueTypeMismatch:
        return Error::valueTypeMismatch(kInsert, rawName(error.variable()->schema.valueType),
                                        error.value()->typeName());
    case Case::unsupportedValueType:
        return Error::unsupportedValueType(
            kInsert, error.value() ? error.value()->typeName()
                                   : error.declaredValueType().value_or(QStringLiteral("unknown")));
    }
    return Error::sourceUnavailable(kInsert);
}

} // namespace

TextInputActionError::TextInputActionError(Case kind, const QString& operation, QString message,
                                           RuleLoggerDetails extra)
    : RuleCodedError(codeOf(kind), std::move(message),
                     [&] {
                         extra.insert_or_assign(QStringLiteral("operation"), V::string(operation));
                         extra.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(false));
                         extra.insert_or_assign(QStringLiteral("verification"),
                                                V::object({{QStringLiteral("status"),
                                                            V::string(QStringLiteral("not_performed"))}}));
                         extra.insert_or_assign(QStringLiteral("errorCode"), V::string(codeOf(kind)));
                         return ruleLoggerDetailsToJson(extra);
                     }())
    , m_kind(kind) {}

Error Error::invalidContent(const QString& operation) {
    return Error(Case::invalidContent, operation, QStringLiteral("Text content is not configured."), {});
}
Error Error::contentTooLarge(const QString& operation, qsizetype limit) {
    return Error(Case::contentTooLarge, operation,
                 QStringLiteral("Text content exceeds the %1-unit input limit.").arg(limit), {});
}
Error Error::sourceUnavailable(const QString& operation) {
    return Error(Case::sourceUnavailable, operation,
                 QStringLiteral("A selected text Variable is unavailable."), {});
}
Error Error::permissionUnavailable(const QString& operation, RuleSystemPermissionState permission) {
    return Error(Case::permissionUnavailable, operation, actionMessage(permission.requirement), {});
}
Error Error::valueTypeMismatch(const QString& operation, const QString& expected, const QString& actual) {
    return Error(Case::valueTypeMismatch, operation,
                 QStringLiteral("Text content expected a %1 value but received %2.").arg(expected, actual),
                 {{QStringLiteral("expectedValueType"), V::string(expected)},
                  {QStringLiteral("actualValueType"), V::string(actual)}});
}
Error Error::unsupportedValueType(const QString& operation, const QString& valueType) {
    return Error(Case::unsupportedValueType, operation,
                 QStringLiteral("Text content does not support the %1 value type.").arg(valueType),
                 {{QStringLiteral("valueType"), V::string(valueType)}});
}
Error Error::eventSourceUnavailable(const QString& operation) {
    return Error(Case::eventSourceUnavailable, operation, QStringLiteral("Keyboard input is unavailable."),
                 {});
}
Error Error::eventPostingFailed(const QString& operation, const QString& reason) {
    return Error(Case::eventPostingFailed, operation, QStringLiteral("Keyboard input could not be posted."),
                 {{QStringLiteral("sourceError"), V::string(reason)}});
}

RuleLoggerDetails makeTextInputLogDetails(const Workspace& workspace, const InputCallNames& names,
                                          const QString& operation, const QString& mechanism,
                                          qsizetype postedEvents, const RuleTextInputRequest* request) {
    V::Object requestValue;
    if (request != nullptr) {
        requestValue = {
            {QStringLiteral("contentUTF16Length"), V::integer(request->text.size())},
            {QStringLiteral("fragmentCount"), V::integer(request->fragmentCount)},
            {QStringLiteral("variableCount"), V::integer(qsizetype(request->variableReferences.size()))},
            {QStringLiteral("content"), V::string(QStringLiteral("redacted"))},
        };
    }
    const std::optional<qint64> frontmost = workspace.frontmostProcessIdentifier();
    const std::optional<RunningApplication> application =
        frontmost ? runningApplication(workspace, *frontmost) : std::nullopt;
    V::Object target{
        {QStringLiteral("scope"), V::string(QStringLiteral("focused_application"))},
        {QStringLiteral("resolved"), V::boolean(frontmost.has_value())},
    };
    if (application && application->bundleIdentifier) {
        target.emplace(QStringLiteral("bundleIdentifier"), V::string(*application->bundleIdentifier));
    }
    if (application && application->localizedName) {
        target.emplace(QStringLiteral("applicationName"), V::string(*application->localizedName));
    }
    return {
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("mechanism"), V::string(mechanism)},
        {QStringLiteral("request"), V::object(std::move(requestValue))},
        {QStringLiteral("target"), V::object(std::move(target))},
        {QStringLiteral("apiCalled"), V::boolean(postedEvents > 0)},
        {QStringLiteral("apiReturned"),
         V::object({{QStringLiteral("api"), V::string(names.post)},
                    {QStringLiteral("tap"), V::string(names.tap)},
                    {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                    {QStringLiteral("events"), V::integer(postedEvents)}})},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                    {QStringLiteral("reason"),
                     V::string(QStringLiteral("keyboard_event_delivery_has_no_result_api"))}})},
    };
}

InsertTextActionHandler::InsertTextActionHandler(Operation performOperation,
                                                 RuleUnsatisfiedPermission unsatisfiedPermission)
    : m_performOperation(std::move(performOperation))
    , m_unsatisfiedPermission(std::move(unsatisfiedPermission)) {}

InsertTextActionHandler::Operation InsertTextActionHandler::insertTextByTyping(InputInjector& injector,
                                                                               const Workspace& workspace) {
    return [&injector, &workspace](RuleTextInputRequest request) -> QCoro::Task<RuleTextInputObservation> {
        const InputCallNames names = injector.callNames();
        if (request.text.isEmpty()) {
            co_return RuleTextInputObservation{
                0, makeTextInputLogDetails(workspace, names, kInsert,
                                           QStringLiteral("unicode_keyboard_event"), 0, &request)};
        }
        std::optional<RuleKeyboardEventPostingError::Case> failure;
        try {
            auto posting = postUnicodeText(request.text, &injector);
            co_await std::move(posting);
        } catch (const RuleKeyboardEventPostingError& error) {
            failure = error.kind();
        }
        if (failure == RuleKeyboardEventPostingError::Case::eventSourceUnavailable) {
            throw Error::eventSourceUnavailable(kInsert);
        }
        if (failure) {
            throw Error::eventPostingFailed(kInsert, QStringLiteral("event_creation_failed"));
        }
        co_return RuleTextInputObservation{
            2, makeTextInputLogDetails(workspace, names, kInsert, QStringLiteral("unicode_keyboard_event"), 2,
                                       &request)};
    };
}

RuleComponentKey InsertTextActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::textInsert);
}

QCoro::Task<RuleActionExecutionResult> InsertTextActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* content = context.configuration.value(QStringLiteral("content"));
    if (content == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("content"));
    }
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(*content);
    const qsizetype fragmentCount = qsizetype(composition.fragments.size());
    if (fragmentCount < 1 || fragmentCount > kMaximumFragments ||
        !std::all_of(composition.fragments.begin(), composition.fragments.end(),
                     [](const RuleTextFragment& fragment) { return fragment.isConfigured(); })) {
        throw Error::invalidContent(kInsert);
    }
    const CancellationToken cancellation = context.cancellation;

    std::optional<Error> failure;
    QList<RuleResolvedTextFragment> fragments;
    try {
        auto resolving = resolveTextComposition(composition, std::move(context), std::nullopt, std::nullopt,
                                                m_unsatisfiedPermission);
        fragments = co_await std::move(resolving);
    } catch (const RuleTextCompositionResolutionError& error) {
        failure = mapped(error);
    }
    if (failure) {
        throw *failure;
    }
    qsizetype length = 0;
    for (const RuleResolvedTextFragment& fragment : fragments) {
        length += fragment.text.size();
        if (length > kMaximumLength) {
            throw Error::contentTooLarge(kInsert, kMaximumLength);
        }
    }
    const RuleTextInputRequest request{joinedText(fragments), fragmentCount,
                                       composition.variableReferences()};
    cancellation.throwIfCancelled();

    std::optional<Error> postingFailure;
    RuleTextInputObservation observation;
    try {
        auto performing = m_performOperation(request);
        observation = co_await std::move(performing);
    } catch (const Error& error) {
        postingFailure = error;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        postingFailure = Error::eventPostingFailed(kInsert, QStringLiteral("unexpected_error"));
    }
    if (postingFailure) {
        throw *postingFailure;
    }
    cancellation.throwIfCancelled();
    const QString code = observation.postedEventCount > 0 ? QStringLiteral("text_input_sent")
                                                          : QStringLiteral("text_input_empty");
    co_return RuleActionExecutionResult{
        {}, std::move(observation.logDetails), RuleActionOutcome::succeeded({code, {}})};
}

PasteClipboardActionHandler::PasteClipboardActionHandler(Operation performOperation)
    : m_performOperation(std::move(performOperation)) {}

PasteClipboardActionHandler::Operation
PasteClipboardActionHandler::pasteWithKeystroke(InputInjector& injector, const Workspace& workspace) {
    return [&injector, &workspace]() -> QCoro::Task<RuleTextInputObservation> {
        const InputCallNames names = injector.callNames();
        std::unique_ptr<InputPostingSession> session;
        try {
            session = co_await injector.openSession();
        } catch (const InputInjectionError&) {
        }
        if (!session) {
            throw Error::eventSourceUnavailable(kPaste);
        }
        const KeyPress paste = KeyCodes::pasteKeystroke();
        const quint64 flags = InputEventFlags::fromModifiers(paste.modifiers);
        const QList<InputEvent> events{
            {.type = InputEvent::Type::keyDown, .flags = flags, .keyCode = paste.keyCode},
            {.type = InputEvent::Type::keyUp, .flags = flags, .keyCode = paste.keyCode}};
        std::optional<InputInjectionError::Case> failure;
        try {
            auto posting = session->post(events);
            co_await std::move(posting);
        } catch (const InputInjectionError& error) {
            if (error.kind() != InputInjectionError::Case::eventCreationFailed &&
                error.kind() != InputInjectionError::Case::keysHeld) {
                throw;
            }
            failure = error.kind();
        }
        // Keys held past the wait would have taken the keystroke or changed it.
        if (failure == InputInjectionError::Case::keysHeld) {
            throw Error::eventSourceUnavailable(kPaste);
        }
        if (failure) {
            throw Error::eventPostingFailed(kPaste, QStringLiteral("event_creation_failed"));
        }
        co_return RuleTextInputObservation{
            2, makeTextInputLogDetails(workspace, names, kPaste, QStringLiteral("command_v"), 2, nullptr)};
    };
}

RuleComponentKey PasteClipboardActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::clipboardPaste);
}

QCoro::Task<RuleActionExecutionResult> PasteClipboardActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    std::optional<Error> failure;
    RuleTextInputObservation observation;
    try {
        auto performing = m_performOperation();
        observation = co_await std::move(performing);
    } catch (const Error& error) {
        failure = error;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        failure = Error::eventPostingFailed(kPaste, QStringLiteral("unexpected_error"));
    }
    if (failure) {
        throw *failure;
    }
    context.cancellation.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {},
        std::move(observation.logDetails),
        RuleActionOutcome::succeeded({QStringLiteral("clipboard_paste_sent"), {}})};
}

} // namespace mivo
