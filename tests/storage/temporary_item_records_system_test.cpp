// A start made while a process left by a killed action still fills its temporary: that process
// is ended before the temporary goes, and a pid the system has given to another process since
// is left alone.

#include "platform/process_stat.h"
#include "storage/temporary_item_records.h"
#include "storage_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::exists;
using test::namesIn;

/// Whether `pid` is still running (a zombie has ended).
bool runs(qint64 pid) {
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    return stat && stat->state != 'Z';
}

/// The name /proc gives the running program of `pid`.
QByteArray commandOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

TEST(TemporaryItemRecordsSystemTest, AWriterStillRunningIsEndedBeforeItsTemporaryGoes) {
    enum class Writer { running, ignoringTerminate, pidGivenAgain };
    struct Case {
        const char* label;
        Writer writer;
        QString script;
    };
    const std::vector<Case> cases{
        {"a copy still running", Writer::running, QStringLiteral("exec sleep 600")},
        {"a copy that ignores SIGTERM", Writer::ignoringTerminate,
         QStringLiteral("trap '' TERM; exec sleep 600")},
        {"another process under the writer's pid", Writer::pidGivenAgain, QStringLiteral("exec sleep 600")},
    };
    for (const Case& c : cases) {
        test::TemporaryStorage storage;
        const QString recordsFolder = storage.locations().temporaryRecordsFolder();
        const TemporaryItemRecords records(recordsFolder);
        // A partial copy of a folder, which the process works in.
        const QString temporary = storage.root() + "/.mivo-file-operation-" +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        test::writeFile(temporary + "/part.txt", "part");

        QProcess process;
        process.setWorkingDirectory(temporary);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), c.script});
        ASSERT_TRUE(process.waitForStarted(10000)) << c.label;
        const qint64 pid = process.processId();
        // Signalled only once it is the program it is meant to be (its trap set).
        const QDeadlineTimer deadline(10000);
        while (commandOf(pid) != "sleep" && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        ASSERT_EQ(commandOf(pid), "sleep") << c.label;

        const QString id = records.add({temporary, std::nullopt});
        ASSERT_FALSE(id.isEmpty()) << c.label;
        records.noteWriter(id, pid);
        QFile recordFile(recordsFolder + u'/' + id);
        ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly)) << c.label;
        QJsonObject record = QJsonDocument::fromJson(recordFile.readAll()).object();
        recordFile.close();
        QJsonObject writer = record.value("writer").toObject();
        ASSERT_EQ(writer.value("pid").toInteger(), pid) << c.label;
        ASSERT_EQ(writer.value("startTicks").toInteger(), readProcessStat(pid)->startTicks) << c.label;
        if (c.writer == Writer::pidGivenAgain) {
            // The writer started at another time: the process now under its pid is not it.
            writer.insert("startTicks", writer.value("startTicks").toInteger() - 1);
            record.insert("writer", writer);
            ASSERT_TRUE(recordFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            recordFile.write(QJsonDocument(record).toJson());
            recordFile.close();
        }
        // The record of an ended Mivo: the same pid with another start time.
        QStringList owner = id.split(u'-');
        owner[1] = QString::number(owner[1].toLongLong() + 1);
        ASSERT_TRUE(QFile::rename(recordsFolder + u'/' + id, recordsFolder + u'/' + owner.join(u'-')));

        const TemporaryItemRecords::CleanUp cleanUp = records.cleanUpAfterEndedProcesses();

        EXPECT_EQ(cleanUp.removed, QStringList{temporary}) << c.label;
        EXPECT_FALSE(exists(temporary)) << c.label;
        EXPECT_TRUE(namesIn(recordsFolder).isEmpty()) << c.label;
        if (c.writer == Writer::pidGivenAgain) {
            EXPECT_TRUE(runs(pid)) << c.label;
            process.kill();
        } else {
            EXPECT_FALSE(runs(pid)) << c.label;
            ASSERT_TRUE(process.waitForFinished(10000)) << c.label;
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << c.label;
        }
        process.waitForFinished(10000);
    }
}

} // namespace
} // namespace mivo
