#pragma once

#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace mivo::test {

/// String tables of a test's own in a temporary folder, read by the text lookup (with its
/// language taken from `settings`) for as long as this object lives. Header-only: the test
/// binaries that use it link the shared layer.
class ScopedStringTables {
public:
    /// `tables` maps paths below the root ("zh-Hans/RuleCopy.json") to their JSON text.
    explicit ScopedStringTables(std::initializer_list<std::pair<const char*, QByteArray>> tables = {}) {
        EXPECT_TRUE(m_dir.isValid());
        for (const auto& [path, json] : tables) {
            write(QString::fromUtf8(path), json);
        }
        mivo::detail::setLocalizationRoot(m_dir.path());
        installLocalizationSettings(&settings);
    }
    ~ScopedStringTables() {
        installLocalizationSettings(nullptr);
        mivo::detail::setLocalizationRoot(QStringLiteral(":/i18n"));
    }
    ScopedStringTables(const ScopedStringTables&) = delete;
    ScopedStringTables& operator=(const ScopedStringTables&) = delete;

    /// Writes (or replaces) one table; call reload() afterwards when lookups already ran.
    void write(const QString& path, const QByteArray& json) {
        const QString file = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(json);
    }
    /// Forgets the tables read so far, so the next lookup reads the folder again.
    void reload() { mivo::detail::setLocalizationRoot(m_dir.path()); }
    QString filePath(const QString& path) const { return m_dir.filePath(path); }
    void useChinese() { settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans")); }

    MemorySettings settings;

private:
    QTemporaryDir m_dir;
};

} // namespace mivo::test
