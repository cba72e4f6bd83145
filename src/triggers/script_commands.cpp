#include "triggers/script_commands.h"

#include "model/catalog/trigger_keys.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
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

ScriptCommandListener::CommandHandler
scriptCommandHandler(const std::shared_ptr<AppleScriptTriggerDispatcher>& dispatcher) {
    return [target = QPointer<AppleScriptTriggerDispatcher>(dispatcher.get())](ScriptCommand command) {
        if (!target) {
            return;
        }
        QMetaObject::invokeMethod(
            target.data(),
            [target, invocation = scriptTriggerInvocation(command)]() mutable {
                if (target) {
                    target->dispatch(std::move(invocation));
                }
            },
            Qt::QueuedConnection);
    };
}

} // namespace mivo
