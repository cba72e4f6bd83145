#include "model/document/rule_document_limits.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "storage/file_operations.h"
#include "storage/rule_file_coding.h"
#include "storage/rule_file_recovery.h"
#include "storage/rule_storage_operations.h"
#include "storage/storage_file_error.h"
#include "storage/storage_preparation.h"
#include "storage_test_documents.h"
#include "storage_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mivo {
namespace {

using test::exists;
using test::namesIn;
using test::readFile;
using test::sampleDocument;
using test::utc;
using test::writeFile;

/// The message of the RuleCodedError that `call` throws; fails the test when it throws none.
template <typename Call> QString failure(Call&& call) {
    try {
        call();
    } catch (const RuleCodedError& error) {
        return error.message();
    }
    ADD_FAILURE() << "expected a coded error";
    return {};
}

template <typename Call> QString failureCode(Call&& call) {
    try {
        call();
    } catch (const RuleCodedError& error) {
        return error.code();
    }
    ADD_FAILURE() << "expected a coded error";
    return {};
}

class RuleStorageTest : public ::testing::Test {
protected:
    void SetUp() override { prepareStorage(storage.locations(), now); }

    RuleStorageContext context() const {
        return {storage.locations(), RuleBackupCalendar("UTC", "de_DE"), now};
    }
    RuleLoadResult load() { return loadRules(context(), handled); }
    void save(const RuleFile& file) { saveRules(context(), file, handled); }
    std::vector<RuleBackupSnapshot> list() { return listRuleBackups(context(), handled); }
    RuleFile restore(const QString& id, const RuleFile& current) {
        return restoreRuleBackup(context(), id, current, handled);
    }
    QString latest(const QString& name) const {
        return storage.locations().backupsFolder() + "/Latest/" + name;
    }
    QString folder() const { return storage.locations().rulesFolder(); }

    /// Every file under the data root with its bytes.
    std::map<QString, QByteArray> tree() const {
        std::map<QString, QByteArray> files;
        QDirIterator it(storage.locations().applicationFolder, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = readFile(path);
        }
        return files;
    }

    QStringList quarantined() const {
        return namesIn(folder()).filter(QRegularExpression("^rules\\.corrupt-"));
    }

    test::TemporaryStorage storage;
    QString rules = storage.rulesFile();
    QDateTime now = utc("2025-01-31T10:00:00Z");
    std::vector<HandledStorageError> handled;
};

TEST_F(RuleStorageTest, NoRulesFileLoadsAnEmptyDocumentAndWritesNothing) {
    const RuleLoadResult result = load();
    EXPECT_EQ(result.file, RuleFile{});
    EXPECT_FALSE(result.recovery);
    EXPECT_FALSE(exists(rules));
}

TEST_F(RuleStorageTest, AnotherSchemaVersionFailsAndTouchesNothing) {
    writeFile(latest("rules.backup.1.json"), encodeRuleFile(sampleDocument()));
    // Whatever else the document holds, the version decides first.
    for (const QByteArray content :
         {R"({"schemaVersion": 2})", R"({"schemaVersion": 2, "rules": "nonsense"})"}) {
        SCOPED_TRACE(content.toStdString());
        writeFile(rules, content);
        const auto before = tree();
        EXPECT_EQ(failure([&] { load(); }), "Unsupported rules schema version 2.");
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(failure([&] { save(sampleDocument()); }), "Unsupported rules schema version 2.");
        EXPECT_EQ(tree(), before);
        EXPECT_TRUE(handled.empty());
    }
}

TEST_F(RuleStorageTest, AZeroByteRulesFileIsReplacedByTheFirstValidBackup) {
    const QByteArray backup = encodeRuleFile(sampleDocument(7));
    writeFile(rules, "");
    writeFile(latest("rules.backup.1.json"), backup);

    const RuleLoadResult result = load();

    EXPECT_EQ(result.file, sampleDocument(7));
    EXPECT_EQ(readFile(rules), backup);
    ASSERT_EQ(quarantined().size(), 1);
    const QString name = quarantined().first();
    EXPECT_TRUE(
        QRegularExpression("^rules\\.corrupt-2025-01-31T10-00-00Z-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                           "[0-9A-F]{4}-[0-9A-F]{12}\\.json$")
            .match(name)
            .hasMatch())
        << name.toStdString();
    EXPECT_EQ(readFile(folder() + "/" + name), QByteArray());

    ASSERT_TRUE(result.recovery);
    EXPECT_EQ(result.recovery->method, RuleRecoveryReport::Method::restoredFromBackup);
    EXPECT_EQ(result.recovery->backupTier, RuleBackupTier::latest);
    EXPECT_EQ(result.recovery->backupFileName, "rules.backup.1.json");
    EXPECT_EQ(result.recovery->quarantineFileName, name);
    EXPECT_TRUE(result.recovery->damage.startsWith("Invalid rules file: "));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].code, "rules_file_recovered_from_backup");
}

TEST_F(RuleStorageTest, InvalidCandidatesAreSkippedInOrder) {
    writeFile(rules, "{");
    writeFile(latest("rules.backup.1.json"), R"({"schemaVersion": 2})");
    writeFile(latest("rules.backup.2.json"), "");
    writeFile(storage.locations().backupsFolder() + "/rules.backup.3.json",
              encodeRuleFile(sampleDocument(3)));
    writeFile(storage.locations().backupsFolder() + "/Minutes/rules.minute.2025-01-31-09-00.json",
              encodeRuleFile(sampleDocument(9)));

    const RuleLoadResult result = load();
    EXPECT_EQ(result.file, sampleDocument(3));
    EXPECT_EQ(result.recovery->backupFileName, "rules.backup.3.json");
}

TEST_F(RuleStorageTest, ANewerMinuteBackupWinsOverAnOlderDailyOne) {
    writeFile(rules, "[]");
    writeFile(storage.locations().backupsFolder() + "/Daily/rules.daily.2025-01-30.json",
              encodeRuleFile(sampleDocument(1)), utc("2025-01-30T20:00:00Z"));
    writeFile(storage.locations().backupsFolder() + "/Minutes/rules.minute.2025-01-31-09-00.json",
              encodeRuleFile(sampleDocument(2)), utc("2025-01-31T09:00:00Z"));
    EXPECT_EQ(load().file, sampleDocument(2));
}

TEST_F(RuleStorageTest, AZeroByteRulesFileWithoutBackupFailsAndStaysAsItIs) {
    writeFile(rules, "");
    EXPECT_TRUE(failure([&] { load(); }).startsWith("Invalid rules file: "));
    EXPECT_EQ(readFile(rules), QByteArray());
    EXPECT_TRUE(quarantined().isEmpty());
}

TEST_F(RuleStorageTest, RepairKeepsWhatIsSoundAndReportsWhatItDropped) {
    RuleFile damaged = sampleDocument();
    AutomationRule duplicate = damaged.rules[1];
    duplicate.title = "Second copy";
    damaged.rules.push_back(duplicate);
    AutomationRule orphan = test::rule(30, test::trigger(31));
    orphan.title = "Orphan";
    orphan.metadata.groupID = test::uuid(99);
    orphan.metadata.groupOrder = 5;
    orphan.metadata.rootOrder = 300;
    damaged.rules.push_back(orphan);
    AutomationRule rootless = test::rule(40, test::action(41));
    rootless.title = "Rootless";
    damaged.rules.push_back(rootless);
    AutomationRule nested = test::rule(50, test::trigger(51, {test::action(52, {test::trigger(53)})}));
    nested.title = "Nested trigger";
    damaged.rules.push_back(nested);
    RuleGroup twin = damaged.groups[0];
    twin.title = "Twin group";
    damaged.groups.push_back(twin);
    const QByteArray bytes = encodeRuleFile(damaged);
    writeFile(rules, bytes);

    const RuleLoadResult result = load();

    RuleFile expected = sampleDocument();
    orphan.metadata.groupID.reset();
    orphan.metadata.groupOrder.reset();
    expected.rules.push_back(orphan);
    EXPECT_EQ(result.file, expected);
    EXPECT_EQ(result.file.rules[2].metadata.rootOrder, 300);
    EXPECT_EQ(readFile(rules), encodeRuleFile(expected));
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_EQ(readFile(folder() + "/" + quarantined().first()), bytes);

    ASSERT_TRUE(result.recovery);
    EXPECT_EQ(result.recovery->method, RuleRecoveryReport::Method::repaired);
    using Item = RuleRecoveryReport::DroppedItem;
    EXPECT_EQ(result.recovery->droppedRules, (std::vector<Item>{{test::uuid(20), "Second copy"},
                                                                {test::uuid(40), "Rootless"},
                                                                {test::uuid(50), "Nested trigger"}}));
    EXPECT_EQ(result.recovery->droppedGroups, (std::vector<Item>{{test::uuid(1), "Twin group"}}));
    EXPECT_EQ(result.recovery->damage,
              "Invalid rules file: Duplicate group id " + uuidText(test::uuid(1)) + ".");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0],
              (HandledStorageError{"rules_file_repaired", {{"droppedRules", 3}, {"droppedGroups", 1}}}));
}

TEST_F(RuleStorageTest, NothingToRepairFailsWithTheLoadsOwnValidationError) {
    RuleFile damaged;
    damaged.rules.push_back(test::rule(1, test::action(2)));
    damaged.rules.push_back(test::rule(3, test::condition(4)));
    writeFile(rules, encodeRuleFile(damaged));
    EXPECT_EQ(failure([&] { load(); }),
              "Invalid rules file: Rule " + uuidText(test::uuid(1)) + " root node must be a trigger.");
    EXPECT_TRUE(quarantined().isEmpty());
}

TEST_F(RuleStorageTest, RecoveryStopsWhenTheRulesFileChangedMeanwhile) {
    // The rules file holds other bytes than the load read: someone saved it meanwhile.
    writeFile(rules, "newer content");
    writeFile(latest("rules.backup.1.json"), encodeRuleFile(sampleDocument()));
    const auto before = tree();
    RuleFile broken = sampleDocument();
    broken.rules.push_back(broken.rules[0]);
    const QByteArray damaged = encodeRuleFile(broken);
    const QString expected = "The rules file changed while recovery was in progress. Recovery was stopped to "
                             "protect the newer file.";
    EXPECT_EQ(failure([&] { recoverFromBackups(damaged, rules, now); }), expected);
    EXPECT_EQ(failure([&] { repairRuleFile(damaged, rules, now); }), expected);
    EXPECT_EQ(tree(), before);
}

TEST_F(RuleStorageTest, SavingWritesBackupsOnlyWhenAFileIsReplaced) {
    save(sampleDocument(1));
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(1)));
    EXPECT_TRUE(namesIn(storage.locations().backupsFolder() + "/Latest").isEmpty());

    save(sampleDocument(2));
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(2)));
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), encodeRuleFile(sampleDocument(1)));
    EXPECT_EQ(readFile(latest("rules.backup.json")), encodeRuleFile(sampleDocument(1)));
    EXPECT_EQ(namesIn(storage.locations().backupsFolder() + "/Minutes").size(), 1);
    EXPECT_EQ(load().file, sampleDocument(2));
}

TEST_F(RuleStorageTest, ASaveNeverOverwritesADamagedOrInvalidFile) {
    struct Case {
        const char* name;
        RuleFile document;
        QByteArray onDisk;
        QString error;
    };
    RuleFile twoVersions = sampleDocument();
    twoVersions.schemaVersion = 2;
    RuleFile duplicateRules = sampleDocument();
    duplicateRules.rules.push_back(duplicateRules.rules[0]);
    const QString duplicate = "Invalid rules file: Duplicate rule id " + uuidText(test::uuid(10)) + ".";
    // Fails while it is written out, after the first block of the file is.
    RuleFile unwritable = sampleDocument();
    unwritable.rules[1].title = QString(3 << 20, QLatin1Char('a'));
    unwritable.rules[1].metadata.rootOrder = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"unwritable document given", unwritable, encodeRuleFile(sampleDocument(1)),
         "A number that is not finite cannot be written."},
        {"version 2 given", twoVersions, encodeRuleFile(sampleDocument(1)),
         "Unsupported rules schema version 2."},
        {"invalid document given", duplicateRules, encodeRuleFile(sampleDocument(1)), duplicate},
        {"damaged file on disk", sampleDocument(2), "{", ""},
        {"invalid file on disk", sampleDocument(2), encodeRuleFile(duplicateRules), duplicate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(rules, c.onDisk);
        const auto before = tree();
        const QString message = failure([&] { save(c.document); });
        if (!c.error.isEmpty()) {
            EXPECT_EQ(message, c.error);
        }
        EXPECT_EQ(tree(), before);
    }
}

/// What `call` threw, run on a thread of its own; "still running" when it has not ended within
/// 10 s (a read that waits on a pipe, or reads a device that never ends), the thread left behind.
template <typename Call> QString outcomeWithin10s(Call call) {
    auto result = std::make_shared<std::promise<QString>>();
    std::future<QString> ended = result->get_future();
    std::thread([call = std::move(call), result] {
        try {
            call();
            result->set_value(QStringLiteral("no error"));
        } catch (const RuleCodedError& error) {
            result->set_value(error.code() + QLatin1Char(' ') + error.message());
        }
    }).detach();
    if (ended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        return QStringLiteral("still running");
    }
    return ended.get();
}

TEST_F(RuleStorageTest, WhatIsNoRegularFileOrTooLargeIsRefusedUnreadAndLeftAsItIs) {
    // The sample document with its first title `bytes` long, as a hand-made file may hold it.
    const auto withTitleOf = [](qsizetype bytes) {
        RuleFile document = sampleDocument(2);
        document.rules[0].title = QStringLiteral("TITLE");
        return encodeRuleFile(document).replace("\"TITLE\"", '"' + QByteArray(bytes, 'x') + '"');
    };
    // The sample document with one more member of `count` zeros, as a hand-made file may hold it.
    const auto withZerosOf = [](int count) {
        QByteArray text = encodeRuleFile(sampleDocument(2));
        return text.insert(text.indexOf('{') + 1,
                           "\n  \"extra\" : [" + QByteArray("0,").repeated(count - 1) + "0],");
    };
    const QByteArray manyZeros = withZerosOf(20000);
    const QString device = '"' + rules + "\" is a device, not a regular file, so it is not read.";
    const QString large =
        '"' + rules + "\" is larger than 1 GiB, the most that is read of it, so it is not read.";
    struct Case {
        const char* name;
        std::function<void()> make;
        QString error;
    };
    const std::vector<Case> cases{
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(rules)), 0); },
         "file_refused " + device},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(rules), 0600), 0); },
         "file_refused \"" + rules + "\" is a named pipe, not a regular file, so it is not read."},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(rules)); },
         "file_refused \"" + rules + "\" is a folder, not a regular file, so it is not read."},
        {"sparse file past the bound",
         [&] {
             writeFile(rules, "");
             ASSERT_EQ(::truncate(QFile::encodeName(rules), kRuleFileByteLimit + 1), 0);
         },
         "file_refused " + large},
        {"rules file", [&] { writeFile(rules, encodeRuleFile(sampleDocument(2))); }, "no error"},
        {"a title past the bound", [&] { writeFile(rules, withTitleOf(kRuleTextLengthLimit + 1)); },
         "file_refused \"" + rules +
             "\" holds a text longer than 1,048,576 characters, the most that is read of one text, so it is "
             "not read."},
        {"a title at the bound", [&] { writeFile(rules, withTitleOf(kRuleTextLengthLimit)); }, "no error"},
        {"many small values", [&] { writeFile(rules, manyZeros); },
         "file_refused \"" + rules + "\" holds more than " +
             QLocale(QLocale::English).toString(qint64(ruleDocumentValueLimit(manyZeros.size()))) +
             " values, the most that is read of a file of its size, so it is not read."},
        {"a few thousand small values", [&] { writeFile(rules, withZerosOf(3000)); }, "no error"},
    };
    // A sound backup that a recovery or a save's rotation would otherwise take or replace.
    writeFile(latest("rules.backup.1.json"), encodeRuleFile(sampleDocument(7)));
    const auto backups = [&] {
        std::map<QString, QByteArray> files;
        QDirIterator it(storage.locations().backupsFolder(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = readFile(path);
        }
        return files;
    };
    const auto before = backups();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(rules);
        QDir(rules).removeRecursively();
        c.make();
        const QStringList names = namesIn(folder());
        const std::optional<FileAttributes> made = entryAttributes(rules);
        ASSERT_TRUE(made);

        EXPECT_EQ(outcomeWithin10s([this] { load(); }), c.error);
        if (c.error != "no error") {
            EXPECT_EQ(outcomeWithin10s([this] { save(sampleDocument(5)); }), c.error);
        }

        const std::optional<FileAttributes> after = entryAttributes(rules);
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->isSameItem(*made));
        EXPECT_EQ(after->size, made->size);
        EXPECT_EQ(after->modifiedAt, made->modifiedAt);
        EXPECT_EQ(backups(), before);
        EXPECT_EQ(namesIn(folder()), names);
        EXPECT_TRUE(quarantined().isEmpty());
    }
}

/// The text of the symbolic link at `path`; empty when none stands there.
QString linkText(const QString& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, length));
}

/// Links to make, each a path and the text it holds.
using Links = std::vector<std::pair<QString, QString>>;

void makeLinks(const Links& links) {
    for (const auto& [path, text] : links) {
        ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()), 0)
            << path.toStdString();
    }
}

void expectLinksAsMade(const Links& links) {
    for (const auto& [path, text] : links) {
        const std::optional<FileAttributes> entry = entryAttributes(path);
        ASSERT_TRUE(entry) << path.toStdString();
        EXPECT_TRUE(entry->isSymbolicLink) << path.toStdString();
        EXPECT_EQ(linkText(path), text) << path.toStdString();
    }
}

// A rules file a dotfile manager keeps as a link: read, saved, restored and recovered through the
// link, which stays; the backups stay beside the link.
TEST_F(RuleStorageTest, ALinkedRulesFileIsWrittenWhereItsLinkLeadsAndTheLinkStays) {
    const QString linked = storage.root() + "/Linked";
    const QString target = linked + "/rules.json";
    const QString hop = storage.root() + "/hop";
    struct Case {
        const char* name;
        Links links;
    };
    const std::vector<Case> cases{
        {"absolute", {{rules, target}}},
        {"relative to the link's folder", {{rules, "../../../Linked/rules.json"}}},
        {"chain", {{rules, hop}, {hop, "Linked/rules.json"}}},
    };
    const auto encoded = [](int n) {
        return encodeRuleFile(sampleDocument(n));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir(linked).removeRecursively();
        QFile::remove(hop);
        prepareStorage(storage.locations(), now);
        writeFile(target, encoded(1));
        makeLinks(c.links);
        RuleFileMemory memory;
        RuleStorageContext remembering = context();
        remembering.memory = &memory;

        EXPECT_EQ(loadRules(remembering, handled).file, sampleDocument(1));
        saveRules(remembering, sampleDocument(2), handled);
        // Its own untouched write: the backups become further names for the file itself.
        saveRules(remembering, sampleDocument(3), handled);
        expectLinksAsMade(c.links);
        EXPECT_EQ(readFile(target), encoded(3));
        EXPECT_EQ(namesIn(linked), QStringList{"rules.json"});
        EXPECT_EQ(namesIn(folder()), (QStringList{"Backups", "rules.json"}));
        for (const auto& [name, n] :
             {std::pair{"rules.backup.1.json", 2}, std::pair{"rules.backup.2.json", 1}}) {
            const std::optional<FileAttributes> backup = entryAttributes(latest(name));
            ASSERT_TRUE(backup) << name;
            EXPECT_TRUE(backup->isRegularFile) << name;
            EXPECT_EQ(readFile(latest(name)), encoded(n)) << name;
        }

        EXPECT_EQ(restore("latest:rules.backup.2.json", sampleDocument(3)), sampleDocument(1));
        expectLinksAsMade(c.links);
        EXPECT_EQ(readFile(target), encoded(1));
        EXPECT_EQ(namesIn(linked), QStringList{"rules.json"});

        // Damaged where the link leads: the backup goes there, the quarantine beside the link.
        writeFile(target, "{");
        const RuleLoadResult recovered = load();
        ASSERT_TRUE(recovered.recovery);
        expectLinksAsMade(c.links);
        EXPECT_EQ(readFile(target), readFile(latest("rules.backup.1.json")));
        EXPECT_EQ(namesIn(linked), QStringList{"rules.json"});
        EXPECT_EQ(quarantined().size(), 1);
    }
}

// A link that leads nowhere is a rules file that cannot be read: it says why, and nothing is
// written, neither through the link nor in its place, until it leads somewhere.
TEST_F(RuleStorageTest, ALinkThatLeadsNowhereIsUnreadableAndLeftAsItIs) {
    const QString unmounted = storage.root() + "/Unmounted";
    const QString other = storage.root() + "/other";
    const QString loop = "Could not open \"" + rules + "\": Too many levels of symbolic links.";
    struct Case {
        const char* name;
        Links links;
        QString error;
    };
    const std::vector<Case> cases{
        {"target's folder not there",
         {{rules, unmounted + "/rules.json"}},
         "Could not open \"" + unmounted + "/rules.json\": No such file or directory."},
        {"loop", {{rules, other}, {other, rules}}, loop},
        {"itself", {{rules, "rules.json"}}, loop},
    };
    // Backups a recovery or a save's rotation would otherwise take or replace.
    save(sampleDocument(1));
    save(sampleDocument(2));
    QFile::remove(rules);
    const auto before = tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(rules);
        QFile::remove(other);
        makeLinks(c.links);

        EXPECT_EQ(failure([&] { load(); }), c.error);
        EXPECT_EQ(failure([&] { save(sampleDocument(5)); }), c.error);
        EXPECT_EQ(failureCode([&] { restore("latest:rules.backup.1.json", sampleDocument(5)); }),
                  "storage_file_operation_failed");

        expectLinksAsMade(c.links);
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(namesIn(folder()), (QStringList{"Backups", "rules.json"}));
        EXPECT_FALSE(exists(unmounted));
        EXPECT_TRUE(quarantined().isEmpty());
    }

    // The folder it leads to comes: the file there is the rules file.
    QFile::remove(rules);
    QFile::remove(other);
    makeLinks(cases.front().links);
    writeFile(unmounted + "/rules.json", encodeRuleFile(sampleDocument(3)));
    EXPECT_EQ(load().file, sampleDocument(3));
    save(sampleDocument(4));
    expectLinksAsMade(cases.front().links);
    EXPECT_EQ(readFile(unmounted + "/rules.json"), encodeRuleFile(sampleDocument(4)));
}

// A file that grows past the bound while it is read is refused too, without reading on.
TEST(FileOperationsBoundTest, AReadStopsOneBytePastTheBound) {
    test::TemporaryStorage storage;
    const QString path = storage.root() + "/file";
    writeFile(path, QByteArray(100, 'a'));
    EXPECT_EQ(readRegularFile(path, 100), QByteArray(100, 'a'));
    EXPECT_EQ(failureCode([&] { readRegularFile(path, 99); }), "file_refused");
    EXPECT_EQ(failure([&] { readRegularFile(path, 99); }),
              '"' + path + "\" is larger than 99 bytes, the most that is read of it, so it is not read.");
}

TEST_F(RuleStorageTest, AFileChangedSinceItWasLastReadOrWrittenIsCheckedInFull) {
    RuleFileMemory memory;
    RuleStorageContext remembering = context();
    remembering.memory = &memory;
    saveRules(remembering, sampleDocument(1), handled);

    // Changed by someone else into another valid document: backed up like any other.
    writeFile(rules, encodeRuleFile(sampleDocument(3)));
    saveRules(remembering, sampleDocument(2), handled);
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), encodeRuleFile(sampleDocument(3)));
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(2)));

    // Damaged in place after a save, then after a load, keeping its size: never overwritten.
    for (const bool afterLoad : {false, true}) {
        SCOPED_TRACE(afterLoad ? "after a load" : "after a save");
        if (afterLoad) {
            writeFile(rules, encodeRuleFile(sampleDocument(4)));
            EXPECT_EQ(loadRules(remembering, handled).file, sampleDocument(4));
        }
        QByteArray damaged = readFile(rules);
        damaged[damaged.size() - 1] = ' '; // the closing brace
        writeFile(rules, damaged);
        const auto before = tree();
        EXPECT_EQ(failure([&] { saveRules(remembering, sampleDocument(5), handled); }),
                  failure([&] { decodeValidatedRules(damaged); }));
        EXPECT_EQ(tree(), before);
    }
}

// A save remembers the version of the file it wrote, so that it need not read it again; any
// change since must still show.
TEST_F(RuleStorageTest, AFileChangedInPlaceKeepingItsSizeAndTimeIsCheckedInFull) {
    RuleFileMemory memory;
    RuleStorageContext remembering = context();
    remembering.memory = &memory;
    saveRules(remembering, sampleDocument(1), handled);
    struct stat saved {};
    ASSERT_EQ(::stat(QFile::encodeName(rules).constData(), &saved), 0);

    // At once (in the same tick of the file system's clock), in place, and with the
    // modification time set back to the one it had.
    const int fd = ::open(QFile::encodeName(rules).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, " ", 1, saved.st_size - 1), 1); // the closing brace
    ::close(fd);
    const struct timespec times[2] = {{0, UTIME_OMIT}, saved.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(rules).constData(), times, 0), 0);
    struct stat changed {};
    ASSERT_EQ(::stat(QFile::encodeName(rules).constData(), &changed), 0);
    ASSERT_EQ(changed.st_ino, saved.st_ino);
    ASSERT_EQ(changed.st_size, saved.st_size);

    const QByteArray damaged = readFile(rules);
    const auto before = tree();
    EXPECT_EQ(failure([&] { saveRules(remembering, sampleDocument(2), handled); }),
              failure([&] { decodeValidatedRules(damaged); }));
    EXPECT_EQ(tree(), before);

    // The very bytes it wrote, put back as another file: known by their content.
    writeFile(rules, encodeRuleFile(sampleDocument(2)));
    saveRules(remembering, sampleDocument(3), handled);
    const QByteArray third = readFile(rules);
    removeEntry(rules);
    writeFile(rules, third);
    saveRules(remembering, sampleDocument(4), handled);
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), third);
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(4)));
}

// The file a save replaces whole becomes its backups when nothing else wrote it: no copy.
TEST_F(RuleStorageTest, ItsOwnUntouchedFileBecomesTheBackupAndOthersAreCopied) {
    RuleFileMemory memory;
    RuleStorageContext remembering = context();
    remembering.memory = &memory;
    const auto status = [](const QString& path) {
        struct stat result {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &result), 0) << path.toStdString();
        return result;
    };
    saveRules(remembering, sampleDocument(1), handled);
    const struct stat first = status(rules);
    saveRules(remembering, sampleDocument(2), handled);
    EXPECT_EQ(status(latest("rules.backup.1.json")).st_ino, first.st_ino);
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), encodeRuleFile(sampleDocument(1)));
    EXPECT_EQ(status(rules).st_nlink, 1u) << "the rules file shares its item with no backup";

    // Written in place by someone else: they may write into it again, so it is copied.
    writeFile(rules, encodeRuleFile(sampleDocument(3)));
    const struct stat others = status(rules);
    saveRules(remembering, sampleDocument(4), handled);
    EXPECT_NE(status(latest("rules.backup.1.json")).st_ino, others.st_ino);
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), encodeRuleFile(sampleDocument(3)));
    EXPECT_EQ(readFile(latest("rules.backup.2.json")), encodeRuleFile(sampleDocument(1)));
    EXPECT_EQ(status(rules).st_nlink, 1u);
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(4)));
}

// A save of the very bytes the file holds, as last written or read, leaves the file and its
// backups alone; the next save of another document is backed up as ever.
TEST_F(RuleStorageTest, ASaveOfTheBytesTheFileHoldsWritesNothing) {
    RuleFileMemory memory;
    RuleStorageContext remembering = context();
    remembering.memory = &memory;
    saveRules(remembering, sampleDocument(1), handled);
    saveRules(remembering, sampleDocument(2), handled);
    for (const bool afterLoad : {false, true}) {
        SCOPED_TRACE(afterLoad ? "after a load" : "after a save");
        if (afterLoad) {
            EXPECT_EQ(loadRules(remembering, handled).file, sampleDocument(2));
        }
        const auto before = tree();
        const std::optional<FileVersion> version = readFileVersion(rules);
        saveRules(remembering, sampleDocument(2), handled);
        EXPECT_EQ(tree(), before) << "no backup rotated, no temporary left";
        EXPECT_EQ(readFileVersion(rules), version) << "the file itself not replaced";
    }
    saveRules(remembering, sampleDocument(3), handled);
    EXPECT_EQ(readFile(rules), encodeRuleFile(sampleDocument(3)));
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), encodeRuleFile(sampleDocument(2)));
    EXPECT_EQ(readFile(latest("rules.backup.2.json")), encodeRuleFile(sampleDocument(1)));
}

// The file is read in blocks of a megabyte: a change anywhere, its length included, tells it
// from the remembered bytes.
TEST_F(RuleStorageTest, TheMemoryTellsAFileFromItsBytesAcrossBlocks) {
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char('a' + i % 23);
    }
    RuleFileMemory memory;
    const QString path = folder() + "/remembered.json";
    writeFile(path, bytes);
    EXPECT_FALSE(memory.holdsFile(folder() + "/missing.json")) << "nothing remembered, nothing read";
    memory.remember(bytes);
    EXPECT_TRUE(memory.holds(bytes));
    EXPECT_TRUE(memory.holdsFile(path));

    const auto changedAt = [&](qsizetype at) {
        QByteArray changed = bytes;
        changed[at] = '!';
        return changed;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } others[] = {
        {"first byte", changedAt(0)},
        {"last byte of the first block", changedAt(1024 * 1024 - 1)},
        {"in the last block", changedAt(bytes.size() - 5)},
        {"one byte shorter", bytes.left(bytes.size() - 1)},
        {"one byte longer", bytes + "a"},
        {"the first block alone", bytes.left(1024 * 1024)},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        writeFile(path, other.bytes);
        EXPECT_FALSE(memory.holdsFile(path));
        EXPECT_FALSE(memory.holds(other.bytes));
    }
}

TEST_F(RuleStorageTest, ListingShowsEveryRestorePointInTierOrder) {
    EXPECT_TRUE(list().empty());

    save(sampleDocument(1));
    std::vector<RuleBackupSnapshot> snapshots = list();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].id, "current:rules.json");
    EXPECT_TRUE(snapshots[0].validation.isValid());
    EXPECT_TRUE(snapshots[0].matchesCurrentRules);
    EXPECT_EQ(snapshots[0].ruleTitles, (QStringList{"Hotkey v1", "Schedule v1"}));
    EXPECT_EQ(snapshots[0].groupTitles, QStringList{"Group v1"});
    EXPECT_EQ(snapshots[0].byteCount, encodeRuleFile(sampleDocument(1)).size());

    const QString backups = storage.locations().backupsFolder();
    writeFile(backups + "/Minutes/rules.minute.2025-01-31-09-00.json", encodeRuleFile(sampleDocument(1)),
              utc("2025-01-31T09:00:00Z"));
    writeFile(backups + "/Daily/rules.daily.2025-01-29.json", encodeRuleFile(sampleDocument(2)),
              utc("2025-01-29T18:00:00Z"));
    writeFile(backups + "/Weekly/rules.weekly.2025-W04.json", R"({"schemaVersion": 2, "rules": []})");
    writeFile(backups + "/Monthly/rules.monthly.2024-12.json", "");
    writeFile(latest("rules.backup.1.json"), encodeRuleFile(sampleDocument(1)), utc("2025-01-31T08:00:00Z"));
    writeFile(latest("rules.backup.2.json"), encodeRuleFile(sampleDocument(2)), utc("2025-01-31T08:30:00Z"));

    snapshots = list();
    QStringList ids;
    for (const RuleBackupSnapshot& snapshot : snapshots) {
        ids.append(snapshot.id);
    }
    EXPECT_EQ(ids,
              (QStringList{"current:rules.json", "latest:rules.backup.2.json", "latest:rules.backup.1.json",
                           "minutes:rules.minute.2025-01-31-09-00.json", "daily:rules.daily.2025-01-29.json",
                           "weekly:rules.weekly.2025-W04.json", "monthly:rules.monthly.2024-12.json"}));
    EXPECT_TRUE(snapshots[3].matchesCurrentRules);
    EXPECT_EQ(snapshots[3].createdAt, utc("2025-01-31T09:00:00Z"));
    EXPECT_FALSE(snapshots[4].matchesCurrentRules);
    EXPECT_EQ(snapshots[4].ruleTitles, (QStringList{"Hotkey v2", "Schedule v2"}));
    EXPECT_EQ(snapshots[5].validation, RuleBackupValidation::invalid("Unsupported rules schema version 2."));
    EXPECT_TRUE(snapshots[5].ruleTitles.isEmpty());
    EXPECT_FALSE(snapshots[6].validation.isValid());
    EXPECT_EQ(snapshots[6].byteCount, 0);

    EXPECT_EQ(failure([&] { restore("weekly:rules.weekly.2025-W04.json", sampleDocument(1)); }),
              "The selected Rule backup cannot be restored: Unsupported rules schema version 2.");
}

TEST_F(RuleStorageTest, RestoreSwapsTheBackupInByteForByteAfterABeforeRestoreCopy) {
    save(sampleDocument(1));
    save(sampleDocument(2));
    // Written by another encoder: the restore must keep these bytes, not re-encode them.
    const QByteArray backup = encodeRuleFile(sampleDocument(1)).replace("  ", "    ");
    writeFile(latest("rules.backup.1.json"), backup);

    RuleFile edited = sampleDocument(2);
    edited.rules[0].title = "Edited since the save";
    EXPECT_EQ(restore("latest:rules.backup.1.json", edited), sampleDocument(1));
    EXPECT_EQ(readFile(rules), backup);
    EXPECT_EQ(readFile(latest("rules.backup.1.json")), backup);
    const QString beforeRestore = storage.locations().backupsFolder() + "/Before Restore";
    ASSERT_EQ(namesIn(beforeRestore).size(), 1);
    EXPECT_TRUE(namesIn(beforeRestore).first().startsWith("rules.before-restore.2025-01-31T10-00-00Z-"));
    EXPECT_EQ(readFile(beforeRestore + "/" + namesIn(beforeRestore).first()), encodeRuleFile(edited));
    EXPECT_EQ(namesIn(folder()), (QStringList{"Backups", "rules.json"}));

    // The caller's document already equals a backup: no second copy.
    restore("latest:rules.backup.1.json", sampleDocument(1));
    EXPECT_EQ(namesIn(beforeRestore).size(), 1);
}

TEST_F(RuleStorageTest, BeforeRestoreKeepsTheFiveNewestCopies) {
    save(sampleDocument(1));
    save(sampleDocument(2));
    for (int i = 0; i < 6; ++i) {
        now = now.addSecs(60);
        restore("latest:rules.backup.1.json", sampleDocument(100 + i));
    }
    const QStringList copies = namesIn(storage.locations().backupsFolder() + "/Before Restore");
    ASSERT_EQ(copies.size(), 5);
    EXPECT_TRUE(copies.first().startsWith("rules.before-restore.2025-01-31T10-02-00Z-"));
}

TEST_F(RuleStorageTest, RestoreRefusesWhatIsNoLongerThere) {
    save(sampleDocument(1));
    for (const QString id : {"current:rules.json", "latest:rules.backup.1.json", "bogus"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(failure([&] { restore(id, sampleDocument(1)); }),
                  "The selected Rule backup is no longer available.");
    }
}

TEST_F(RuleStorageTest, RestoreStopsWhenTheRulesFileChangesDuringIt) {
    save(sampleDocument(1));
    save(sampleDocument(2));
    // Another process writes the rules file while the restore has the backup staged.
    RuleStorageContext restoring = context();
    restoring.whileRestoring = [&] {
        writeFile(rules, "written by someone else");
    };
    const QString code = failureCode(
        [&] { restoreRuleBackup(restoring, "latest:rules.backup.1.json", sampleDocument(3), handled); });
    EXPECT_EQ(code, "primary_changed_during_recovery");
    EXPECT_EQ(readFile(rules), "written by someone else");
    EXPECT_EQ(namesIn(folder()), (QStringList{"Backups", "rules.json"}));
}

TEST(RuleFileCodingTest, EncodingIsStableAndDecodingChecksTheHeaderFirst) {
    EXPECT_EQ(encodeRuleFile(sampleDocument()), encodeRuleFile(sampleDocument()));
    EXPECT_EQ(decodeValidatedRules(encodeRuleFile(sampleDocument())), sampleDocument());
    try {
        decodeValidatedRules(R"({"rules": []})");
        FAIL();
    } catch (const RuleRepositoryError& error) {
        EXPECT_EQ(error.kind(), RuleRepositoryError::Kind::invalidRuleFile);
    }
}

} // namespace
} // namespace mivo
