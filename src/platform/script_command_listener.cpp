#include "platform/script_command_listener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcScriptCommands, "mivo.platform.script-commands")

namespace mivo {

namespace {

/// How deeply arrays and objects nest in `value`; a scalar is 0. Iterative, so any depth the
/// parser took is measured without recursion.
int nestingDepth(const QJsonValue& value) {
    int deepest = 0;
    std::vector<std::pair<QJsonValue, int>> pending{{value, 1}};
    while (!pending.empty()) {
        auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        if (current.isArray()) {
            deepest = std::max(deepest, depth);
            for (const QJsonValue& element : current.toArray()) {
                pending.emplace_back(element, depth + 1);
            }
        } else if (current.isObject()) {
            deepest = std::max(deepest, depth);
            const QJsonObject object = current.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                pending.emplace_back(it.value(), depth + 1);
            }
        }
    }
    return deepest;
}

} // namespace

QString scriptCommandKindName(ScriptCommandKind kind) {
    switch (kind) {
    case ScriptCommandKind::appleScript:
        return QStringLiteral("apple-script");
    case ScriptCommandKind::python:
        return QStringLiteral("python");
    case ScriptCommandKind::shell:
        break;
    }
    return QStringLiteral("shell");
}

std::optional<ScriptCommandKind> scriptCommandKindFromName(const QString& name) {
    for (const auto kind :
         {ScriptCommandKind::appleScript, ScriptCommandKind::python, ScriptCommandKind::shell}) {
        if (name == scriptCommandKindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

namespace {

/// Whether `text` takes more than `bound` bytes in UTF-8. Each UTF-16 unit takes one byte or
/// more: a text of more units than that is not converted to tell.
bool isLargerInUtf8(const QString& text, qsizetype bound) {
    return text.size() > bound || text.toUtf8().size() > bound;
}

} // namespace

std::optional<QString> scriptCommandSizeRefusal(const QString& parameter, const QString& payloadText) {
    // The parameter goes to every rule that listens for the kind: a text past any real use
    // must not be copied into each of them.
    if (isLargerInUtf8(parameter, ScriptCommandLimits::maxParameterBytes)) {
        return QStringLiteral("The parameter is larger than 64 KiB.");
    }
    if (isLargerInUtf8(payloadText, ScriptCommandLimits::maxPayloadBytes)) {
        return QStringLiteral("The payload is larger than 64 KiB.");
    }
    return std::nullopt;
}

ScriptCommandPayloadReading readScriptCommandPayload(const QString& text) {
    if (isLargerInUtf8(text, ScriptCommandLimits::maxPayloadBytes)) {
        return {std::nullopt, QStringLiteral("The payload is larger than 64 KiB.")};
    }
    const QByteArray bytes = text.toUtf8();
    if (bytes.trimmed().isEmpty()) {
        return {QJsonValue(QJsonValue::Undefined), {}};
    }
    // The document reader takes only arrays and objects at the top; a one-element array
    // reads any value, and anything after that value makes the array malformed.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        return {std::nullopt, QStringLiteral("The payload is not valid JSON.")};
    }
    const QJsonValue value = document.array().first();
    if (nestingDepth(value) > ScriptCommandLimits::maxPayloadDepth) {
        return {std::nullopt, QStringLiteral("The payload is nested deeper than 8 levels.")};
    }
    return {value, {}};
}

ScriptCommandReading readScriptCommand(const QString& kindName, const QString& parameter,
                                       const QString& payloadText) {
    const auto kind = scriptCommandKindFromName(kindName);
    if (!kind) {
        return {std::nullopt,
                QStringLiteral("“%1” is no script command kind; use apple-script, python or shell.")
                    .arg(kindName.left(64))};
    }
    if (isLargerInUtf8(parameter, ScriptCommandLimits::maxParameterBytes)) {
        return {std::nullopt, *scriptCommandSizeRefusal(parameter, {})};
    }
    auto payload = readScriptCommandPayload(payloadText);
    if (!payload.value) {
        return {std::nullopt, payload.refusal};
    }
    return {ScriptCommand{*kind, parameter, *payload.value, std::nullopt}, {}};
}

std::optional<QString> openUrlsRefusal(const QStringList& urls, qsizetype waitingLinks) {
    if (urls.size() > ScriptCommandLimits::maxOpenUrls) {
        return QStringLiteral("At most 16 links can be opened at once.");
    }
    for (const QString& url : urls) {
        if (isLargerInUtf8(url, ScriptCommandLimits::maxUrlBytes)) {
            return QStringLiteral("A link is longer than 8 KiB.");
        }
    }
    if (waitingLinks + urls.size() > ScriptCommandLimits::maxWaitingOpenUrls) {
        return QStringLiteral("%1 links are waiting to be opened already, and at most 64 can wait; "
                              "try again once Mivo has taken them up.")
            .arg(waitingLinks);
    }
    return std::nullopt;
}

std::optional<QString> ScriptCommandListener::openUrlsRefusalNow(const QStringList& urls) const {
    return openUrlsRefusal(urls, m_waitingLinks ? m_waitingLinks() : 0);
}

QString scriptCommandStatusName(ScriptCommandOutcome::Status status) {
    switch (status) {
    case ScriptCommandOutcome::Status::started:
        return QStringLiteral("started");
    case ScriptCommandOutcome::Status::held:
        return QStringLiteral("held");
    case ScriptCommandOutcome::Status::noSuchRule:
        return QStringLiteral("no-such-rule");
    case ScriptCommandOutcome::Status::notStarted:
        break;
    }
    return QStringLiteral("not-started");
}

QCoro::Task<ScriptCommandOutcome> ScriptCommandListener::deliverCommand(ScriptCommand command) {
    if (!m_commandHandler) {
        qCWarning(lcScriptCommands) << "Dropped a script command of kind"
                                    << scriptCommandKindName(command.kind)
                                    << "that arrived before its handler was set";
        co_return ScriptCommandOutcome{ScriptCommandOutcome::Status::notStarted,
                                       QStringLiteral("Mivo is not ready to take script commands.")};
    }
    // Copied: the handler may be replaced while its task runs.
    const CommandHandler handler = m_commandHandler;
    auto handing = handler(std::move(command));
    co_return co_await handing;
}

void ScriptCommandListener::deliverUnopenedUrls(qsizetype pastWaiting, qsizetype tooLong) {
    if (!m_unopenedUrlsHandler) {
        qCWarning(lcScriptCommands) << "Dropped the report of" << pastWaiting + tooLong
                                    << "unopened links that arrived before its handler was set";
        return;
    }
    m_unopenedUrlsHandler(pastWaiting, tooLong);
}

void ScriptCommandListener::deliverOpenUrls(QStringList urls) {
    if (!m_openUrlsHandler) {
        qCWarning(lcScriptCommands) << "Dropped" << urls.size()
                                    << "links that arrived before their handler was set";
        return;
    }
    m_openUrlsHandler(std::move(urls));
}

} // namespace mivo
