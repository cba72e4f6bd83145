// What actions leave when Mivo is killed in the middle of them: the next start removes the
// partial download, the partial copy of a move and a half-written image, and keeps (and tells
// of) an item that only its temporary name holds; no process of a step runs on.

#include "app_process_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/document/rule_document_limits.h"
#include "platform/process_stat.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"
#include "storage/storage_locations.h"
#include "storage/temporary_item_records.h"
#include "support/rule_node_builder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo::test {

namespace {

constexpr int kProcessLimitMs = 90000;

/// A server whose one answer announces a large body, sends the first megabyte and then waits.
const char* const kStallingServer = R"(
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    connection.recv(65536)
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + b"d" * (1 << 20))
    time.sleep(600)
)";

RuleComponentValue selectedResource(const QString& path) {
    return RuleFileResourceConfiguration{RuleFileResourceSource::selected, path, std::nullopt, true}
        .componentValue();
}

/// The names in `folder` that start with `prefix`.
QStringList namesStartingWith(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

/// The processes of `group` that still run (an ended one that its new parent has not reaped yet
/// does not), from /proc: "pid (command) state ppid pgrp ...".
QList<qint64> runningMembersOf(qint64 group) {
    QList<qint64> members;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group) {
            members.append(entry.toLongLong());
        }
    }
    return members;
}

/// The running text-recognition helper that `parent` started, if any.
std::optional<qint64> recognitionHelperOf(qint64 parent) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<ProcessStat> stat = readProcessStat(entry.toLongLong());
        if (stat && stat->parentProcess == parent && stat->state != 'Z' &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry))
                .symLinkTarget()
                .endsWith(QStringLiteral("/mivo_tesseract_helper"))) {
            return entry.toLongLong();
        }
    }
    return std::nullopt;
}

/// The processor time `pid` has taken, in milliseconds (none once it is gone).
std::optional<qint64> processorMsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray line = stat.readAll();
    // Fields 14 and 15, counted from the state (field 3).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

/// Waits until the recognition helper of `app` is well into a page: it has taken a second of
/// processor time, past its start and the languages' load. Its pid, or none.
std::optional<qint64> helperWorkingFor(const QProcess& app) {
    std::optional<qint64> helper;
    const bool working = waitFor([&] {
        helper = recognitionHelperOf(app.processId());
        return helper && processorMsOf(*helper).value_or(0) >= 1000;
    });
    return working ? helper : std::nullopt;
}

/// A page of print that keeps the recogniser busy for seconds.
QImage printedPage() {
    QImage page(4000, 3000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 70; ++line) {
        painter.drawText(
            60, 60 + line * 40,
            QStringLiteral("Line %1 of the quick brown fox jumps over the lazy dog, and on, and on, "
                           "and on across the page")
                .arg(line + 1));
    }
    return page;
}

class InterruptedActions : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
    }
    void TearDown() override {
        for (QProcess* process : {&app, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    AutomationRule rule(const QString& key, const RuleComponentValue::Dictionary& values) {
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.title = key;
        made.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        made.metadata.updatedAt = made.metadata.createdAt;
        RuleComponentInstance action = *catalog.newInstance(RuleComponentKey(key));
        for (const auto& [id, value] : values) {
            action.configuration.values.insert_or_assign(id, value);
        }
        made.ruleData = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger,
                                 {*catalog.newInstance(RuleComponentKey(TriggerKeys::scriptShell))},
                                 {ruleNode(QUuid::createUuid(), RuleNodeKind::action, {action})});
        return made;
    }

    void writeRules(const std::vector<AutomationRule>& rules) const {
        RuleFile file;
        file.schemaVersion = RuleFile::kSupportedSchemaVersion;
        file.rules = rules;
        const QString path = QDir(home.path()).filePath("data/Mivo/Rules/rules.json");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encodeRuleFile(file));
    }

    void trigger(const AutomationRule& rule) const {
        QProcess command;
        command.setProcessEnvironment(env);
        command.start(MIVO_BINARY, {"trigger", "--kind", "shell", rule.id.toString(QUuid::WithoutBraces)});
        ASSERT_TRUE(command.waitForFinished(kProcessLimitMs));
        EXPECT_EQ(command.exitCode(), 0);
    }

    /// Starts `rule` and kills Mivo with SIGKILL as soon as an item whose name starts with `prefix` shows up
    /// in `folder` (watched from the moment the command is given: the work may start before the command has
    /// ended). Work short enough to end between two looks, on a loaded machine, tells so through `ended`:
    /// `undo` then puts back what it changed and the rule is started again.
    void killWhileMaking(const AutomationRule& rule, const QString& folder, const QString& prefix,
                         const std::function<bool()>& ended = {}, const std::function<void()>& undo = {}) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QProcess command;
            command.setProcessEnvironment(env);
            command.start(MIVO_BINARY,
                          {"trigger", "--kind", "shell", rule.id.toString(QUuid::WithoutBraces)});
            const QDeadlineTimer deadline(kProcessLimitMs);
            bool missed = false;
            while (namesStartingWith(folder, prefix).isEmpty() && !deadline.hasExpired()) {
                if (ended && ended()) {
                    missed = true;
                    break;
                }
                QThread::usleep(200);
            }
            if (!missed) {
                app.kill();
                EXPECT_TRUE(app.waitForFinished(10000));
                command.waitForFinished(kProcessLimitMs);
                return;
            }
            command.waitForFinished(kProcessLimitMs);
            undo();
        }
        ADD_FAILURE() << "every run of the rule ended before its " << prefix.toStdString()
                      << " item was seen";
    }

    void startAgain(int armed = 3) {
        output.clear();
        app.start(MIVO_BINARY, {});
        ASSERT_TRUE(waitForOutput(app, output, QStringLiteral("Armed %1 rules").arg(armed)))
            << output.toStdString();
    }

    SimulatedPlatform sim;
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    QTemporaryDir home;
    QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    QProcess app;
    QProcess server;
    QString output;
};

TEST_F(InterruptedActions, TheNextStartRemovesWhatKilledActionsLeftAndKeepsTheOnlyCopy) {
    // The move goes from another file system, so it copies first; the copy takes a while.
    QTemporaryDir memory(QStringLiteral("/dev/shm/mivo-interrupted-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const QString big = memory.filePath("big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'm');
        for (int i = 0; i < 512; ++i) {
            file.write(chunk);
        }
    }
    const QString downloads = QDir(home.path()).filePath("downloads");
    const QString moved = QDir(home.path()).filePath("moved");
    const QString written = QDir(home.path()).filePath("written");
    for (const QString& folder : {downloads, moved, written}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QString notes = written + "/notes.txt";
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before");
    }

    server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kStallingServer)});
    ASSERT_TRUE(server.waitForReadyRead(30000));
    const QString port = QString::fromLatin1(server.readLine().trimmed());

    const AutomationRule download =
        rule(QStringLiteral("action.web.download-from-url"),
             {{QStringLiteral("url"),
               RuleComponentValue::string(QStringLiteral("http://127.0.0.1:%1/big").arg(port))},
              {QStringLiteral("destinationFolder"), RuleComponentValue::string(downloads)}});
    const AutomationRule move = rule(QStringLiteral("action.file.move"),
                                     {{QStringLiteral("fileOrFolder"), selectedResource(big)},
                                      {QStringLiteral("destinationFolder"), selectedResource(moved)}});
    // Enough text that writing and flushing it takes a moment: the longest text a rules file
    // holds, of a character three bytes long in UTF-8.
    RuleTextComposition text;
    text.fragments.push_back(
        {RuleTextFragmentSource::customText, QString(kRuleTextLengthLimit, QChar(0x20AC)), std::nullopt});
    const AutomationRule write =
        rule(QStringLiteral("action.file.write"), {{QStringLiteral("file"), selectedResource(notes)},
                                                   {QStringLiteral("content"), text.componentValue()}});
    writeRules({download, move, write});

    // Killed while a download and a write are under way.
    app.setProcessEnvironment(env);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(waitForOutput(app, output, "Armed 3 rules")) << output.toStdString();
    trigger(download);
    ASSERT_TRUE(waitFor([&] {
        const QStringList partial = namesStartingWith(downloads, ".mivo-download-");
        return !partial.isEmpty() && QFileInfo(downloads + u'/' + partial.first()).size() > 0;
    })) << output.toStdString();
    // A write that ended unseen replaced the notes; they are put back before the next try.
    killWhileMaking(
        write, written, ".mivo-write-", [&] { return QFileInfo(notes).size() != qint64(strlen("before")); },
        [&] {
            QFile file(notes);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("before");
        });
    output += QString::fromUtf8(app.readAllStandardError() + app.readAllStandardOutput());
    ASSERT_EQ(namesStartingWith(downloads, ".mivo-download-").size(), 1) << output.toStdString();
    ASSERT_EQ(namesStartingWith(written, ".mivo-write-").size(), 1) << output.toStdString();

    // The next start removes both; then it is killed in the middle of a move.
    startAgain();
    EXPECT_TRUE(waitFor([&] {
        return namesStartingWith(downloads, ".mivo-download-").isEmpty() &&
               namesStartingWith(written, ".mivo-write-").isEmpty();
    }));
    QFile before(notes);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), "before");
    killWhileMaking(move, moved, ".mivo-file-operation-");
    ASSERT_EQ(namesStartingWith(moved, ".mivo-file-operation-").size(), 1);

    // A move killed between its two renames, as the record of an ended process shows it: the
    // temporary is the item itself.
    const StorageLocations locations = StorageLocations::under(QDir(home.path()).filePath("data"), {});
    const QString itemFolder = QDir(home.path()).filePath("items");
    ASSERT_TRUE(QDir().mkpath(itemFolder));
    const QString item = itemFolder + "/report.txt";
    {
        QFile file(item);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the only copy");
    }
    const QString onlyCopy =
        moved + "/.mivo-file-operation-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString record = TemporaryItemRecords(locations.temporaryRecordsFolder()).add({onlyCopy, item});
    ASSERT_FALSE(record.isEmpty());
    QStringList owner = record.split(u'-');
    owner[1] = QString::number(owner[1].toLongLong() + 1);
    ASSERT_TRUE(QFile::rename(locations.temporaryRecordsFolder() + u'/' + record,
                              locations.temporaryRecordsFolder() + u'/' + owner.join(u'-')));
    ASSERT_TRUE(QFile::rename(item, onlyCopy));

    // The last start removes the partial copy and keeps the item, and says where it is.
    startAgain();
    EXPECT_TRUE(waitFor([&] {
        return namesStartingWith(moved, ".mivo-file-operation-") ==
               QStringList{QFileInfo(onlyCopy).fileName()};
    })) << QDir(moved).entryList(QDir::Hidden | QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(waitForOutput(app, output, "Kept a temporary item")) << output.toStdString();
    // The move's source is whole where it was, and no record is left: each record goes once
    // its temporary is dealt with and told of, so the clean-up is waited for to its end.
    EXPECT_EQ(QFileInfo(big).size(), qint64(512) << 20);
    QFile kept(onlyCopy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the only copy");
    EXPECT_TRUE(waitFor([&] { return QDir(locations.temporaryRecordsFolder()).isEmpty(); }))
        << QDir(locations.temporaryRecordsFolder()).entryList(QDir::Files).join(' ').toStdString();
}

TEST_F(InterruptedActions, TheCopyOfAMoveEndsWithMivoSoTheNextStartRemovesIt) {
    // A folder of many small files from another file system: its copy runs for seconds.
    QTemporaryDir memory(QStringLiteral("/dev/shm/mivo-interrupted-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const QString many = memory.filePath("many");
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < 30000; ++i) {
        QFile file(QStringLiteral("%1/%2.txt").arg(many).arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString moved = QDir(home.path()).filePath("moved");
    ASSERT_TRUE(QDir().mkpath(moved));
    const AutomationRule move = rule(QStringLiteral("action.file.move"),
                                     {{QStringLiteral("fileOrFolder"), selectedResource(many)},
                                      {QStringLiteral("destinationFolder"), selectedResource(moved)}});
    writeRules(
        {move, rule(QStringLiteral("action.file.move"), {}), rule(QStringLiteral("action.file.move"), {})});

    app.setProcessEnvironment(env);
    startAgain(1);
    killWhileMaking(move, moved, ".mivo-file-operation-");
    ASSERT_EQ(namesStartingWith(moved, ".mivo-file-operation-").size(), 1);

    // The next start finds nothing writing the partial copy any more and removes it whole.
    startAgain(1);
    EXPECT_TRUE(waitFor([&] { return namesStartingWith(moved, ".mivo-file-operation-").isEmpty(); }))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("could not be removed"))) << output.toStdString();
    EXPECT_EQ(QDir(many).entryList(QDir::Files).size(), 30000);
}

TEST_F(InterruptedActions, AnImageWriteKilledHalfwayLeavesNothingUnderACacheNameAndIsRemovedNext) {
    // A photo of noise, stored uncompressed: reading it is quick, compressing it takes a while.
    const QString photo = QDir(home.path()).filePath("photo.png");
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525U + 1013904223U;
                line[x] = 0xFF000000U | (seed >> 8);
            }
        }
        ASSERT_TRUE(image.save(photo, "png", 100));
    }
    RuleImageSourceConfiguration source;
    source.path = photo;
    const AutomationRule convert =
        rule(QStringLiteral("action.image.convert"),
             {{QStringLiteral("sourceImage"), source.componentValue()},
              {QStringLiteral("conversion"),
               RuleComponentValue::dictionary(
                   {{QStringLiteral("format"), RuleComponentValue::string(QStringLiteral("png"))}})}});
    writeRules({convert});
    const QString screenshots = QDir(home.path()).filePath("cache/Mivo/Screenshots");

    app.setProcessEnvironment(env);
    startAgain(1);
    killWhileMaking(convert, screenshots, ".mivo-write-");
    ASSERT_EQ(namesStartingWith(screenshots, ".mivo-write-").size(), 1) << output.toStdString();
    // Nothing under a name of the cache: a later start would take a partial image for a whole one.
    EXPECT_EQ(QDir(screenshots).entryList(QDir::Files), QStringList());

    startAgain(1);
    EXPECT_TRUE(waitFor([&] { return namesStartingWith(screenshots, ".mivo-write-").isEmpty(); }))
        << output.toStdString();
    const QString records =
        StorageLocations::under(QDir(home.path()).filePath("data"), {}).temporaryRecordsFolder();
    EXPECT_TRUE(waitFor([&] { return QDir(records).isEmpty(); }))
        << QDir(records).entryList(QDir::Files).join(' ').toStdString();
}

// However Mivo ends (killed, or gone with its display), what it started for a run ends with it
// within 2 s: the whole process group of a shell step (the shell and a background child), and
// the recognition helper in the middle of a page.
TEST_F(InterruptedActions, NoProcessOfARunOutlivesMivo) {
    enum class Ending { killed, displayGone };
    enum class Work { shellGroup, recognition };
    struct Case {
        const char* name;
        Work work;
        Ending ending;
    };
    const Case cases[] = {
        {"a shell step's group, Mivo killed", Work::shellGroup, Ending::killed},
        {"a shell step's group, the display gone", Work::shellGroup, Ending::displayGone},
        {"the recognition helper, Mivo killed", Work::recognition, Ending::killed},
    };
    const QString marks = QDir(home.path()).filePath("marks");
    ASSERT_TRUE(QDir().mkpath(marks));
    const QString page = QDir(home.path()).filePath("page.png");
    ASSERT_TRUE(printedPage().save(page));

    // The shell writes its own pid (its group's) and its background child's once both run.
    const QString script =
        QStringLiteral("sleep 600 & echo $$ $! > '%1/pids.new' && mv '%1/pids.new' '%1/pids'; "
                       "while :; do sleep 1; done")
            .arg(marks);
    const AutomationRule shell =
        rule(QStringLiteral("action.run-shell-script"),
             {{QStringLiteral("script"),
               RuleScriptSourceConfiguration{RuleScriptSourceMode::text, script, {}, true}.componentValue()},
              {QStringLiteral("timeout"), RuleComponentValue::integer(600)}});
    RuleImageSourceConfiguration source;
    source.path = page;
    const AutomationRule recognize = rule(QStringLiteral("action.image.recognize-text-in-image"),
                                          {{QStringLiteral("sourceImage"), source.componentValue()}});
    writeRules({shell, recognize});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marks + "/pids");
        QProcess display;
        QProcessEnvironment appEnvironment = env;
        if (c.ending == Ending::displayGone) {
            // A display of Mivo's own, which the test can take away.
            display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            ASSERT_TRUE(display.waitForReadyRead(30000));
            appEnvironment.insert(QStringLiteral("DISPLAY"),
                                  u':' + QString::fromLatin1(display.readLine().trimmed()));
        }
        app.setProcessEnvironment(appEnvironment);
        startAgain(2);

        QList<qint64> left;
        qint64 group = 0;
        std::function<bool()> gone;
        if (c.work == Work::shellGroup) {
            trigger(shell);
            ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(marks + "/pids"); })) << output.toStdString();
            QFile pids(marks + "/pids");
            ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
            const QList<QByteArray> written = pids.readAll().trimmed().split(' ');
            ASSERT_EQ(written.size(), 2);
            group = written[0].toLongLong();
            left = runningMembersOf(group);
            ASSERT_TRUE(left.contains(group) && left.contains(written[1].toLongLong()));
            gone = [group] {
                return runningMembersOf(group).isEmpty();
            };
        } else {
            trigger(recognize);
            const std::optional<qint64> helper = helperWorkingFor(app);
            ASSERT_TRUE(helper) << output.toStdString();
            left = {*helper};
            const std::optional<ProcessStat> started = readProcessStat(*helper);
            ASSERT_TRUE(started);
            gone = [pid = *helper, ticks = started->startTicks] {
                const std::optional<ProcessStat> stat = readProcessStat(pid);
                return !stat || stat->startTicks != ticks || stat->state == 'Z';
            };
        }

        if (c.ending == Ending::killed) {
            app.kill();
        } else {
            display.kill();
        }
        ASSERT_TRUE(app.waitForFinished(30000));
        if (c.ending == Ending::displayGone) {
            // By itself: Qt ends the program when its display goes.
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
            display.waitForFinished(5000);
        }
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(waitFor(gone, 2000)) << "still running " << since.elapsed() << " ms after Mivo ended";
        // Whatever is left is ended here, so that the next case starts clean.
        for (const qint64 pid : left) {
            ::kill(pid_t(pid), SIGKILL);
        }
        if (group > 0) {
            ::kill(pid_t(-group), SIGKILL);
        }
    }
}

// Quitting in the middle of a page's recognition gives the recognition up: the helper ends, the
// run is logged as ended by the quit, and Mivo goes without waiting for the page.
TEST_F(InterruptedActions, QuittingDuringARecognitionEndsItsRunAndItsHelper) {
    const QString page = QDir(home.path()).filePath("page.png");
    ASSERT_TRUE(printedPage().save(page));
    RuleImageSourceConfiguration source;
    source.path = page;
    const AutomationRule recognize = rule(QStringLiteral("action.image.recognize-text-in-image"),
                                          {{QStringLiteral("sourceImage"), source.componentValue()}});
    writeRules({recognize});
    app.setProcessEnvironment(env);
    startAgain(1);
    trigger(recognize);
    const std::optional<qint64> helper = helperWorkingFor(app);
    ASSERT_TRUE(helper) << output.toStdString();

    QElapsedTimer quitting;
    quitting.start();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(60000));
    const qint64 quitMs = quitting.elapsed();
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    // Ended by Mivo, not left to run on: no process of that pid runs any more.
    EXPECT_FALSE(readProcessStat(*helper).has_value() && readProcessStat(*helper)->state != 'Z')
        << "the helper runs on";
    QString logged;
    const QString logs = StorageLocations::under(QDir(home.path()).filePath("data"), {}).logsFolder();
    QDirIterator files(logs, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            logged += QString::fromUtf8(file.readAll());
        }
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("runtime_shutdown")))
        << "quit after " << quitMs << " ms; the log:\n"
        << logged.right(4000).toStdString();
}

// The guard of the steps' groups, killed while Mivo runs, is replaced, and the new one guards the
// groups of the steps already running as well as the next step's.
TEST_F(InterruptedActions, AKilledGuardIsReplacedWithEveryGroupItHeld) {
    const QString marks = QDir(home.path()).filePath("marks");
    ASSERT_TRUE(QDir().mkpath(marks));
    const QString script = QStringLiteral("echo $$ > '%1/pid.new' && mv '%1/pid.new' '%1/pid'; "
                                          "while :; do sleep 1; done")
                               .arg(marks);
    const AutomationRule shell =
        rule(QStringLiteral("action.run-shell-script"),
             {{QStringLiteral("script"),
               RuleScriptSourceConfiguration{RuleScriptSourceMode::text, script, {}, true}.componentValue()},
              {QStringLiteral("timeout"), RuleComponentValue::integer(600)}});
    writeRules({shell});
    app.setProcessEnvironment(env);
    startAgain(1);
    QList<qint64> groups;
    const auto runStep = [&] {
        QFile::remove(marks + "/pid");
        trigger(shell);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(marks + "/pid"); })) << output.toStdString();
        QFile pid(marks + "/pid");
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        groups.append(pid.readAll().trimmed().toLongLong());
    };
    runStep();
    const auto runningGuard = [&]() -> std::optional<qint64> {
        for (const QString& entry :
             QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const std::optional<ProcessStat> stat = readProcessStat(entry.toLongLong());
            if (stat && stat->parentProcess == app.processId() &&
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry))
                    .symLinkTarget()
                    .endsWith(QStringLiteral("/mivo_process_group_guard"))) {
                return entry.toLongLong();
            }
        }
        return std::nullopt;
    };
    // The guard that holds the step's group may start a moment after the step.
    std::optional<qint64> guard;
    ASSERT_TRUE(waitFor([&] { return (guard = runningGuard()).has_value(); }))
        << "no guard runs beside the step";
    ::kill(pid_t(*guard), SIGKILL);
    // Its replacement, which holds every group, starts once Mivo sees the guard's end.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<qint64> next = runningGuard();
        return next && *next != *guard;
    })) << "no guard replaced the killed one";
    runStep();

    app.kill();
    ASSERT_TRUE(app.waitForFinished(30000));
    for (const qint64 group : std::as_const(groups)) {
        EXPECT_TRUE(waitFor([group] { return runningMembersOf(group).isEmpty(); }, 2000))
            << "the group " << group << " runs on";
        ::kill(pid_t(-group), SIGKILL);
    }
}

} // namespace
} // namespace mivo::test
