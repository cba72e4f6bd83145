#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_change_signature.h"
#include "model/document/signature_text.h"

#include <QDateTime>
#include <QTimeZone>

namespace mivo::test {

/// A schedule key whose general signature holds `parameters`, as the key builder writes it.
inline RuleTriggerSubscriptionKey scheduleKey(const QString& componentKey,
                                              const RuleComponentValue::Dictionary& parameters) {
    QStringList parts;
    for (const auto& [id, value] : parameters) {
        parts.append(escapedSignatureText(id) + u'=' + signature(value));
    }
    parts.sort();
    return RuleTriggerSubscriptionKey{RuleComponentKey(componentKey), parts.join(u'&')};
}

inline RuleComponentValue text(const char* value) {
    return RuleComponentValue::string(QString::fromUtf8(value));
}

/// A local wall time in `zone` ("2026-03-29 02:30:00" or with milliseconds).
inline QDateTime localTime(const char* zone, const char* wall) {
    QString text = QString::fromUtf8(wall);
    const QString format = text.contains(u'.') ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QDateTime moment = QDateTime::fromString(text, format);
    moment.setTimeZone(QTimeZone(QByteArray(zone)));
    return moment.toUTC();
}

/// The wall time of `moment` in `zone`, as `localTime` writes it (seconds only).
inline QString wallText(const char* zone, const std::optional<QDateTime>& moment) {
    if (!moment) {
        return QStringLiteral("none");
    }
    return moment->toTimeZone(QTimeZone(QByteArray(zone))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace mivo::test
