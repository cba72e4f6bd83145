#pragma once

#include "engine/actions/rule_common_variable_resolver.h"
#include "engine/common_variables/focused_window_monitor.h"
#include "model/document/rule_component_value.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class ClipboardTextMirror;

/// The live values of the "common." variables that the system supplies, read at the moment
/// they are asked for. Main thread.
class CommonVariableSource {
public:
    virtual ~CommonVariableSource() = default;

    /// The value of `key` at `moment`, or none when the system cannot supply it now or the
    /// key is not one of the system's.
    virtual std::optional<RuleComponentValue> value(const QString& key, const QDateTime& moment) const = 0;

    /// As `value`, for callers that can wait: keys whose source answers later (the clipboard)
    /// are read fresh instead of as last seen.
    virtual QCoro::Task<std::optional<RuleComponentValue>> read(QString key, QDateTime moment) const {
        co_return value(key, moment);
    }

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

/// The start of the day `daysAhead` days after the day of `moment` in `zone`: local midnight,
/// or where midnight does not exist the first time that does, and of a repeated midnight the
/// first. None when the calendar cannot tell.
std::optional<QDateTime> localStartOfDay(const QDateTime& moment, const QTimeZone& zone, int daysAhead = 0);

/// The six keys of one window under `prefix` ("common.focused-window"): the payload as a
/// dictionary, its title and its frame's place and size.
std::optional<RuleComponentValue> commonWindowValue(const QString& key, const QString& prefix,
                                                    const ApplicationWindowSnapshot& window);

/// Reads the platform's services: the clock and calendar, the network, audio, power, screens,
/// the workspace's frontmost application and the focused window, the window focused before it
/// (from `history`) and the clipboard's text (from `clipboard`). Without `history` or
/// `clipboard` those keys have no value. The running applications are a condition query,
/// never a value.
class PlatformCommonVariableSource final : public CommonVariableSource {
public:
    /// `localeName` empty: the locale of the environment (LC_ALL, LC_TIME, LANG). `history` and
    /// `clipboard` must outlive the source.
    explicit PlatformCommonVariableSource(const Platform& platform, QString localeName = {},
                                          const FocusedWindowHistoryStore* history = nullptr,
                                          ClipboardTextMirror* clipboard = nullptr);

    std::optional<RuleComponentValue> value(const QString& key, const QDateTime& moment) const override;
    QCoro::Task<std::optional<RuleComponentValue>> read(QString key, QDateTime moment) const override;

private:
    Platform m_platform;
    QString m_localeName;
    const FocusedWindowHistoryStore* m_history;
    ClipboardTextMirror* m_clipboard;
};

} // namespace mivo
