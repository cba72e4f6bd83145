// The rules file, its backups and recovery copies hold the user's scripts and texts: only the
// user may read them, under the usual umask too, and so may only the user list their folders.

#include "storage/rule_file_coding.h"
#include "storage/rule_storage_operations.h"
#include "storage/storage_preparation.h"
#include "storage_test_documents.h"
#include "storage_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

using test::namesIn;
using test::sampleDocument;
using test::utc;
using test::writeFile;

/// The permission bits of the entry itself (a link is not followed).
mode_t modeOf(const QString& path) {
    struct stat status;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

class PrivateStorageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousUmask = ::umask(022);
        // The user's own folder above the application folder, readable by all as usual.
        ASSERT_TRUE(QDir().mkpath(dataRoot()));
        setMode(dataRoot(), 0755);
    }
    void TearDown() override { ::umask(m_previousUmask); }

    QString dataRoot() const { return storage.root() + "/data"; }
    QString app(const QString& relative) const {
        return storage.locations().applicationFolder + "/" + relative;
    }

    RuleStorageContext context() const {
        return {storage.locations(), RuleBackupCalendar("UTC", "de_DE"), now};
    }

    /// Every folder and file in the application folder, and the folder itself, with its mode.
    std::map<QString, mode_t> modes() const {
        std::map<QString, mode_t> entries{{storage.locations().applicationFolder, modeOf(app(""))}};
        QDirIterator it(storage.locations().applicationFolder,
                        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            entries[path] = modeOf(path);
        }
        return entries;
    }

    test::TemporaryStorage storage;
    QDateTime now = utc("2025-01-31T10:00:00Z");
    std::vector<HandledStorageError> handled;

private:
    mode_t m_previousUmask = 022;
};

TEST_F(PrivateStorageFilesTest, WhatTheStorageWritesIsOwnerOnly) {
    // Saves a day apart fill every kind of backup; a restore leaves a copy of what it replaced;
    // a damaged rules file is quarantined and replaced from a backup.
    saveRules(context(), sampleDocument(1), handled);
    test::setModificationTime(storage.rulesFile(), now);
    now = now.addDays(1);
    saveRules(context(), sampleDocument(2), handled);
    saveRules(context(), sampleDocument(3), handled);
    restoreRuleBackup(context(), "latest:rules.backup.1.json", sampleDocument(3), handled);
    QFile damaged(storage.rulesFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{");
    damaged.close();
    setMode(storage.rulesFile(), 0600);
    ASSERT_TRUE(loadRules(context(), handled).recovery);

    const std::map<QString, mode_t> entries = modes();
    int files = 0;
    for (const auto& [path, mode] : entries) {
        const bool isFolder = QFileInfo(path).isDir();
        files += isFolder ? 0 : 1;
        EXPECT_EQ(mode, isFolder ? 0700u : 0600u) << path.toStdString();
    }
    // Not vacuous: the rules file, the recovery copy and backups of every kind are there.
    EXPECT_EQ(namesIn(app("Rules")).filter("rules.corrupt-").size(), 1);
    for (const char* tier : {"Latest", "Minutes", "Hourly", "Daily", "Weekly", "Monthly", "Before Restore"}) {
        EXPECT_FALSE(namesIn(app("Rules/Backups/") + tier).isEmpty()) << tier;
    }
    EXPECT_GE(files, 10);
    EXPECT_EQ(modeOf(dataRoot()), 0755u) << "the user's folder keeps its mode";
}

TEST_F(PrivateStorageFilesTest, EntriesMadeBeforeAreMadeOwnerOnlyAtStart) {
    // A tree as earlier releases left it under umask 022, and some odd modes.
    const QString outside = storage.root() + "/outside.json";
    writeFile(outside, "{}");
    const QByteArray document = encodeRuleFile(sampleDocument(1));
    const struct {
        QString path;
        mode_t before;
        mode_t after;
    } files[] = {
        {app("Rules/rules.json"), 0644, 0600},
        {app("Rules/rules.corrupt-2025-01-30T10-00-00Z-X.json"), 0664, 0600},
        {app("Rules/Backups/Latest/rules.backup.1.json"), 0644, 0600},
        {app("Rules/Backups/Daily/rules.daily.2025-01-30.json"), 0640, 0600},
        {app("Rules/Backups/Before Restore/rules.before-restore.json"), 0604, 0600},
        {app("Rules/Backups/Weekly/script.sh"), 0755, 0700},
        {app("Rules/Backups/Monthly/read-only.json"), 0444, 0400},
    };
    for (const auto& file : files) {
        writeFile(file.path, document);
        setMode(file.path, file.before);
    }
    for (const QString& folder : storage.locations().storageFolders()) {
        ASSERT_TRUE(QDir().mkpath(folder));
        setMode(folder, 0755);
    }
    // A link is not followed: what it points at is not the storage's.
    ASSERT_TRUE(QFile::link(outside, app("Rules/link.json")));
    setMode(outside, 0644);

    prepareStorage(storage.locations(), now);

    for (const auto& file : files) {
        EXPECT_EQ(modeOf(file.path), file.after) << file.path.toStdString();
    }
    for (const QString& folder : storage.locations().storageFolders()) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(modeOf(dataRoot()), 0755u);
    EXPECT_EQ(test::readFile(app("Rules/rules.json")), document);
}

} // namespace
} // namespace mivo
