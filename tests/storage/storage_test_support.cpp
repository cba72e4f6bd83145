#include "storage_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace mivo::test {

TemporaryStorage::TemporaryStorage()
    : m_locations(StorageLocations::under(m_root.path() + QLatin1String("/data"),
                                          m_root.path() + QLatin1String("/cache"))) {}

QDateTime utc(const char* text) {
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    EXPECT_TRUE(moment.isValid()) << text;
    return moment.toUTC();
}

void writeFile(const QString& path, const QByteArray& bytes, std::optional<QDateTime> modifiedAt) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (modifiedAt) {
        setModificationTime(path, *modifiedAt);
    }
}

void setModificationTime(const QString& path, const QDateTime& modifiedAt) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(modifiedAt, QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

} // namespace mivo::test
