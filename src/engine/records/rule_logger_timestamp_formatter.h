#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace mivo {

/// The time text of log lines, "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ": 24-hour clock, milliseconds,
/// then the offset as "+01:00" (seconds added when the offset has some), or "Z" at zero offset.
class RuleLoggerTimestampFormatter final {
public:
    explicit RuleLoggerTimestampFormatter(QTimeZone zone);

    /// The formatter of the process, in the time zone in effect at its first use; a later
    /// change of zone does not move it, so the lines of one run share one offset rule.
    static const RuleLoggerTimestampFormatter& shared();

    QString format(const QDateTime& instant) const;
    /// The instant a text written by any formatter of this form names (its own offset is
    /// read); none for any other text.
    std::optional<QDateTime> parse(QStringView text) const;

private:
    QTimeZone m_zone;
};

} // namespace mivo
