#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_folder_watcher.h"
#include "triggers/folder_contents_changed_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Support = FolderContentsChangedTriggerSupport;

void writeFile(const QString& path, const QByteArray& data = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

Support::Snapshot snapshotOf(const QString& folder) {
    const auto listing = listFolderEntries(folder);
    EXPECT_TRUE(listing.has_value());
    return Support::snapshotOf(folder, listing.value_or(QList<FolderEntry>()));
}

QString valueOf(const RuleTriggerEvent& event, const QString& name) {
    const auto& values = event.payload.values;
    const auto it = values.find(Support::componentKey().rawValue() + u'.' + name);
    if (it == values.end()) {
        return QStringLiteral("<none>");
    }
    if (const QString* text = it->second.asString()) {
        return *text;
    }
    return QString::number(it->second.integerValue().value_or(-1));
}

TEST(FolderContentsChangedTriggerSupport, ParsesConfigurations) {
    using Values = RuleComponentValue::Dictionary;
    const auto text = [](const QString& value) {
        return RuleComponentValue::string(value);
    };
    struct Case {
        Values values;
        QString folder;
        QString change;
        QString failure;
    };
    const QString home = QDir::homePath();
    const std::vector<Case> cases{
        {{{u"folder"_s, text(u" ~/Downloads/ "_s)}, {u"change"_s, text(u"added"_s)}},
         home + u"/Downloads"_s,
         u"added"_s,
         {}},
        {{{u"folder"_s, text(u"/tmp//a/./b/"_s)}, {u"change"_s, text(u" Renamed\n"_s)}},
         u"/tmp/a/b"_s,
         u"renamed"_s,
         {}},
        {{{u"folder"_s, RuleComponentValue::integer(4)}, {u"change"_s, text(u"added"_s)}},
         {},
         {},
         u"The monitored folder is unavailable."_s},
        {{}, {}, {}, u"The monitored folder is unavailable."_s},
        {{{u"folder"_s, text(u"  \n"_s)}, {u"change"_s, text(u"added"_s)}},
         {},
         {},
         u"The monitored folder is empty."_s},
        {{{u"folder"_s, text(u"/tmp"_s)}, {u"change"_s, text(u"modified"_s)}},
         {},
         {},
         u"The folder change filter is unsupported."_s},
        {{{u"folder"_s, text(u"/tmp"_s)}}, {}, {}, u"The folder change filter is unsupported."_s},
    };
    for (const Case& c : cases) {
        try {
            const auto target = Support::parseSubscription(c.values);
            EXPECT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
            EXPECT_EQ(target.folderPath, c.folder);
            EXPECT_EQ(target.changeFilter, c.change);
            const RuleTriggerSubscriptionKey key{
                Support::componentKey(),
                Support::subscriptionSignature(target.folderPath, target.changeFilter)};
            const auto decoded = Support::decodeSubscription(key);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->folderPath, c.folder);
            EXPECT_EQ(decoded->changeFilter, c.change);
        } catch (const RuleTriggerReconcileFailure& failure) {
            EXPECT_EQ(failure.code(), u"trigger_configuration_invalid");
            EXPECT_EQ(failure.message(), c.failure);
        }
    }
}

TEST(FolderContentsChangedTriggerSupport, ComparesListingsOfARealFolder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + u"/a.txt"_s);
    writeFile(root + u"/gone.md"_s);
    writeFile(root + u"/.hidden"_s);
    writeFile(root + u"/edited"_s, "one");
    QDir(root).mkdir(u"sub"_s);
    ASSERT_TRUE(QFile::link(root + u"/a.txt"_s, root + u"/link"_s));
    const Support::Snapshot before = snapshotOf(root);
    // Links and hidden names are no items.
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(before.at(root + u"/sub"_s).kind, u"folder");
    EXPECT_EQ(before.at(root + u"/gone.md"_s).fileExtension, u"md");

    ASSERT_TRUE(QFile::rename(root + u"/a.txt"_s, root + u"/b.txt"_s));
    // Created before the removal: a freed inode number may be given to the next file.
    writeFile(root + u"/new.txt"_s);
    ASSERT_TRUE(QFile::remove(root + u"/gone.md"_s));
    writeFile(root + u"/edited"_s, "two, longer");
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    const auto events = Support::changeEvents(root, before, snapshotOf(root), at);

    QStringList seen;
    for (const Support::Event& event : events) {
        seen.append(event.change + u' ' + event.name + u'<' + event.previousName + u' ' +
                    QString::number(event.fileCount));
        EXPECT_EQ(event.eventTime, at);
        EXPECT_EQ(event.folderPath, root);
    }
    EXPECT_EQ(seen.join(u'|'), (QStringList{u"renamed b.txt<a.txt 4"_s, u"added new.txt<new.txt 4"_s,
                                            u"removed gone.md<gone.md 4"_s}
                                    .join(u'|')));
    EXPECT_EQ(events[0].previousFileExtension, u"txt");
    EXPECT_EQ(events[0].previousPath, root + u"/a.txt"_s);

    // The last item goes: "fileCount" 0.
    QTemporaryDir single;
    writeFile(single.path() + u"/only"_s);
    const Support::Snapshot one = snapshotOf(single.path());
    ASSERT_TRUE(QFile::remove(single.path() + u"/only"_s));
    const auto last = Support::changeEvents(single.path(), one, snapshotOf(single.path()), at);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].change, u"removed");
    EXPECT_EQ(last[0].fileCount, 0);
    const auto payload = Support::payload(last[0]);
    EXPECT_EQ(payload.size(), 8u);
    EXPECT_EQ(*payload.at(u"kind"_s).asString(), u"file");
    EXPECT_EQ(payload.at(u"fileCount"_s).integerValue(), 0);
}

TEST(FolderContentsChangedTriggerSupport, EventsComeInCodePointOrderOfComposedPaths) {
    // UTF-16 order would put the emoji (a surrogate pair) before the full-width letter, and the
    // decomposed "e" + accent before "f"; composed code points order them the other way.
    const QString folder = u"/watched"_s;
    const QStringList names{u"\U0001F600"_s, u"\uFF21"_s, u"e\u0301"_s, u"f"_s, u"B"_s};
    Support::Snapshot current;
    for (const QString& name : names) {
        current[folder + u'/' + name] = {name, folder + u'/' + name, u"file"_s, {}, {}, {}, {}};
    }
    const auto events = Support::changeEvents(folder, {}, current, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    QStringList order;
    for (const Support::Event& event : events) {
        order.append(event.name);
    }
    EXPECT_EQ(order, (QStringList{u"B"_s, u"f"_s, u"e\u0301"_s, u"\uFF21"_s, u"\U0001F600"_s}));
}

TEST(FolderContentsChangedTriggerSupport, AFolderThatCannotBeListedIsNoEmptyOne) {
    EXPECT_FALSE(listFolderEntries(u"/nonexistent/folder"_s).has_value());
    QTemporaryDir dir;
    writeFile(dir.path() + u"/file"_s);
    EXPECT_FALSE(listFolderEntries(dir.path() + u"/file"_s).has_value());
    EXPECT_EQ(listFolderEntries(dir.path()).value_or(QList<FolderEntry>()).size(), 1);
}

class FolderProviderTest : public ::testing::Test {
protected:
    RuleTriggerSubscriptionKey keyOf(const QString& folder, const QString& change) const {
        return {Support::componentKey(), Support::subscriptionSignature(folder, change)};
    }

    std::optional<RuleTriggerReconcileFailure> failureOf(const RuleTriggerSubscriptionKeySet& keys) {
        try {
            runTask(provider.update(keys));
        } catch (const RuleTriggerReconcileFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    std::optional<QString> failedUpdate(const RuleTriggerSubscriptionKeySet& keys) {
        try {
            runTask(provider.update(keys));
        } catch (const RuleTriggerReconcileFailure& failure) {
            return failure.code();
        }
        return std::nullopt;
    }

    /// What `update` threw, once it ended.
    static QCoro::Task<std::optional<RuleTriggerReconcileFailure>> failureIn(QCoro::Task<void> update) {
        try {
            co_await std::move(update);
        } catch (const RuleTriggerReconcileFailure& failure) {
            co_return failure;
        }
        co_return std::nullopt;
    }

    /// Announces activity on `folder` and lets the debounce run out.
    std::vector<RuleTriggerEvent> settle(const QString& folder) {
        folders.notify(folder);
        clock.advance(199ms);
        EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());
        clock.advance(1ms);
        return takeEvents(*provider.eventStream());
    }

    QTemporaryDir dir;
    QString folder = dir.path();
    SimulatedClock clock;
    SimulatedFolderWatcher folders;
    FolderContentsChangedTriggerProvider provider{folders, clock};
};

TEST_F(FolderProviderTest, SubscriptionsOnOneFolderShareAWatchAndGetTheirKindOfChange) {
    const auto added = keyOf(folder, u"added"_s);
    const auto removed = keyOf(folder, u"removed"_s);
    EXPECT_FALSE(failedUpdate({added, removed}));
    EXPECT_EQ(folders.watchedPaths(), QStringList{folder});

    writeFile(folder + u"/report.pdf"_s);
    // A burst: the debounce starts again with each announcement.
    folders.notify(folder);
    clock.advance(150ms);
    const auto events = settle(folder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, added);
    EXPECT_EQ(valueOf(events[0], u"name"_s), u"report.pdf");
    EXPECT_EQ(valueOf(events[0], u"fileCount"_s), u"1");
    EXPECT_EQ(valueOf(events[0], u"folderPath"_s), folder);

    // The same set again keeps the watch and its listing: nothing is reported twice.
    EXPECT_FALSE(failedUpdate({added, removed}));
    EXPECT_TRUE(settle(folder).empty());

    EXPECT_FALSE(failedUpdate({}));
    EXPECT_TRUE(folders.watchedPaths().isEmpty());
}

TEST_F(FolderProviderTest, AKeyThatCannotBeServedFailsAloneAndTheOthersAreWatched) {
    QTemporaryDir other;
    const auto good = keyOf(other.path(), u"added"_s);
    const QChar separator(0x1F);
    const RuleTriggerSubscriptionKey broken{
        Support::componentKey(), Support::subscriptionSignature(folder, u"added"_s) + separator + u"x"_s};
    writeFile(folder + u"/plain"_s);
    const auto plain = keyOf(folder + u"/plain"_s, u"added"_s);
    const auto missing = keyOf(folder + u"/missing"_s, u"added"_s);
    const auto failure = failureOf({good, broken, plain, missing});
    ASSERT_TRUE(failure);
    struct Part {
        QString code;
        RuleTriggerSubscriptionKeySet keys;
        bool retried;
    };
    std::vector<Part> parts;
    for (const RuleTriggerReconcileFailure& each : failure->each()) {
        parts.push_back({each.code(), each.subscriptionKeys(), each.isWorthRetrying()});
    }
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].code, u"folder_subscription_invalid");
    EXPECT_EQ(parts[0].keys, RuleTriggerSubscriptionKeySet{broken});
    // A file where the folder should be, and nothing at all: both wait, each named.
    EXPECT_EQ(parts[1].code, u"folder_watcher_unavailable");
    EXPECT_EQ(parts[1].keys, RuleTriggerSubscriptionKeySet{missing});
    EXPECT_EQ(failure->each()[1].message(), u"Waiting for the missing folder “"_s + folder + u"/missing”."_s);
    EXPECT_EQ(parts[2].keys, RuleTriggerSubscriptionKeySet{plain});
    EXPECT_FALSE(parts[0].retried || parts[1].retried || parts[2].retried)
        << "asking again within moments hears the same";
    QStringList followed{folder + u"/missing"_s, folder + u"/plain"_s, other.path()};
    followed.sort();
    EXPECT_EQ(folders.watchedPaths(), followed) << "the missing ones are followed";

    // The good folder reports on.
    writeFile(other.path() + u"/new"_s);
    const auto events = settle(other.path());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, good);

    // A watch that cannot start fails its folder's keys alone, and the registry may ask again.
    folders.setRefusesWatches(true);
    QTemporaryDir third;
    const auto refused = failureOf({good, keyOf(third.path(), u"added"_s)});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), u"folder_watcher_start_failed");
    EXPECT_EQ(refused->subscriptionKeys(), RuleTriggerSubscriptionKeySet{keyOf(third.path(), u"added"_s)});
    EXPECT_TRUE(refused->isWorthRetrying());
    EXPECT_EQ(folders.watchedPaths(), QStringList{other.path()});
}

TEST_F(FolderProviderTest, AFolderThatComesOrGoesAsksForItsKeysAgain) {
    const QString watched = folder + u"/later/inbox"_s;
    const auto key = keyOf(watched, u"added"_s);
    ASSERT_TRUE(failureOf({key}));
    TaskProbe<bool> request(provider.eventStream()->nextUpdateRequest());
    // Still missing: nothing to say.
    EXPECT_TRUE(settle(watched).empty());
    EXPECT_FALSE(request.done());

    ASSERT_TRUE(QDir().mkpath(watched));
    EXPECT_TRUE(settle(watched).empty()) << "the first listing is the baseline";
    ASSERT_TRUE(request.done());
    EXPECT_FALSE(failureOf({key})) << "served once it is there";
    writeFile(watched + u"/first"_s);
    ASSERT_EQ(settle(watched).size(), 1u);

    TaskProbe<bool> again(provider.eventStream()->nextUpdateRequest());
    ASSERT_TRUE(QDir(folder + u"/later"_s).removeRecursively());
    EXPECT_TRUE(settle(watched).empty());
    ASSERT_TRUE(again.done());
    const auto failure = failureOf({key});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), u"folder_watcher_unavailable");
}

TEST_F(FolderProviderTest, TenFilesCopiedAtOnceAreTenEventsInPathOrderWithOneTimestamp) {
    ASSERT_FALSE(failedUpdate({keyOf(folder, u"added"_s)}));
    for (int i = 9; i >= 0; --i) {
        writeFile(folder + u"/file-"_s + QString::number(i));
    }
    const auto events = settle(folder);
    ASSERT_EQ(events.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(valueOf(events[static_cast<std::size_t>(i)], u"name"_s), u"file-"_s + QString::number(i));
        EXPECT_EQ(events[static_cast<std::size_t>(i)].timestamp, events[0].timestamp);
    }
}

TEST_F(FolderProviderTest, AFolderDeletedYieldsNothingAndRecreatedEmptyReportsItsOldItemsRemoved) {
    const QString watched = folder + u"/watched"_s;
    ASSERT_TRUE(QDir().mkdir(watched));
    writeFile(watched + u"/one"_s);
    writeFile(watched + u"/two"_s);
    ASSERT_FALSE(failedUpdate({keyOf(watched, u"removed"_s)}));

    ASSERT_TRUE(QDir(watched).removeRecursively());
    EXPECT_TRUE(settle(watched).empty());
    ASSERT_TRUE(QDir().mkdir(watched));
    const auto events = settle(watched);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(valueOf(events[0], u"name"_s), u"one");
    EXPECT_EQ(valueOf(events[1], u"name"_s), u"two");
    EXPECT_EQ(valueOf(events[1], u"fileCount"_s), u"0");
}

TEST_F(FolderProviderTest, RemovingTheLastSubscriptionDuringTheDebounceReportsNothing) {
    ASSERT_FALSE(failedUpdate({keyOf(folder, u"added"_s)}));
    writeFile(folder + u"/late"_s);
    folders.notify(folder);
    clock.advance(100ms);
    ASSERT_FALSE(failedUpdate({}));
    const int listings = folders.listingCount();
    clock.advance(1s);
    EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());
    EXPECT_EQ(folders.listingCount(), listings);
}

TEST_F(FolderProviderTest, AListingThatFailsReportsNothingAndKeepsTheLastGoodOne) {
    writeFile(folder + u"/kept"_s);
    ASSERT_FALSE(failedUpdate({keyOf(folder, u"added"_s), keyOf(folder, u"removed"_s)}));
    folders.setListingFails(folder, true);
    EXPECT_TRUE(settle(folder).empty());

    folders.setListingFails(folder, false);
    writeFile(folder + u"/new"_s);
    const auto events = settle(folder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(valueOf(events[0], u"change"_s), u"added");
    EXPECT_EQ(valueOf(events[0], u"name"_s), u"new");
}

TEST_F(FolderProviderTest, AFolderThatCannotBeListedFailsItsKeysUntilItCan) {
    writeFile(folder + u"/kept"_s);
    const auto key = keyOf(folder, u"added"_s);
    ASSERT_FALSE(failedUpdate({key}));
    TaskProbe<bool> request(provider.eventStream()->nextUpdateRequest());
    folders.setListingFails(folder, true);
    EXPECT_TRUE(settle(folder).empty());
    ASSERT_TRUE(request.done());
    // Unreadable from the start, too: watched all the same, and not asked again.
    QTemporaryDir other;
    const auto locked = keyOf(other.path(), u"added"_s);
    folders.setListingFails(other.path(), true);
    const auto failure = failureOf({key, locked});
    ASSERT_TRUE(failure);
    std::vector<QString> parts;
    for (const RuleTriggerReconcileFailure& each : failure->each()) {
        parts.push_back(each.code() + u' ' + each.message());
        EXPECT_FALSE(each.isWorthRetrying());
    }
    const std::vector<QString> expected{u"folder_unreadable The folder “"_s + folder + u"” cannot be read."_s,
                                        u"folder_unreadable The folder “"_s + other.path() +
                                            u"” cannot be read."_s};
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_TRUE(std::is_permutation(parts.begin(), parts.end(), expected.begin(), expected.end()));
    EXPECT_EQ(folders.watchedPaths().size(), 2);

    // Readable again: compared with the last good listing, and served.
    TaskProbe<bool> again(provider.eventStream()->nextUpdateRequest());
    folders.setListingFails(folder, false);
    writeFile(folder + u"/new"_s);
    const auto events = settle(folder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(valueOf(events[0], u"name"_s), u"new");
    ASSERT_TRUE(again.done());
    EXPECT_FALSE(failureOf({key}));
}

TEST_F(FolderProviderTest, AnotherFolderInItsPlaceIsTheBaselineAndItsNextItemIsReported) {
    writeFile(folder + u"/was-here"_s);
    ASSERT_FALSE(failedUpdate({keyOf(folder, u"added"_s), keyOf(folder, u"removed"_s)}));
    // A drive mounted over the path: what it holds was there before.
    ASSERT_TRUE(QFile::remove(folder + u"/was-here"_s));
    writeFile(folder + u"/on-the-drive"_s);
    folders.replace(folder);
    clock.advance(200ms);
    EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());
    writeFile(folder + u"/taken-later"_s);
    const auto events = settle(folder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(valueOf(events[0], u"change"_s), u"added");
    EXPECT_EQ(valueOf(events[0], u"name"_s), u"taken-later");
}

TEST_F(FolderProviderTest, AFolderWhoseDriveDoesNotAnswerOrPastTheWatchLimitSaysSoUntilItIsWatched) {
    struct Case {
        FolderPresence presence;
        QString code;
        QString sentence;
        /// How long the update waits for the folder's first look.
        std::chrono::milliseconds waits;
    };
    const std::vector<Case> cases{
        {FolderPresence::unanswered, u"folder_not_answering"_s,
         u"Waiting for the folder “%1”, whose drive does not answer."_s,
         FolderContentsChangedTriggerProvider::kFirstLook},
        {FolderPresence::unwatchable, u"folder_watch_limit"_s,
         u"The folder “%1” cannot be watched: the system’s limit of watched folders "
         u"(fs.inotify.max_user_watches) is reached."_s,
         0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        QTemporaryDir other;
        const auto key = keyOf(other.path(), u"added"_s);
        folders.setPresence(other.path(), c.presence);
        TaskProbe<std::optional<RuleTriggerReconcileFailure>> update(failureIn(provider.update({key})));
        if (c.waits > 0ms) {
            clock.advance(c.waits - 1ms);
            EXPECT_FALSE(update.done()) << "waits a moment for the first look";
            clock.advance(1ms);
        }
        ASSERT_TRUE(update.done());
        const auto& failure = update.value();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), c.code);
        EXPECT_EQ(failure->message(), c.sentence.arg(other.path()));
        EXPECT_FALSE(failure->isWorthRetrying()) << "the watch tells when it changes";

        // Answered, or a watch given back: armed without another arming, and it reports.
        TaskProbe<bool> request(provider.eventStream()->nextUpdateRequest());
        folders.setPresence(other.path(), std::nullopt);
        EXPECT_TRUE(settle(other.path()).empty()) << "the first listing is the baseline";
        ASSERT_TRUE(request.done());
        EXPECT_FALSE(failureOf({key}));
        writeFile(other.path() + u"/new"_s);
        ASSERT_EQ(settle(other.path()).size(), 1u);
        EXPECT_FALSE(failureOf({}));
    }
}

/// Counts the update requests a reader takes, as the engine's reader does: at once.
QCoro::Task<void> countRequests(RuleTriggerEventStream& stream, std::shared_ptr<int> count) {
    for (;;) {
        // A named task: GCC 12 destroys a temporary awaited in a condition twice.
        QCoro::Task<bool> next = stream.nextUpdateRequest();
        if (!co_await next) {
            co_return;
        }
        ++*count;
    }
}

TEST_F(FolderProviderTest, FoldersThatComeTogetherAskForTheirKeysOnce) {
    RuleTriggerSubscriptionKeySet keys;
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths.append(folder + u"/later-"_s + QString::number(i));
        keys.insert(keyOf(paths.back(), u"added"_s));
    }
    ASSERT_EQ(failedUpdate(keys), u"folder_watcher_unavailable");
    const auto requests = std::make_shared<int>(0);
    [[maybe_unused]] auto counting = countRequests(*provider.eventStream(), requests);
    // Made at once: each update weighs every key, so the burst is one.
    for (const QString& path : std::as_const(paths)) {
        ASSERT_TRUE(QDir().mkpath(path));
        folders.notify(path);
    }
    clock.advance(FolderContentsChangedTriggerProvider::kDebounce);
    EXPECT_EQ(*requests, 1);
    EXPECT_FALSE(failedUpdate(keys));
}

TEST_F(FolderProviderTest, ShutdownEndsTheWatchesAndTheStream) {
    ASSERT_FALSE(failedUpdate({keyOf(folder, u"added"_s)}));
    runTask(provider.shutdown());
    EXPECT_TRUE(folders.watchedPaths().isEmpty());
    EXPECT_TRUE(provider.eventStream()->isFinished());
}

} // namespace
} // namespace mivo::test
