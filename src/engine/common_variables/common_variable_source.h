#pragma once

#include "engine/actions/rule_common_variable_resolver.h"
#include "model/document/rule_component_value.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace mivo {

/// The live values of the "common." variables that the system supplies, read at the moment
/// they are asked for. Main thread.
class CommonVariableSource {
public:
    virtual ~CommonVariableSource() = default;

    /// The value of `key` at `moment`, or none when the system cannot supply it now or the
    /// key is not one of the system's.
    virtual std::optional<RuleComponentValue> value(const QString& key, const QDateTime& moment) const = 0;

    /// This source as the resolver's provider of live values. The source must outlive it.
    RuleCommonVariableResolver::ValueProvider asValueProvider() const {
        return [this](const QString& key, const QDateTime& moment) {
            return value(key, moment);
        };
    }
};

/// The date and time keys of `moment` in the user's calendar: the Gregorian calendar in
/// `zone` with the names and week rules of `localeName` ("en_US", "de_DE"). Each key once.
RuleComponentValue::Dictionary commonDateTimeValues(const QDateTime& moment, const QTimeZone& zone,
                                                    const QString& localeName);

/// Reads the platform's services: the clock and calendar, the network, audio, power, screens
/// and the workspace's frontmost application. Keys of windows and the clipboard are not among
/// them; the running applications are a condition query, never a value.
class PlatformCommonVariableSource final : public CommonVariableSource {
public:
    /// `localeName` empty: the locale of the environment (LC_ALL, LC_TIME, LANG).
    explicit PlatformCommonVariableSource(const Platform& platform, QString localeName = {});

    std::optional<RuleComponentValue> value(const QString& key, const QDateTime& moment) const override;

private:
    Platform m_platform;
    QString m_localeName;
};

} // namespace mivo
