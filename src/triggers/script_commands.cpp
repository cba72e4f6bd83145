#include "triggers/script_commands.h"

#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "model/catalog/trigger_keys.h"
#include "model/json/json_coding.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

/// A number as integer when it is whole and fits, else as number.
RuleComponentValue numberValue(const QJsonValue& value) {
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger()) {
        return RuleComponentValue::integer(number.toInteger());
    }
    const double d = number.toDouble();
    // The bounds are exact doubles: 2^63 is past the last qint64, -2^63 is the first.
    constexpr double upper = 9223372036854775808.0;
    if (std::isfinite(d) && std::round(d) == d && d >= -upper && d < upper) {
        return RuleComponentValue::integer(qint64(d));
    }
    return RuleComponentValue::number(d);
}

/// An element of a list as the text a string list holds.
QString elementText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const RuleComponentValue number = numberValue(value);
        if (const qint64* whole = number.asInteger()) {
            return QString::number(*whole);
        }
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

RuleComponentValue::Dictionary dictionaryOf(const QJsonObject& object) {
    RuleComponentValue::Dictionary entries;
    for (auto it = object.begin(); it != object.end(); ++it) {
        entries.insert_or_assign(it.key(), scriptCommandValue(it.value()));
    }
    return entries;
}

} // namespace

RuleComponentKey scriptTriggerKey(ScriptCommandKind kind) {
    switch (kind) {
    case ScriptCommandKind::appleScript:
        return RuleComponentKey(TriggerKeys::scriptAppleScript);
    case ScriptCommandKind::python:
        return RuleComponentKey(TriggerKeys::scriptPython);
    case ScriptCommandKind::shell:
        break;
    }
    return RuleComponentKey(TriggerKeys::scriptShell);
}

RuleComponentValue scriptCommandValue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return RuleComponentValue::boolean(value.toBool());
    case QJsonValue::Double:
        return numberValue(value);
    case QJsonValue::String:
        return RuleComponentValue::string(value.toString());
    case QJsonValue::Object:
        return RuleComponentValue::dictionary(dictionaryOf(value.toObject()));
    case QJsonValue::Array: {
        QStringList texts;
        for (const QJsonValue& element : value.toArray()) {
            texts.append(elementText(element));
        }
        return RuleComponentValue::stringList(std::move(texts));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return RuleComponentValue::null();
}

AppleScriptTriggerInvocation scriptTriggerInvocation(const ScriptCommand& command) {
    return AppleScriptTriggerInvocation{scriptTriggerKey(command.kind), command.parameter,
                                        command.payload.isObject() ? dictionaryOf(command.payload.toObject())
                                                                   : RuleComponentValue::Dictionary{},
                                        command.callerProcessID};
}

namespace {

/// The trigger's title as the catalogue shows it.
QString scriptTriggerTitle(ScriptCommandKind kind) {
    switch (kind) {
    case ScriptCommandKind::appleScript:
        return QStringLiteral("AppleScript");
    case ScriptCommandKind::python:
        return QStringLiteral("Python Script");
    case ScriptCommandKind::shell:
        break;
    }
    return QStringLiteral("Shell Script");
}

QString ruleName(const AutomationRule& rule) {
    const QString title = rule.title.trimmed();
    return title.isEmpty()
               ? QStringLiteral("The untitled rule %1").arg(rule.id.toString(QUuid::WithoutBraces).toUpper())
               : QStringLiteral("The rule \u201c%1\u201d").arg(title.left(200));
}

/// Whether `id` listens to the command's trigger: it is armed under the key and its trigger
/// armed.
bool listensThrough(const RuleRuntime& runtime, const RuleTriggerSubscriptionKeySet& keys, const QUuid& id) {
    const auto status = runtime.statuses().constFind(id);
    if (status == runtime.statuses().cend() || !status->isListening) {
        return false;
    }
    const RuleTriggerIndex& index = runtime.triggerIndex();
    return std::ranges::any_of(keys, [&](const RuleTriggerSubscriptionKey& key) {
        return index.ruleIDsBySubscriptionKey.value(key).contains(id);
    });
}

void dispatchLater(const QPointer<AppleScriptTriggerDispatcher>& target, const ScriptCommand& command) {
    QMetaObject::invokeMethod(
        target.data(),
        [target, invocation = scriptTriggerInvocation(command)]() mutable {
            if (target) {
                target->dispatch(std::move(invocation));
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<ScriptCommandOutcome> handleScriptCommand(QPointer<AppleScriptTriggerDispatcher> target,
                                                      ScriptCommandJudge judge, ScriptCommand command) {
    ScriptCommandOutcome outcome;
    if (judge) {
        auto judging = judge(command);
        outcome = co_await judging;
    }
    if (!target) {
        co_return ScriptCommandOutcome{ScriptCommandOutcome::Status::notStarted,
                                       QStringLiteral("Mivo is quitting.")};
    }
    if (outcome.status == ScriptCommandOutcome::Status::started ||
        outcome.status == ScriptCommandOutcome::Status::held) {
        dispatchLater(target, command);
    }
    co_return outcome;
}

} // namespace

ScriptCommandOutcome scriptCommandOutcome(const RuleRuntime& runtime,
                                          const RuleExecutionStatusStore& statuses,
                                          const ScriptCommand& command) {
    using Status = ScriptCommandOutcome::Status;
    const RuleComponentKey key = scriptTriggerKey(command.kind);
    const QString trigger = scriptTriggerTitle(command.kind);
    const RuleTriggerSubscriptionKeySet keys = runtime.triggerIndex().subscriptionKeysOf({key});
    const std::optional<QUuid> named = uuidFromText(command.parameter.trimmed());
    if (!named) {
        // Every rule listed under one of the keys listens through the trigger once armed.
        for (const RuleTriggerSubscriptionKey& subscription : keys) {
            for (const QUuid& id : runtime.triggerIndex().ruleIDsBySubscriptionKey.value(subscription)) {
                const auto status = runtime.statuses().constFind(id);
                if (status != runtime.statuses().cend() && status->isListening) {
                    return {};
                }
            }
        }
        return {Status::notStarted, QStringLiteral("No rule listens through a %1 trigger.").arg(trigger)};
    }
    const SharedAutomationRule rule = runtime.currentRule(*named);
    if (!rule) {
        return {
            Status::noSuchRule,
            QStringLiteral("No rule has the id %1.").arg(named->toString(QUuid::WithoutBraces).toUpper())};
    }
    const QString name = ruleName(*rule);
    if (!rule->isEnabled) {
        return {Status::notStarted, name + QStringLiteral(" is disabled.")};
    }
    if (!std::ranges::any_of(rule->ruleData.instances,
                             [&](const RuleComponentInstance& instance) { return instance.key == key; })) {
        return {Status::notStarted, name + QStringLiteral(" has no %1 trigger.").arg(trigger)};
    }
    if (listensThrough(runtime, keys, *named)) {
        return {};
    }
    // Its mark: why its trigger could not be armed, else its incomplete items.
    if (const auto failure = statuses.triggerFailure(*named)) {
        QString reason = failure->message.trimmed();
        if (!reason.endsWith(u'.')) {
            reason += u'.';
        }
        return {Status::notStarted, name + QStringLiteral(" won\u2019t run: ") + reason};
    }
    return {Status::notStarted,
            name + QStringLiteral(" won\u2019t run until its incomplete items are fixed.")};
}

ScriptCommandListener::CommandHandler
scriptCommandHandler(const std::shared_ptr<AppleScriptTriggerDispatcher>& dispatcher,
                     ScriptCommandJudge judge) {
    return [target = QPointer<AppleScriptTriggerDispatcher>(dispatcher.get()),
            judge = std::move(judge)](ScriptCommand command) {
        return handleScriptCommand(target, judge, std::move(command));
    };
}

} // namespace mivo
