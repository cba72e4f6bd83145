#pragma once

#include <QByteArray>
#include <QLocale>
#include <ctime>
#include <gtest/gtest.h>

// Pins the locale and time zone that formatting reads, and restores them afterwards.
class PinnedLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedTimeZone = qgetenv("TZ");
        m_hadTimeZone = qEnvironmentVariableIsSet("TZ");
        pin("en_US", "Europe/Berlin");
    }

    void TearDown() override {
        QLocale::setDefault(m_savedLocale);
        if (m_hadTimeZone) {
            qputenv("TZ", m_savedTimeZone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

    static void pin(const char* locale, const char* zone) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        qputenv("TZ", zone);
        tzset();
    }

private:
    QLocale m_savedLocale;
    QByteArray m_savedTimeZone;
    bool m_hadTimeZone = false;
};
