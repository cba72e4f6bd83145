#pragma once

#include <QByteArray>
#include <ctime>

namespace mivo::test {

/// Sets the process time zone (TZ) for the life of the object; local-time conversions follow
/// it at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ")) {
        set(zone);
    }
    ~ScopedTimeZone() {
        if (m_hadZone) {
            set(m_previous.constData());
        } else {
            qunsetenv("TZ");
            tzset();
        }
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_previous;
};

} // namespace mivo::test
