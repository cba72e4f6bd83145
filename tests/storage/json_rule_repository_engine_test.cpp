#include "model/document/rule_repository_error.h"
#include "platform/sim/simulated_clock.h"
#include "storage/json_rule_repository.h"
#include "storage/rule_file_coding.h"
#include "storage_test_documents.h"
#include "storage_test_support.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::readFile;
using test::runTask;
using test::sampleDocument;
using test::writeFile;
using namespace std::chrono_literals;

class JSONRuleRepositoryTest : public ::testing::Test {
protected:
    JSONRuleRepository& repository() {
        if (!m_repository) {
            m_repository = std::make_unique<JSONRuleRepository>(
                storage.locations(), clock, RuleBackupCalendar("UTC", "de_DE"),
                [this](const HandledStorageError& e) {
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    reported.push_back(e);
                });
        }
        return *m_repository;
    }

    test::TemporaryStorage storage;
    SimulatedClock clock{test::utc("2030-05-06T07:08:09Z")};
    std::vector<HandledStorageError> reported;

private:
    std::unique_ptr<JSONRuleRepository> m_repository;
};

TEST_F(JSONRuleRepositoryTest, OperationsRunInTheOrderTheyWereCalled) {
    // Queued together, without waiting in between.
    auto first = repository().save(sampleDocument(1));
    auto second = repository().save(sampleDocument(2));
    auto loaded = repository().load();
    auto listed = repository().listBackups();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(runTask(std::move(loaded)).file, sampleDocument(2));
    // The current file, latest slot 1 and the five timed tiers: the replaced file was written
    // today by the real clock, which lies on another day than the simulated one.
    EXPECT_EQ(runTask(std::move(listed)).size(), 7u);
    EXPECT_EQ(readFile(storage.locations().backupsFolder() + "/Latest/rules.backup.1.json"),
              encodeRuleFile(sampleDocument(1)));
    EXPECT_TRUE(reported.empty());
}

TEST_F(JSONRuleRepositoryTest, RecoveryIsReportedOnTheMainThreadWithTheClocksTime) {
    writeFile(storage.rulesFile(), "");
    writeFile(storage.locations().backupsFolder() + "/Latest/rules.backup.json",
              encodeRuleFile(sampleDocument(4)));
    const RuleLoadResult result = runTask(repository().load());
    EXPECT_EQ(result.file, sampleDocument(4));
    ASSERT_TRUE(result.recovery);
    EXPECT_TRUE(result.recovery->quarantineFileName.startsWith("rules.corrupt-2030-05-06T07-08-09Z-"));
    EXPECT_EQ(reported, (std::vector<HandledStorageError>{{"rules_file_recovered_from_backup", {}}}));
}

TEST_F(JSONRuleRepositoryTest, ErrorsReachTheAwaitingTaskAndTheImageCacheNeverFailsThem) {
    writeFile(storage.locations().screenshotsFolder(), "a file where the cache folder belongs");
    runTask(repository().save(sampleDocument(1)));
    EXPECT_EQ(runTask(repository().load()).file, sampleDocument(1));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].code, "screenshot_cache_unavailable");

    writeFile(storage.rulesFile(), R"({"schemaVersion": 2})");
    try {
        runTask(repository().load());
        FAIL() << "expected a failure";
    } catch (const RuleRepositoryError& error) {
        EXPECT_EQ(error.kind(), RuleRepositoryError::Kind::unsupportedSchemaVersion);
    }
    try {
        runTask(repository().restoreBackup("current:rules.json", sampleDocument(1)));
        FAIL() << "expected a failure";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), "backup_snapshot_unavailable");
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator and the kernel's lock on the memory map make an idle main thread
// spin for a while whenever the worker maps or frees tens of megabytes, the longer the busier
// the machine (up to about 100 ms beside a full parallel test run). Freeing the document on
// the main thread stalls it for twice that.
constexpr double kLongestMainLoopGap = 150;
#else
constexpr double kLongestMainLoopGap = 20;
#endif

TEST_F(JSONRuleRepositoryTest, TheMainLoopKeepsTurningWhileManyRulesAreSavedAndLoaded) {
    RuleFile first = test::manyRulesDocument(10'000);
    RuleFile expected = first;
    expected.rules.front().title += QStringLiteral(" (edited)");
    RuleFile second = expected;
    // The main thread's own processor time between two turns of its loop: on a busy test
    // machine the wall-clock time between turns also counts waits for a free core.
    const auto threadMilliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double lastTurn = threadMilliseconds();
    double longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double now = threadMilliseconds();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    heartbeat.start();
    runTask(repository().save(std::move(first)), 300s);
    runTask(repository().save(std::move(second)), 300s); // the first becomes a backup
    RuleLoadResult loaded = runTask(repository().load(), 300s);
    heartbeat.stop();
    EXPECT_LT(longestGap, kLongestMainLoopGap) << "the main loop stood still for " << longestGap << " ms";
    EXPECT_EQ(loaded.file, expected);
}

TEST_F(JSONRuleRepositoryTest, PreparingAtLaunchDropsItsFailure) {
    writeFile(storage.locations().rulesFolder(), "a file where the rules folder belongs");
    EXPECT_NO_THROW(runTask(repository().prepareStorage()));
    EXPECT_THROW(runTask(repository().load()), RuleCodedError);
}

} // namespace
} // namespace mivo
