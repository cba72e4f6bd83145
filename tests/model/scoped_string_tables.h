#pragma once

#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo::test {

/// Replaces the string tables with a "RuleCopy" table per language for the life of the object,
/// in English until `useChinese`.
class ScopedStringTables {
public:
    ScopedStringTables(const QByteArray& english, const QByteArray& chinese) {
        write(QStringLiteral("en/RuleCopy.json"), english);
        write(QStringLiteral("zh-Hans/RuleCopy.json"), chinese);
        detail::setLocalizationRoot(m_dir.path());
        installLocalizationSettings(&m_settings);
    }
    ~ScopedStringTables() {
        installLocalizationSettings(nullptr);
        detail::setLocalizationRoot(QStringLiteral(":/i18n"));
    }
    ScopedStringTables(const ScopedStringTables&) = delete;
    ScopedStringTables& operator=(const ScopedStringTables&) = delete;

    void useChinese() { m_settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans")); }

private:
    void write(const QString& relativePath, const QByteArray& json) {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    QTemporaryDir m_dir;
    MemorySettings m_settings;
};

} // namespace mivo::test
