#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "model/catalog/trigger_keys.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <source_location>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo::test {
namespace {

using namespace Qt::Literals::StringLiterals;

/// The engine with the inotify folder watcher in place of the simulated one: folder rules on
/// paths whose links, parents, mounts and permissions change under them.
class FolderPathSystemTest : public ScriptTriggerEngineFixture {
protected:
    FolderPathSystemTest() {
        platform.folders = &folders;
        engine.reset();
        commonVariables = std::make_unique<LiveCommonVariables>(platform);
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }
    ~FolderPathSystemTest() override {
        engine.reset();
        commonVariables.reset();
    }

    static RuleTriggerArmingFailure failure(const QString& code, const QString& sentence) {
        return {FolderContentsChangedTriggerSupport::componentKey().rawValue(), code, sentence};
    }
    static RuleTriggerArmingFailure waitingFor(const QString& folder) {
        return failure(u"folder_watcher_unavailable"_s,
                       u"Waiting for the missing folder “"_s + folder + u"”."_s);
    }

    /// The rule's mark reads `wanted` with at most 1 s of the clock's time passed (the watch's
    /// settling, no retry), however long the real events and listings take.
    void shows(const AutomationRule& rule, const std::optional<RuleTriggerArmingFailure>& wanted,
               std::source_location where = std::source_location::current()) {
        const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "shows");
        auto left = 1000ms;
        const bool reached = detail::spinUntil(
            [&] {
                if (store.triggerFailure(rule.id) == wanted) {
                    return true;
                }
                if (left > 0ms) {
                    clock.advance(10ms);
                    left -= 10ms;
                }
                return false;
            },
            10000ms);
        EXPECT_TRUE(reached)
            << "never " << (wanted ? wanted->message.toStdString() : "armed") << ", but "
            << store.triggerFailure(rule.id).value_or(RuleTriggerArmingFailure{}).message.toStdString();
    }

    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.close();
    }
    static QString nameOf(const RecordingActionHandler::Run& run) {
        return *run.event.payload.values.at(run.event.componentKey.rawValue() + u".name"_s).asString();
    }
    /// A file added to `folder` runs `rule` alone, reporting that file.
    void addedRuns(const QString& folder, const QString& name, const AutomationRule& rule,
                   std::source_location where = std::source_location::current()) {
        const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "addedRuns");
        touch(folder + u'/' + name);
        const auto runs = runsAfter(1);
        ASSERT_EQ(runs.size(), 1u) << name.toStdString();
        EXPECT_EQ(runs[0].ruleID, rule.id);
        EXPECT_EQ(nameOf(runs[0]), name);
    }

    InotifyFolderWatcher folders{clock};
};

TEST_F(FolderPathSystemTest, ARuleFollowsItsPathThroughLinksRetargetedAndParentsRenamed) {
    QTemporaryDir dir;
    const QString first = dir.path() + u"/first"_s;
    const QString second = dir.path() + u"/second"_s;
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    touch(second + u"/there-before"_s);
    const QString link = dir.path() + u"/current"_s;
    ASSERT_TRUE(QFile::link(first, link));
    // Through the link, and below a parent that will be renamed.
    const AutomationRule linked = folderRule(link);
    const QString inbox = dir.path() + u"/parent/inbox"_s;
    ASSERT_TRUE(QDir().mkpath(inbox));
    const AutomationRule nested = folderRule(inbox);
    const AutomationRule old = folderRule(first);
    arm({linked, nested, old});
    // Seen through the link and in its own right.
    touch(link + u"/both"_s);
    EXPECT_EQ(runsAfter(2).size(), 2u);

    // Retargeted: the old folder runs only its own rule, the new one's earlier items are none
    // of the rule's business, and its next file is.
    const QString swap = dir.path() + u"/swap"_s;
    ASSERT_TRUE(QFile::link(second, swap));
    ASSERT_EQ(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(link).constData()), 0);
    addedRuns(first, u"old-target"_s, old);
    addedRuns(second, u"new-target"_s, linked);

    // Removed: it waits; made again onto the first folder: watched there.
    ASSERT_TRUE(QFile::remove(link));
    shows(linked, waitingFor(link));
    ASSERT_TRUE(QFile::link(first, link));
    shows(linked, std::nullopt);
    touch(second + u"/left-behind"_s);
    touch(first + u"/back"_s);
    const auto runs = runsAfter(2);
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& run : runs) {
        EXPECT_EQ(nameOf(run), u"back");
    }

    // The parent renamed away: the rule waits, and a new folder at the path runs it.
    const QString parent = dir.path() + u"/parent"_s;
    ASSERT_TRUE(QDir().rename(parent, dir.path() + u"/renamed"_s));
    shows(nested, waitingFor(inbox));
    touch(dir.path() + u"/renamed/inbox/moved-along"_s);
    ASSERT_TRUE(QDir().mkpath(inbox));
    shows(nested, std::nullopt);
    addedRuns(inbox, u"new-folder"_s, nested);
}

TEST_F(FolderPathSystemTest, ADriveMountedOnThePathIsWatchedAndUnmountedIsWaitedFor) {
    QTemporaryDir dir;
    const QString card = dir.path() + u"/card"_s;
    ASSERT_TRUE(QDir().mkpath(card + u"/DCIM"_s));
    touch(card + u"/DCIM/taken-before"_s);
    // The mount point is there; the folder is on the drive.
    const QString media = dir.path() + u"/media"_s;
    ASSERT_TRUE(QDir().mkpath(media));
    const AutomationRule rule = folderRule(media + u"/DCIM"_s);
    // A mount point not made yet.
    const QString later = dir.path() + u"/later"_s;
    const AutomationRule second = folderRule(later + u"/DCIM"_s);
    arm({rule, second});
    shows(rule, waitingFor(media + u"/DCIM"_s));

    // Each mount ends with the test, however it ends, before its folders are removed.
    std::vector<QByteArray> mounted;
    const auto unmountAll = qScopeGuard([&] {
        for (const QByteArray& target : mounted) {
            ::umount2(target.constData(), MNT_DETACH);
        }
    });
    const auto mount = [&](const QString& target) {
        const QByteArray encoded = QFile::encodeName(target);
        if (::mount(QFile::encodeName(card).constData(), encoded.constData(), nullptr, MS_BIND, nullptr) !=
            0) {
            return false;
        }
        mounted.push_back(encoded);
        return true;
    };
    if (!mount(media)) {
        GTEST_SKIP() << "no bind mount here: " << strerror(errno);
    }
    shows(rule, std::nullopt);
    addedRuns(media + u"/DCIM"_s, u"taken-later"_s, rule);

    // Made just before the drive is mounted on it, as the disk service does.
    ASSERT_TRUE(QDir().mkpath(later));
    ASSERT_TRUE(mount(later));
    shows(second, std::nullopt);
    touch(later + u"/DCIM/on-both"_s);
    EXPECT_EQ(runsAfter(2).size(), 2u);

    ASSERT_EQ(::umount2(QFile::encodeName(media).constData(), 0), 0);
    mounted.erase(mounted.begin());
    shows(rule, waitingFor(media + u"/DCIM"_s));
    EXPECT_EQ(store.triggerFailure(second.id), std::nullopt);
    ASSERT_EQ(::umount2(QFile::encodeName(later).constData(), 0), 0);
    mounted.clear();
    shows(second, waitingFor(later + u"/DCIM"_s));
}

TEST_F(FolderPathSystemTest, AnUnreadableFolderIsWatchedOnceReadableAndDelaysNoOtherRule) {
    // Root reads every folder: the process acts as another user meanwhile.
    QTemporaryDir dir(u"/tmp/mivo-folder-XXXXXX"_s);
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::chown(root.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    struct Restore {
        ~Restore() {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    } restore;
    ASSERT_EQ(::setegid(65534), 0);
    ASSERT_EQ(::seteuid(65534), 0);

    const QString locked = dir.path() + u"/locked"_s;
    const QString other = dir.path() + u"/other"_s;
    ASSERT_TRUE(QDir().mkpath(locked) && QDir().mkpath(other));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const AutomationRule unreadable = folderRule(locked);
    const AutomationRule beside = folderRule(other);
    arm({unreadable, beside});
    shows(unreadable, failure(u"folder_unreadable"_s, u"The folder “"_s + locked + u"” cannot be read."_s));
    EXPECT_EQ(store.triggerFailure(beside.id), std::nullopt);

    // The other folder's marks change as soon as its watch tells, whatever the unreadable one says.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(QDir(other).removeRecursively());
        shows(beside, waitingFor(other));
        ASSERT_TRUE(QDir().mkpath(other));
        shows(beside, std::nullopt);
    }

    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
    shows(unreadable, std::nullopt);
    addedRuns(locked, u"readable-now"_s, unreadable);
}

} // namespace
} // namespace mivo::test
