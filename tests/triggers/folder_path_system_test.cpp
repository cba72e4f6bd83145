#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "model/catalog/trigger_keys.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <source_location>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo::test {
namespace {

using namespace Qt::Literals::StringLiterals;

/// A file system that stops answering when told (tests/triggers/hanging_share_main.cpp), mounted
/// at `point` while this lives: it answers everything and is unmounted however the test ends.
class HangingShare {
public:
    explicit HangingShare(const QString& point)
        : m_point(QFile::encodeName(point)) {
        m_process.start(QStringLiteral(MIVO_HANGING_SHARE), {point});
        m_mounted = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "mounted";
    }
    ~HangingShare() {
        // The helper answers what waits, unmounts and ends once its input ends.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        ::umount2(m_point.constData(), MNT_DETACH);
    }
    HangingShare(const HangingShare&) = delete;
    HangingShare& operator=(const HangingShare&) = delete;

    bool mounted() const { return m_mounted; }
    void hang() { tell("hang", "hanging"); }
    void answer() { tell("answer", "answering"); }

private:
    void tell(const QByteArray& line, const QByteArray& acknowledgement) {
        m_process.write(line + '\n');
        ASSERT_TRUE(m_process.waitForBytesWritten(5000));
        ASSERT_TRUE(m_process.canReadLine() || m_process.waitForReadyRead(5000));
        ASSERT_EQ(m_process.readLine().trimmed(), acknowledgement);
    }

    QByteArray m_point;
    QProcess m_process;
    bool m_mounted = false;
};

/// The engine with the inotify folder watcher in place of the simulated one: folder rules on
/// paths whose links, parents, mounts and permissions change under them.
class FolderPathSystemTest : public ScriptTriggerEngineFixture {
protected:
    explicit FolderPathSystemTest(InotifyFolderWatcher::Options options = optionsWith(std::nullopt))
        : folders(clock, options) {
        platform.folders = &folders;
        realWorkInFlight = [this] {
            return folders.isBusy();
        };
        engine.reset();
        commonVariables = std::make_unique<LiveCommonVariables>(platform);
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }
    ~FolderPathSystemTest() override {
        engine.reset();
        commonVariables.reset();
    }

    /// The watcher's own bound, and a file system unanswered after 0.3 s of the test's time.
    static InotifyFolderWatcher::Options optionsWith(std::optional<int> watchLimit) {
        InotifyFolderWatcher::Options options;
        options.watchLimit = watchLimit;
        options.unansweredAfter = 300ms;
        return options;
    }

    static RuleTriggerArmingFailure failure(const QString& code, const QString& sentence) {
        return {FolderContentsChangedTriggerSupport::componentKey().rawValue(), code, sentence};
    }
    static RuleTriggerArmingFailure waitingFor(const QString& folder) {
        return failure(u"folder_watcher_unavailable"_s,
                       u"Waiting for the missing folder “"_s + folder + u"”."_s);
    }

    /// The rule's mark reads `wanted` with at most 1 s of the clock's time passed (the watch's
    /// settling, no retry), however long the real events and listings take: while the watcher
    /// waits for a walk, a listing or the mount table, the clock runs no faster than real time,
    /// so that a file system that does not answer is told from one that is slow.
    void shows(const AutomationRule& rule, const std::optional<RuleTriggerArmingFailure>& wanted,
               std::source_location where = std::source_location::current()) {
        const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "shows");
        auto left = 1000ms;
        QElapsedTimer sinceAdvance;
        sinceAdvance.start();
        const bool reached = detail::spinUntil(
            [&] {
                if (store.triggerFailure(rule.id) == wanted) {
                    return true;
                }
                if (left > 0ms && (!folders.isBusy() || sinceAdvance.elapsed() >= 10)) {
                    clock.advance(10ms);
                    left -= 10ms;
                    sinceAdvance.restart();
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

    InotifyFolderWatcher folders;
};

/// Bind mounts that end with the test, however it ends: made after the folders they use, so
/// that they are gone before those are removed.
class BindMounts {
public:
    ~BindMounts() {
        for (auto it = m_targets.rbegin(); it != m_targets.rend(); ++it) {
            ::umount2(it->constData(), MNT_DETACH);
        }
    }
    bool mount(const QString& source, const QString& target) {
        const QByteArray encoded = QFile::encodeName(target);
        if (::mount(QFile::encodeName(source).constData(), encoded.constData(), nullptr, MS_BIND, nullptr) !=
            0) {
            return false;
        }
        m_targets.push_back(encoded);
        return true;
    }
    bool unmount(const QString& target) {
        const QByteArray encoded = QFile::encodeName(target);
        const auto found = std::find(m_targets.begin(), m_targets.end(), encoded);
        if (found == m_targets.end() || ::umount2(encoded.constData(), 0) != 0) {
            return false;
        }
        m_targets.erase(found);
        return true;
    }

private:
    std::vector<QByteArray> m_targets;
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
    // The same link behind "..": resolved by the walk, after the folder before it.
    const AutomationRule dotted = folderRule(first + u"/../current"_s);
    const QString inbox = dir.path() + u"/parent/inbox"_s;
    ASSERT_TRUE(QDir().mkpath(inbox));
    const AutomationRule nested = folderRule(inbox);
    const AutomationRule old = folderRule(first);
    arm({linked, dotted, nested, old});
    // Seen through the link and in its own right.
    touch(link + u"/both"_s);
    EXPECT_EQ(runsAfter(3).size(), 3u);

    // Retargeted: the old folder runs only its own rule, the new one's earlier items are none
    // of the rule's business, and its next file is.
    const QString swap = dir.path() + u"/swap"_s;
    ASSERT_TRUE(QFile::link(second, swap));
    ASSERT_EQ(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(link).constData()), 0);
    addedRuns(first, u"old-target"_s, old);
    touch(second + u"/new-target"_s);
    auto retargeted = runsAfter(2);
    ASSERT_EQ(retargeted.size(), 2u);
    EXPECT_EQ(QSet<QUuid>({retargeted[0].ruleID, retargeted[1].ruleID}), QSet<QUuid>({linked.id, dotted.id}));

    // Removed: it waits; made again onto the first folder: watched there.
    ASSERT_TRUE(QFile::remove(link));
    shows(linked, waitingFor(link));
    ASSERT_TRUE(QFile::link(first, link));
    shows(linked, std::nullopt);
    touch(second + u"/left-behind"_s);
    touch(first + u"/back"_s);
    const auto runs = runsAfter(3);
    ASSERT_EQ(runs.size(), 3u);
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
    const QString otherCard = dir.path() + u"/other-card"_s;
    ASSERT_TRUE(QDir().mkpath(otherCard + u"/DCIM"_s));
    touch(otherCard + u"/DCIM/on-the-second-card"_s);
    // The mount point is there; the folder is on the drive.
    const QString media = dir.path() + u"/media"_s;
    ASSERT_TRUE(QDir().mkpath(media));
    const AutomationRule rule = folderRule(media + u"/DCIM"_s);
    // A mount point not made yet.
    const QString later = dir.path() + u"/later"_s;
    const AutomationRule second = folderRule(later + u"/DCIM"_s);
    arm({rule, second});
    shows(rule, waitingFor(media + u"/DCIM"_s));

    BindMounts mounts;
    if (!mounts.mount(card, media)) {
        GTEST_SKIP() << "no bind mount here: " << strerror(errno);
    }
    shows(rule, std::nullopt);
    addedRuns(media + u"/DCIM"_s, u"taken-later"_s, rule);

    // Made just before the drive is mounted on it, as the disk service does.
    ASSERT_TRUE(QDir().mkpath(later));
    ASSERT_TRUE(mounts.mount(card, later));
    shows(second, std::nullopt);
    touch(later + u"/DCIM/on-both"_s);
    EXPECT_EQ(runsAfter(2).size(), 2u);

    // A mount on no rule's way walks no path again.
    const quint64 walks = folders.walkCount();
    const quint64 reads = folders.mountTableReads();
    ASSERT_TRUE(QDir().mkpath(dir.path() + u"/elsewhere"_s));
    ASSERT_TRUE(mounts.mount(card, dir.path() + u"/elsewhere"_s));
    ASSERT_TRUE(spin([&] { return folders.mountTableReads() > reads; }));
    EXPECT_EQ(folders.walkCount(), walks);

    ASSERT_TRUE(mounts.unmount(media));
    shows(rule, waitingFor(media + u"/DCIM"_s));
    EXPECT_EQ(store.triggerFailure(second.id), std::nullopt);
    // Another card where the first one was: what it holds was there before it came.
    ASSERT_TRUE(mounts.mount(otherCard, media));
    shows(rule, std::nullopt);
    addedRuns(media + u"/DCIM"_s, u"taken-on-the-second-card"_s, rule);

    ASSERT_TRUE(mounts.unmount(later));
    shows(second, waitingFor(later + u"/DCIM"_s));
}

TEST_F(FolderPathSystemTest, AShareThatStopsAnsweringHoldsUpOnlyItsOwnRules) {
    QTemporaryDir dir;
    const QString point = dir.path() + u"/share"_s;
    const QString other = dir.path() + u"/other"_s;
    ASSERT_TRUE(QDir().mkpath(point) && QDir().mkpath(other));
    if (!QFile::exists(u"/dev/fuse"_s)) {
        GTEST_SKIP() << "no FUSE here";
    }
    HangingShare share(point);
    ASSERT_TRUE(share.mounted());
    const QString inbox = point + u"/inbox"_s;
    // The same folder reached through a link, whose change walks the way again.
    const QString link = dir.path() + u"/via"_s;
    ASSERT_TRUE(QFile::link(point, link));
    const AutomationRule onShare = folderRule(inbox);
    const AutomationRule throughLink = folderRule(link + u"/inbox"_s);
    const AutomationRule beside = folderRule(other);
    const auto notAnswering = [](const QString& folder) {
        return failure(u"folder_not_answering"_s,
                       u"Waiting for the folder “"_s + folder + u"”, whose drive does not answer."_s);
    };

    // Hung before the rules are armed: they say so, and nothing else waits for them (a loop
    // held up fails the spins), an unrelated mount neither.
    share.hang();
    arm({onShare, throughLink, beside});
    shows(onShare, notAnswering(inbox));
    shows(throughLink, notAnswering(link + u"/inbox"_s));
    EXPECT_EQ(store.triggerFailure(beside.id), std::nullopt);
    addedRuns(other, u"while-hung"_s, beside);
    BindMounts mounts;
    ASSERT_TRUE(QDir().mkpath(dir.path() + u"/unrelated"_s));
    ASSERT_TRUE(mounts.mount(other, dir.path() + u"/unrelated"_s));
    addedRuns(other, u"after-a-mount"_s, beside);

    share.answer();
    shows(onShare, std::nullopt);
    shows(throughLink, std::nullopt);
    touch(inbox + u"/answered"_s);
    EXPECT_EQ(runsAfter(2).size(), 2u);

    // Hung while watched: a change on the way walks it, and the walk waits.
    share.hang();
    const QString swap = dir.path() + u"/swap"_s;
    ASSERT_TRUE(QFile::link(point, swap));
    ASSERT_EQ(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(link).constData()), 0);
    shows(throughLink, notAnswering(link + u"/inbox"_s));
    EXPECT_EQ(store.triggerFailure(onShare.id), std::nullopt);
    addedRuns(other, u"while-hung-again"_s, beside);
    share.answer();
    shows(throughLink, std::nullopt);
    touch(inbox + u"/answered-again"_s);
    EXPECT_EQ(runsAfter(2).size(), 2u);
}

/// The same with a bound on the folders watched at once, standing in for the system's
/// (`fs.inotify.max_user_watches`, shared by every program of the user).
class FolderWatchLimitSystemTest : public FolderPathSystemTest {
protected:
    static constexpr int kLimit = 12;
    FolderWatchLimitSystemTest()
        : FolderPathSystemTest(optionsWith(kLimit)) {}
};

TEST_F(FolderWatchLimitSystemTest, FoldersPastTheLimitAreMarkedAndTakenUpWhenAWatchIsGivenBack) {
    QTemporaryDir dir;
    std::vector<AutomationRule> rules;
    QHash<QUuid, QString> folderOf;
    for (int i = 0; i < 10; ++i) {
        const QString folder = dir.path() + u"/folder-"_s + QString::number(i);
        rules.push_back(folderRule(folder));
        folderOf.insert(rules.back().id, folder);
    }
    arm(rules);
    const int way = folders.watchedFolderCount();
    ASSERT_LT(way, kLimit - 2);
    const int room = kLimit - way;
    const auto limitReached = [&](const AutomationRule& rule) {
        return failure(u"folder_watch_limit"_s,
                       u"The folder “"_s + folderOf.value(rule.id) +
                           u"” cannot be watched: the system’s limit of watched folders "
                           u"(fs.inotify.max_user_watches) is reached."_s);
    };
    // Each rule of `among` is armed or says why not (time moving on), and no other way.
    const auto split = [&](const std::vector<AutomationRule>& among) {
        std::vector<AutomationRule> armed;
        std::vector<AutomationRule> marked;
        for (const AutomationRule& rule : among) {
            const auto mark = store.triggerFailure(rule.id);
            if (mark == std::nullopt) {
                armed.push_back(rule);
            } else if (mark == limitReached(rule)) {
                marked.push_back(rule);
            }
        }
        return std::pair(armed, marked);
    };
    const auto settlesInto = [&](const std::vector<AutomationRule>& among, std::size_t armedCount) {
        EXPECT_TRUE(spin([&] {
            clock.advance(10ms);
            const auto [armed, marked] = split(among);
            return armed.size() == armedCount && armed.size() + marked.size() == among.size();
        }));
        return split(among);
    };

    // Made while Mivo runs: as many as there is room for are watched, the others are marked.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(QDir().mkpath(dir.path() + u"/folder-"_s + QString::number(i)));
    }
    const auto [armed, marked] = settlesInto(rules, static_cast<std::size_t>(room));
    ASSERT_FALSE(armed.empty() || marked.empty());
    for (const AutomationRule& rule : armed) {
        addedRuns(folderOf.value(rule.id), u"seen"_s, rule);
    }

    // A folder removed gives its watch back: a marked rule is taken up, and runs.
    const QString removed = folderOf.value(armed[0].id);
    ASSERT_TRUE(QDir(removed).removeRecursively());
    shows(armed[0], waitingFor(removed));
    std::vector<AutomationRule> left(rules);
    std::erase_if(left, [&](const AutomationRule& rule) { return rule.id == armed[0].id; });
    const auto [after, stillMarked] = settlesInto(left, static_cast<std::size_t>(room));
    ASSERT_EQ(stillMarked.size(), marked.size() - 1);
    const auto takenUp = std::find_if(marked.begin(), marked.end(), [&](const AutomationRule& rule) {
        return store.triggerFailure(rule.id) == std::nullopt;
    });
    ASSERT_NE(takenUp, marked.end());
    addedRuns(folderOf.value(takenUp->id), u"taken-up"_s, *takenUp);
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
