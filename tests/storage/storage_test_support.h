#pragma once

#include "storage/storage_locations.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace mivo::test {

/// A throwaway data root and cache root for one test.
class TemporaryStorage {
public:
    TemporaryStorage();

    const StorageLocations& locations() const { return m_locations; }
    QString rulesFile() const { return m_locations.rulesFile(); }
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    StorageLocations m_locations;
};

/// A UTC moment from "2025-01-31T10:00:10Z".
QDateTime utc(const char* text);
/// Writes the file (and its folder), then sets its modification time when given.
void writeFile(const QString& path, const QByteArray& bytes,
               std::optional<QDateTime> modifiedAt = std::nullopt);
void setModificationTime(const QString& path, const QDateTime& modifiedAt);
QByteArray readFile(const QString& path);
bool exists(const QString& path);
/// The names in a folder, hidden ones included, sorted; empty for a missing folder.
QStringList namesIn(const QString& folder);

} // namespace mivo::test
