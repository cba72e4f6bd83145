#include "fake_import_network.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "store/rule_import_coordinator.h"
#include "store/rule_import_presentation.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using test::CannedResponse;

namespace {

constexpr qint64 kLimit = 1'048'576;
const QString kGallery = QStringLiteral("https://gallery.test/rule-gallery/rules/");
const QString kInvalidLink = QStringLiteral("Could not import this rule. The import link is not valid.");
const QString kInvalidResponse =
    QStringLiteral("Could not import this rule. The rule download is not valid.");

QString link(const QString& file) { return QStringLiteral("mivo://import/?url=") + kGallery + file; }
QUrl galleryFile(const QString& file) { return QUrl(kGallery + file); }

QByteArray body(const AutomationRule& rule) {
    return QJsonDocument(rule.toJson()).toJson(QJsonDocument::Compact);
}

/// The rule as the gallery serves it: switched on, titled.
AutomationRule galleryRule(int id, const QString& title = QStringLiteral("Wake Up")) {
    AutomationRule rule = test::validRule(id);
    rule.isEnabled = true;
    rule.title = title;
    return rule;
}

struct RecordingPresentation final : RuleImportPresentation {
    void showPendingImport(const AutomationRule& rule) override { shown.push_back(rule); }
    void showImportError(const QString& message) override { errors.append(message); }

    std::vector<AutomationRule> shown;
    QStringList errors;
};

class ImportFlow : public ::testing::Test {
protected:
    ImportFlow() {
        QFile machineID(dir.filePath(QStringLiteral("machine-id")));
        machineID.open(QIODevice::WriteOnly);
        machineID.write("0123456789abcdef0123456789abcdef\n");
        machineID.close();
        tracker.configure(false, QStringLiteral("1.0"), QStringLiteral("1"), ids);
        coordinator = std::make_unique<RuleImportCoordinator>(
            harness.catalog, tracker, harness.sim.clock,
            RuleImportGallery({QStringLiteral("gallery.test"), QStringLiteral("www.gallery.test")}),
            [record = net] { return std::make_unique<test::FakeNetwork>(record); });
        coordinator->setPresentation(&presentation);
    }

    void serve(const QString& file, CannedResponse response) {
        net->responses.insert(galleryFile(file), std::move(response));
    }
    void serve(const QString& file, const AutomationRule& rule) {
        serve(file, CannedResponse{.body = body(rule)});
    }

    /// Runs the event loop until no link is being processed.
    void settle() {
        EXPECT_TRUE(test::detail::spinUntil(
            [&] { return coordinator->state() != RuleImportCoordinator::State::processing; }, 5000ms));
    }
    void open(const QStringList& links) {
        coordinator->openLinks(links);
        settle();
    }

    /// The events delivered so far, with their "rule_id" when they have one.
    QStringList events() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        QStringList names;
        for (const auto& [name, properties] : record->events) {
            const auto id = properties.constFind(QStringLiteral("rule_id"));
            names.append(id == properties.constEnd() ? name : name + u' ' + std::get<QString>(*id));
        }
        return names;
    }

    RuleStore& loadedStore() { return harness.loaded(repository, RuleFile{1, {test::validRule(1)}, {}}); }

    test::StoreHarness harness;
    test::MemoryRuleRepository repository;
    QTemporaryDir dir;
    DeviceIDProvider ids{harness.sim.settings, dir.filePath(QStringLiteral("machine-id"))};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), harness.sim.clock};
    std::shared_ptr<test::FakeNetworkRecord> net = std::make_shared<test::FakeNetworkRecord>();
    RecordingPresentation presentation;
    std::unique_ptr<RuleImportCoordinator> coordinator;
};

} // namespace

TEST_F(ImportFlow, ConfirmingAddsADisabledCopyAndAnsweringStartsTheNextLink) {
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    serve(QStringLiteral("b.mivo"), galleryRule(200, QStringLiteral("   ")));
    RuleStore& store = loadedStore();
    coordinator->attachStore(store);
    open({QStringLiteral("MIVO://IMPORT/?url=") + kGallery + QStringLiteral("a.mivo"),
          link(QStringLiteral("b.mivo"))});

    // The first rule waits for the answer, exactly as served; the second link waits behind it.
    ASSERT_EQ(coordinator->state(), RuleImportCoordinator::State::waitingForUser);
    EXPECT_EQ(coordinator->pendingRule(), galleryRule(100));
    EXPECT_EQ(presentation.shown, std::vector{galleryRule(100)});
    EXPECT_EQ(coordinator->queuedURLs().size(), 1U);
    EXPECT_EQ(net->requests.size(), 1);

    coordinator->confirmPendingImport();
    ASSERT_EQ(store.rules().size(), 2U);
    const AutomationRule& added = store.rules().back();
    EXPECT_NE(added.id, galleryRule(100).id);
    EXPECT_NE(added.ruleData.id, galleryRule(100).ruleData.id);
    EXPECT_FALSE(added.isEnabled);
    EXPECT_EQ(added.title, QStringLiteral("Wake Up"));
    EXPECT_EQ(store.selectedRuleID(), added.id);
    const QUuid firstID = added.id;

    // The second link went ahead at once; its blank title becomes the importer's.
    settle();
    ASSERT_EQ(coordinator->pendingRule(), galleryRule(200, QStringLiteral("   ")));
    coordinator->confirmPendingImport();
    ASSERT_EQ(store.rules().size(), 3U);
    EXPECT_EQ(store.rules().back().title, QStringLiteral("Imported Rule"));
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::idle);
    EXPECT_EQ(events(), (QStringList{"Rule Import - Succeeded " + uuidText(firstID),
                                     "Rule Import - Succeeded " + uuidText(store.rules().back().id)}));
    EXPECT_TRUE(presentation.errors.isEmpty());
}

TEST_F(ImportFlow, CancellingDropsTheRuleAndGoesOn) {
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    open({link(QStringLiteral("a.mivo")), link(QStringLiteral("a.mivo"))});
    coordinator->cancelPendingImport();
    settle();
    EXPECT_EQ(coordinator->pendingRule(), galleryRule(100));
    coordinator->cancelPendingImport();
    coordinator->cancelPendingImport();
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::idle);
    EXPECT_EQ(events(), (QStringList{"Rule Import - Cancelled", "Rule Import - Cancelled"}));
}

TEST_F(ImportFlow, ConfirmingBeforeTheStoreIsAttachedChangesNothing) {
    // A link that arrives while launching is downloaded and checked at once.
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    open({link(QStringLiteral("a.mivo"))});
    ASSERT_TRUE(coordinator->pendingRule());
    coordinator->confirmPendingImport();
    EXPECT_TRUE(coordinator->pendingRule());
    EXPECT_TRUE(events().isEmpty());

    RuleStore& store = loadedStore();
    coordinator->attachStore(store);
    coordinator->confirmPendingImport();
    EXPECT_FALSE(coordinator->pendingRule());
    EXPECT_EQ(store.rules().size(), 2U);
}

TEST_F(ImportFlow, ConfirmingWhileTheStoreLoadsAddsTheRuleOnceTheStoredRulesAreIn) {
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    open({link(QStringLiteral("a.mivo"))});
    repository.stored.file = RuleFile{1, {test::validRule(1)}, {}};
    repository.loadGate.emplace();
    RuleStore& store = harness.makeStore(repository);
    test::TaskProbe<void> loading(store.performInitialLoad());
    coordinator->attachStore(store);

    coordinator->confirmPendingImport();
    coordinator->confirmPendingImport();
    EXPECT_TRUE(store.rules().empty());
    repository.loadGate->set();
    harness.sim.clock.runDue();
    ASSERT_TRUE(loading.done());
    // Loaded first, then added once, not replaced by the load.
    ASSERT_EQ(store.rules().size(), 2U);
    EXPECT_EQ(store.rules().front().id, test::validRule(1).id);
    EXPECT_FALSE(coordinator->pendingRule());
    EXPECT_EQ(events().size(), 1);
}

TEST_F(ImportFlow, ConfirmingAfterAFailedLoadFailsSayingNothingCanBeKept) {
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    open({link(QStringLiteral("a.mivo"))});
    repository.loadError = std::make_exception_ptr(RuleRepositoryError::invalidRuleFile(QStringLiteral("x")));
    RuleStore& store = harness.makeStore(repository);
    harness.load();
    ASSERT_EQ(store.loadState(), RuleStore::LoadState::loadFailed);
    coordinator->attachStore(store);

    coordinator->confirmPendingImport();
    EXPECT_TRUE(store.rules().empty());
    EXPECT_FALSE(coordinator->pendingRule());
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::idle);
    EXPECT_EQ(presentation.errors,
              QStringList{"Could not import this rule. Rules cannot be saved because the "
                          "existing Rules file did not load successfully."});
    EXPECT_EQ(events(), QStringList{"Rule Import - Failed"});
}

TEST_F(ImportFlow, LinksTakenUpAfterLaunchingWaitForTheInitialLoad) {
    serve(QStringLiteral("a.mivo"), galleryRule(100));
    repository.loadGate.emplace();
    RuleStore& store = harness.makeStore(repository);
    test::TaskProbe<void> loading(store.performInitialLoad());
    coordinator->attachStore(store);
    coordinator->openLinks({link(QStringLiteral("a.mivo"))});
    test::runQueuedCalls();
    EXPECT_TRUE(net->requests.isEmpty());
    repository.loadGate->set();
    harness.sim.clock.runDue();
    settle();
    EXPECT_EQ(net->requests.size(), 1);
    EXPECT_TRUE(coordinator->pendingRule());
}

TEST_F(ImportFlow, EveryFailureSaysWhyAndTheQueueGoesOn) {
    AutomationRule actionRoot = galleryRule(300);
    actionRoot.ruleData.kind = RuleNodeKind::action;
    AutomationRule unknownComponent = galleryRule(400);
    unknownComponent.ruleData.instances.front().key =
        RuleComponentKey(QStringLiteral("trigger.from-the-future"));
    AutomationRule stringDuration = galleryRule(500);
    stringDuration.ruleData.children.front().instances.front().configuration.values.insert_or_assign(
        QStringLiteral("duration"), RuleComponentValue::string(QStringLiteral("1")));
    serve(QStringLiteral("away.mivo"),
          CannedResponse{.redirectTo =
                             QUrl(QStringLiteral("https://elsewhere.test/rule-gallery/rules/a.mivo"))});
    serve(QStringLiteral("page.mivo"),
          CannedResponse{.redirectTo = QUrl(QStringLiteral("/rule-gallery/index.html"))});
    serve(QStringLiteral("missing.mivo"), CannedResponse{.status = 404, .body = "not here"});
    serve(QStringLiteral("declared.mivo"),
          CannedResponse{.body = body(galleryRule(100)), .declaredLength = kLimit + 1});
    serve(QStringLiteral("long.mivo"),
          CannedResponse{.body = QByteArray(kLimit + 1, ' '), .undeclaredLength = true});
    serve(QStringLiteral("text.mivo"), CannedResponse{.body = "hello"});
    serve(QStringLiteral("action.mivo"), actionRoot);
    serve(QStringLiteral("unknown.mivo"), unknownComponent);
    serve(QStringLiteral("string.mivo"), stringDuration);

    const std::vector<std::pair<QString, QString>> cases{
        {link(QStringLiteral("a.mivo")) + QStringLiteral("&x=1"), kInvalidLink},
        {kGallery + QStringLiteral("a.mivo"), kInvalidLink},
        {link(QStringLiteral("away.mivo")), kInvalidResponse},
        {link(QStringLiteral("page.mivo")), kInvalidResponse},
        {link(QStringLiteral("missing.mivo")), kInvalidResponse},
        {link(QStringLiteral("declared.mivo")), kInvalidResponse},
        {link(QStringLiteral("long.mivo")), kInvalidResponse},
        {link(QStringLiteral("text.mivo")),
         QStringLiteral("Could not import this rule. Invalid rules file: The data is not valid JSON (")},
        {link(QStringLiteral("action.mivo")),
         QStringLiteral(
             "Could not import this rule. Invalid rules file: Rule %1 root node must be a trigger.")
             .arg(uuidText(actionRoot.id))},
        {link(QStringLiteral("unknown.mivo")),
         QStringLiteral(
             "Could not import this rule. This rule uses a component unavailable in this version of Mivo.")},
        {link(QStringLiteral("string.mivo")),
         QStringLiteral(
             "Could not import this rule. This rule contains an invalid component configuration.")},
        {QStringLiteral("mivo://import/?url=https://www.gallery.test/rule-gallery/rules/a.mivo"),
         QStringLiteral("Could not import this rule. Host www.gallery.test not found")},
    };
    QStringList links;
    for (const auto& [failing, message] : cases) {
        links.append(failing);
    }
    open(links);

    ASSERT_EQ(presentation.errors.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(presentation.errors[i].startsWith(cases[i].second))
            << cases[i].first.toStdString() << "\n  gave " << presentation.errors[i].toStdString();
    }
    EXPECT_EQ(coordinator->importError(), presentation.errors.back());
    EXPECT_EQ(events(), QStringList(qsizetype(cases.size()), QStringLiteral("Rule Import - Failed")));
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::idle);
    coordinator->clearImportError();
    EXPECT_FALSE(coordinator->importError());
}

TEST_F(ImportFlow, ALengthDeclaredPastTheLimitFailsBeforeTheBody) {
    serve(QStringLiteral("declared.mivo"),
          CannedResponse{.body = body(galleryRule(100)), .declaredLength = kLimit + 1});
    open({link(QStringLiteral("declared.mivo"))});
    EXPECT_EQ(coordinator->importError(), kInvalidResponse);
    EXPECT_EQ(net->bodyBytesRead, 0);
    EXPECT_EQ(net->aborts, 1);
}

TEST_F(ImportFlow, ABodyOfExactlyTheLimitIsAccepted) {
    QByteArray exact = body(galleryRule(100));
    exact.append(QByteArray(kLimit - exact.size(), ' '));
    ASSERT_EQ(exact.size(), kLimit);
    serve(QStringLiteral("exact.mivo"), CannedResponse{.body = exact});
    serve(QStringLiteral("over.mivo"), CannedResponse{.body = exact + ' '});
    open({link(QStringLiteral("over.mivo")), link(QStringLiteral("exact.mivo"))});
    EXPECT_EQ(presentation.errors, QStringList{kInvalidResponse});
    EXPECT_EQ(coordinator->pendingRule(), galleryRule(100));
}

TEST_F(ImportFlow, ARedirectToAnotherGalleryFileIsFollowed) {
    serve(QStringLiteral("old.mivo"),
          CannedResponse{.redirectTo =
                             QUrl(QStringLiteral("https://www.gallery.test/rule-gallery/rules/new.mivo"))});
    net->responses.insert(QUrl(QStringLiteral("https://www.gallery.test/rule-gallery/rules/new.mivo")),
                          CannedResponse{.body = body(galleryRule(100))});
    open({link(QStringLiteral("old.mivo"))});
    EXPECT_EQ(coordinator->pendingRule(), galleryRule(100));

    // One request, with the limits and the redirect policy, on a network access of its own.
    ASSERT_EQ(net->requests.size(), 1);
    const QNetworkRequest& request = net->requests.front();
    EXPECT_EQ(request.transferTimeout(), 15000);
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::UserVerifiedRedirectPolicy));
    coordinator->cancelPendingImport();
    open({link(QStringLiteral("old.mivo"))});
    EXPECT_EQ(net->managersMade, 2);
}

TEST_F(ImportFlow, ADownloadEndsAfterTwentySeconds) {
    serve(QStringLiteral("slow.mivo"), CannedResponse{.stalls = true});
    coordinator->openLinks({link(QStringLiteral("slow.mivo"))});
    test::runQueuedCalls();
    harness.advance(19'999ms);
    test::runQueuedCalls();
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::processing);
    harness.advance(1ms);
    settle();
    EXPECT_EQ(coordinator->importError(),
              QStringLiteral("Could not import this rule. The rule download timed out."));
    EXPECT_EQ(events(), QStringList{QStringLiteral("Rule Import - Failed")});
}

TEST_F(ImportFlow, ACoordinatorDestroyedMidDownloadStopsIt) {
    serve(QStringLiteral("slow.mivo"), CannedResponse{.stalls = true});
    coordinator->openLinks({link(QStringLiteral("slow.mivo"))});
    test::runQueuedCalls();
    coordinator.reset();
    test::runQueuedCalls();
    EXPECT_EQ(net->aborts, 1);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(presentation.errors.isEmpty());
}

// Links that fail at once (a start with thousands of bad links, a burst of hand-overs) are taken
// one per turn of the event loop, not one inside the ending of the other, and at most 64 wait:
// the rest are refused together, with one message.
TEST_F(ImportFlow, ALongRunOfFailingLinksIsBoundedAndTakenOnePerTurn) {
    coordinator->attachStore(loadedStore());
    const QString bad = kGallery + QStringLiteral("a.mivo");
    constexpr qsizetype kOffered = 20'000;
    coordinator->openLinks(QStringList(kOffered, bad));
    const qsizetype kept = qsizetype(RuleImportCoordinator::maxQueuedLinks);
    ASSERT_EQ(kept, 64);
    EXPECT_EQ(coordinator->queuedURLs().size(), std::size_t(kept));
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::processing);
    EXPECT_EQ(
        presentation.errors,
        QStringList{QStringLiteral("Could not import %1 of the links: at most 64 can wait to be imported.")
                        .arg(kOffered - kept)});

    for (qsizetype turn = 1; turn <= kept; ++turn) {
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(presentation.errors.size(), 1 + turn);
        EXPECT_EQ(presentation.errors.back(), kInvalidLink);
    }
    EXPECT_EQ(coordinator->state(), RuleImportCoordinator::State::idle);
    EXPECT_TRUE(coordinator->queuedURLs().empty());
    EXPECT_EQ(events(), QStringList(kept, QStringLiteral("Rule Import - Failed")));

    // Room again: as many may wait as before.
    coordinator->openLinks(QStringList(kept, bad));
    EXPECT_EQ(coordinator->queuedURLs().size(), std::size_t(kept));
    settle();
    EXPECT_EQ(presentation.errors.size(), 1 + 2 * kept);
}
