#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "store/fake_import_network.h"
#include "store/rule_import_coordinator.h"
#include "support/task_helpers.h"
#include "ui/workspace/rule_import_alerts.h"
#include "workspace_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const QString kGallery = QStringLiteral("https://gallery.test/rule-gallery/rules/");

/// A real import coordinator over a fake gallery, shown through the alerts on a window.
struct ImportAlertsFixture {
    ImportAlertsFixture() {
        QFile machineID(dir.filePath(QStringLiteral("machine-id")));
        machineID.open(QIODevice::WriteOnly);
        machineID.write("0123456789abcdef0123456789abcdef\n");
        machineID.close();
        tracker.configure(false, QStringLiteral("1.0"), QStringLiteral("1"), ids);
        harness.loaded(repository, RuleFile{1, {test::validRule(1)}, {}});
        coordinator = std::make_unique<RuleImportCoordinator>(
            harness.catalog, tracker, harness.sim.clock, RuleImportGallery({QStringLiteral("gallery.test")}),
            [record = net] { return std::make_unique<test::FakeNetwork>(record); });
        coordinator->attachStore(harness.store());
        alerts = std::make_unique<RuleImportAlerts>(*coordinator, window);
        coordinator->setPresentation(alerts.get());
        window.show();
    }
    ~ImportAlertsFixture() {
        coordinator->setPresentation(nullptr);
        alerts.reset();
    }

    void importRule(const QString& title) {
        AutomationRule rule = test::validRule(100);
        rule.title = title;
        net->responses.insert(QUrl(kGallery + "a.mivo"),
                              {.body = QJsonDocument(rule.toJson()).toJson(QJsonDocument::Compact)});
        coordinator->openLinks({QStringLiteral("mivo://import/?url=") + kGallery + "a.mivo"});
        ASSERT_TRUE(test::detail::spinUntil([&] { return alerts->confirmation() != nullptr; }, 5000ms));
    }
    QStringList events() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        QStringList names;
        for (const auto& [name, properties] : record->events) {
            names << name;
        }
        return names.filter("Rule Import");
    }
    QPushButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text) {
                return static_cast<QPushButton*>(b);
            }
        }
        return nullptr;
    }

    test::StoreHarness harness;
    test::MemoryRuleRepository repository;
    QTemporaryDir dir;
    DeviceIDProvider ids{harness.sim.settings, dir.filePath(QStringLiteral("machine-id"))};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), harness.sim.clock};
    std::shared_ptr<test::FakeNetworkRecord> net = std::make_shared<test::FakeNetworkRecord>();
    QWidget window;
    std::unique_ptr<RuleImportCoordinator> coordinator;
    std::unique_ptr<RuleImportAlerts> alerts;
};

TEST(RuleImportAlertsTest, TheTitleShowsBoldAndLiterally) {
    EXPECT_EQ(RuleImportAlerts::confirmationMessage(QStringLiteral("<i>Wake</i> & up")),
              QStringLiteral(
                  "Add \u201C<b>&lt;i&gt;Wake&lt;/i&gt; &amp; up</b>\u201D to Mivo? It will be disabled by "
                  "default until you turn it on."));
}

TEST(RuleImportAlertsTest, ConfirmingAndCancellingRecordOneEventEach) {
    for (const QString& answer : {QStringLiteral("Add Rule"), QStringLiteral("Cancel")}) {
        ImportAlertsFixture f;
        f.importRule(QStringLiteral("<b>Wake</b>"));
        QMessageBox* box = f.alerts->confirmation();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Add Rule"));
        EXPECT_EQ(box->textFormat(), Qt::RichText);
        EXPECT_TRUE(box->text().contains(QStringLiteral("<b>&lt;b&gt;Wake&lt;/b&gt;</b>")));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        f.button(box, answer)->click();
        test::runQueuedCalls();
        EXPECT_FALSE(f.coordinator->pendingRule());
        EXPECT_EQ(f.events(),
                  QStringList({answer == "Add Rule" ? QStringLiteral("Rule Import - Succeeded")
                                                    : QStringLiteral("Rule Import - Cancelled")}));
        EXPECT_EQ(f.harness.store().rules().size(), answer == "Add Rule" ? 2u : 1u);
    }
}

TEST(RuleImportAlertsTest, TheErrorShowsAsPlainTextUntilOK) {
    ImportAlertsFixture f;
    f.coordinator->openLinks({QStringLiteral("mivo://import/?url=https://elsewhere.test/<b>x</b>")});
    ASSERT_TRUE(test::detail::spinUntil([&] { return f.alerts->error() != nullptr; }, 5000ms));
    QMessageBox* box = f.alerts->error();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Rule Import"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), *f.coordinator->importError());
    f.button(box, QStringLiteral("OK"))->click();
    test::runQueuedCalls();
    EXPECT_FALSE(f.coordinator->importError());
}

TEST(RuleImportAlertsTest, AnImportShowsItIsUnderWayFromTheMomentItsLinkArrives) {
    ImportAlertsFixture f;
    // A server that never answers: the download waits for its time limit.
    f.net->responses.insert(QUrl(kGallery + "slow.mivo"), {.stalls = true});
    f.coordinator->openLinks({QStringLiteral("mivo://import/?url=") + kGallery + "slow.mivo"});
    QMessageBox* notice = f.alerts->progress();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    EXPECT_EQ(notice->text(), QStringLiteral("Importing the rule…"));
    EXPECT_EQ(f.alerts->error(), nullptr);

    // The time limit passes: the notice makes way for the failure.
    test::runQueuedCalls();
    f.harness.sim.clock.advance(25s);
    ASSERT_TRUE(test::detail::spinUntil([&] { return f.alerts->error() != nullptr; }, 5000ms));
    test::runQueuedCalls();
    EXPECT_EQ(f.alerts->progress(), nullptr);

    // A link that imports shows the notice until the rule is offered.
    f.importRule(QStringLiteral("Wake"));
    EXPECT_EQ(f.alerts->progress(), nullptr);
}

} // namespace
} // namespace mivo
