#include "engine/common_variables/common_variable_source.h"

#include "engine/common_variables/clipboard_text_mirror.h"
#include "platform/audio_system.h"
#include "platform/clock.h"
#include "platform/network_monitor.h"
#include "platform/power_source.h"
#include "platform/screens.h"
#include "platform/workspace.h"
#include "storage/rule_backup_calendar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace mivo {

namespace {

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

/// A level of 0 to 1 as a whole percentage, halves away from zero.
qint64 percent(double level) { return std::lround(level * 100.0); }

/// The frontmost application's keys, from its payload.
std::optional<RuleComponentValue> frontmostApplicationValue(const QString& key, const Workspace* workspace) {
    if (workspace == nullptr) {
        return std::nullopt;
    }
    const std::optional<qint64> process = workspace->frontmostProcessIdentifier();
    if (!process) {
        return std::nullopt;
    }
    const std::optional<RunningApplication> found = runningApplication(*workspace, *process);
    if (!found) {
        return std::nullopt;
    }
    const RuleComponentValue::Dictionary payload = applicationPayloadValues(*found);
    const QString entry = key == u"common.frontmost-app-name"    ? QStringLiteral("appName")
                          : key == u"common.frontmost-bundle-id" ? QStringLiteral("bundleID")
                                                                 : QStringLiteral("application");
    const auto value = payload.find(entry);
    return value == payload.end() ? std::nullopt : std::optional(value->second);
}

bool isWindowKey(const QString& key, const QString& prefix) {
    if (!key.startsWith(prefix)) {
        return false;
    }
    const QStringView rest = QStringView(key).mid(prefix.size());
    return rest.isEmpty() || rest == u"-title" || rest == u"-x" || rest == u"-y" || rest == u"-width" ||
           rest == u"-height";
}

const QString kFocusedWindowPrefix = QStringLiteral("common.focused-window");
const QString kPreviousWindowPrefix = QStringLiteral("common.previously-focused-window");
const QString kClipboardKey = QStringLiteral("common.clipboard-text");

std::optional<RuleComponentValue> audioValue(const QString& key, const AudioSystem* audio) {
    const std::optional<AudioState> state = audio != nullptr ? audio->state() : std::nullopt;
    if (!state) {
        return std::nullopt;
    }
    const bool output = key == u"common.audio-output-device-name" || key == u"common.output-volume";
    const std::optional<AudioEndpoint>& endpoint = output ? state->output : state->input;
    if (!endpoint) {
        return std::nullopt;
    }
    if (key.endsWith(u"-device-name")) {
        return RuleComponentValue::string(endpoint->device.name);
    }
    if (!endpoint->volume) {
        return std::nullopt;
    }
    return RuleComponentValue::integer(percent(*endpoint->volume));
}

std::optional<RuleComponentValue> powerValue(const QString& key, const PowerSource* power) {
    const PowerState state = power != nullptr ? power->state() : PowerState{};
    if (key == u"common.power-source") {
        return RuleComponentValue::string(QString::fromLatin1(powerSourceName(state.source)));
    }
    if (key == u"common.battery-is-charging") {
        return RuleComponentValue::boolean(state.batteryCharging);
    }
    if (key == u"common.low-power-mode") {
        return RuleComponentValue::boolean(state.lowPowerMode);
    }
    if (!state.batteryPercentage) {
        return std::nullopt;
    }
    return RuleComponentValue::integer(std::lround(*state.batteryPercentage));
}

std::optional<RuleComponentValue> networkValue(const QString& key, const NetworkMonitor* network) {
    const NetworkState state = network != nullptr ? network->state() : NetworkState{};
    if (key == u"common.network-is-connected") {
        return RuleComponentValue::boolean(state.connected);
    }
    if (key == u"common.vpn-is-active") {
        return RuleComponentValue::boolean(state.vpnActive);
    }
    if (!state.wifiNetworkName || state.wifiNetworkName->isEmpty()) {
        return std::nullopt;
    }
    return RuleComponentValue::string(*state.wifiNetworkName);
}

} // namespace

std::optional<QDateTime> localStartOfDay(const QDateTime& moment, const QTimeZone& zone, int daysAhead) {
    UErrorCode status = U_ZERO_ERROR;
    // Takes ownership of the zone. One calendar per call: ICU calendars are not thread-safe.
    icu::GregorianCalendar calendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().toStdString())), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    calendar.setTime(UDate(moment.toMSecsSinceEpoch()), status);
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    if (daysAhead != 0) {
        calendar.add(UCAL_DATE, daysAhead, status);
    }
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate start = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(start), Qt::UTC);
}

RuleComponentValue::Dictionary commonDateTimeValues(const QDateTime& moment, const QTimeZone& zone,
                                                    const QString& localeName) {
    RuleComponentValue::Dictionary values;
    values.emplace(QStringLiteral("common.current-time"), RuleComponentValue::time(moment));
    values.emplace(QStringLiteral("common.current-date-time"), RuleComponentValue::date(moment));
    values.emplace(QStringLiteral("common.current-time-zone"),
                   RuleComponentValue::string(QString::fromUtf8(zone.id())));

    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    // Takes ownership of the zone. One calendar per call: ICU calendars are not thread-safe.
    icu::GregorianCalendar calendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().toStdString())), locale, status);
    if (U_FAILURE(status)) {
        return values;
    }
    const UDate instant = UDate(moment.toMSecsSinceEpoch());
    calendar.setTime(instant, status);
    const auto field = [&](UCalendarDateFields name) -> std::optional<int> {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const int32_t value = calendar.get(name, fieldStatus);
        return U_FAILURE(fieldStatus) ? std::nullopt : std::optional<int>(value);
    };
    const std::optional<int> weekday = field(UCAL_DAY_OF_WEEK);
    const std::optional<int> month = field(UCAL_MONTH);
    const std::optional<int> year = field(UCAL_YEAR);
    const std::optional<int> week = field(UCAL_WEEK_OF_YEAR);

    UErrorCode weekendStatus = U_ZERO_ERROR;
    const bool weekend = calendar.isWeekend(instant, weekendStatus);
    values.emplace(QStringLiteral("common.weekend-or-weekday"),
                   RuleComponentValue::boolean(U_SUCCESS(weekendStatus) && weekend));

    UErrorCode symbolsStatus = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, symbolsStatus);
    if (U_SUCCESS(symbolsStatus)) {
        int32_t count = 0;
        // Indexed by UCAL_SUNDAY (1) to UCAL_SATURDAY (7); entry 0 is empty.
        const icu::UnicodeString* weekdays =
            symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
        if (weekday && *weekday >= 1 && *weekday < count) {
            values.emplace(QStringLiteral("common.current-day-of-the-week"),
                           RuleComponentValue::string(fromIcu(weekdays[*weekday])));
        }
        const icu::UnicodeString* months =
            symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
        if (month && *month >= 0 && *month < count) {
            values.emplace(QStringLiteral("common.current-month"),
                           RuleComponentValue::string(fromIcu(months[*month])));
        }
    }
    if (year) {
        values.emplace(QStringLiteral("common.current-year"), RuleComponentValue::integer(*year));
    }
    if (week) {
        values.emplace(QStringLiteral("common.current-week-number"), RuleComponentValue::integer(*week));
    }

    if (const std::optional<QDateTime> startOfDay = localStartOfDay(moment, zone)) {
        values.emplace(QStringLiteral("common.current-date"), RuleComponentValue::date(*startOfDay));
    }
    return values;
}

std::optional<RuleComponentValue> commonWindowValue(const QString& key, const QString& prefix,
                                                    const ApplicationWindowSnapshot& window) {
    const QStringView rest = QStringView(key).mid(prefix.size());
    if (rest.isEmpty()) {
        return window.payloadValues();
    }
    if (rest == u"-title") {
        return RuleComponentValue::string(window.windowTitle);
    }
    if (rest == u"-x") {
        return RuleComponentValue::number(window.frame.x);
    }
    if (rest == u"-y") {
        return RuleComponentValue::number(window.frame.y);
    }
    if (rest == u"-width") {
        return RuleComponentValue::number(window.frame.width);
    }
    if (rest == u"-height") {
        return RuleComponentValue::number(window.frame.height);
    }
    return std::nullopt;
}

PlatformCommonVariableSource::PlatformCommonVariableSource(const Platform& platform, QString localeName,
                                                           const FocusedWindowHistoryStore* history,
                                                           ClipboardTextMirror* clipboard)
    : m_platform(platform)
    , m_localeName(localeName.isEmpty() ? RuleBackupCalendar::system().localeName() : std::move(localeName))
    , m_history(history)
    , m_clipboard(clipboard) {}

QCoro::Task<std::optional<RuleComponentValue>> PlatformCommonVariableSource::read(QString key,
                                                                                  QDateTime moment) const {
    if (key == kClipboardKey && m_clipboard != nullptr) {
        co_return RuleComponentValue::string(co_await m_clipboard->currentText());
    }
    co_return value(key, moment);
}

std::optional<RuleComponentValue> PlatformCommonVariableSource::value(const QString& key,
                                                                      const QDateTime& moment) const {
    // Computed directly: no calendar needed.
    if (key == u"common.current-time") {
        return RuleComponentValue::time(moment);
    }
    if (key == u"common.current-date-time") {
        return RuleComponentValue::date(moment);
    }
    if (key == u"common.current-date" || key == u"common.current-day-of-the-week" ||
        key == u"common.current-month" || key == u"common.current-year" ||
        key == u"common.current-week-number" || key == u"common.current-time-zone" ||
        key == u"common.weekend-or-weekday") {
        const QTimeZone zone =
            m_platform.clock != nullptr ? m_platform.clock->timeZone() : QTimeZone::systemTimeZone();
        const auto values = commonDateTimeValues(moment, zone, m_localeName);
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    if (key == u"common.network-is-connected" || key == u"common.wifi-network-name" ||
        key == u"common.vpn-is-active") {
        return networkValue(key, m_platform.network);
    }
    if (key == u"common.audio-output-device-name" || key == u"common.audio-input-device-name" ||
        key == u"common.output-volume" || key == u"common.input-volume") {
        return audioValue(key, m_platform.audio);
    }
    if (key == u"common.battery-level" || key == u"common.power-source" ||
        key == u"common.battery-is-charging" || key == u"common.low-power-mode") {
        return powerValue(key, m_platform.power);
    }
    if (key == u"common.frontmost-application" || key == u"common.frontmost-app-name" ||
        key == u"common.frontmost-bundle-id") {
        return frontmostApplicationValue(key, m_platform.workspace);
    }
    if (isWindowKey(key, kFocusedWindowPrefix)) {
        const auto window =
            ApplicationWindowSnapshot::focusedWindow(m_platform.windows, m_platform.workspace);
        return window ? commonWindowValue(key, kFocusedWindowPrefix, *window) : std::nullopt;
    }
    if (isWindowKey(key, kPreviousWindowPrefix)) {
        const auto window = m_history != nullptr ? m_history->previousSnapshot() : std::nullopt;
        return window ? commonWindowValue(key, kPreviousWindowPrefix, *window) : std::nullopt;
    }
    if (key == kClipboardKey) {
        return m_clipboard != nullptr ? std::optional(RuleComponentValue::string(m_clipboard->text()))
                                      : std::nullopt;
    }
    if (key == u"common.connected-display-count") {
        const auto screens = m_platform.screens != nullptr ? m_platform.screens->screens() : std::nullopt;
        return screens ? std::optional(RuleComponentValue::integer(screens->size())) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace mivo
