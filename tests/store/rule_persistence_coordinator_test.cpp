#include "model/document/rule_repository_error.h"
#include "platform/sim/simulated_clock.h"
#include "storage/storage_file_error.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Status = RulePersistenceCoordinator::Status;

RuleFile document(int version) {
    RuleFile file;
    file.rules.push_back(test::rule(version));
    return file;
}

class RulePersistenceCoordinatorTest : public ::testing::Test {
protected:
    void load() {
        test::TaskProbe<RuleLoadResult> loading(persistence.loadRules());
        ASSERT_TRUE(loading.done() && !loading.failed());
    }

    SimulatedClock clock;
    test::MemoryRuleRepository repository;
    RulePersistenceCoordinator persistence{repository, clock};
};

const std::exception_ptr diskFull = std::make_exception_ptr(
    StorageFileError(StorageFileOperation::writeTemporaryFile, "/tmp/rules.json", ENOSPC));

TEST_F(RulePersistenceCoordinatorTest, ABurstOfSavesWritesTheLastDocumentOnceAfterTheDebounce) {
    load();
    for (int n = 1; n <= 10; ++n) {
        persistence.scheduleSave(document(n), true);
        EXPECT_EQ(persistence.status(), Status::saving());
        clock.advance(100ms);
    }
    clock.advance(299ms);
    EXPECT_TRUE(repository.saves.empty());
    clock.advance(1ms);
    EXPECT_EQ(repository.saves, std::vector<RuleFile>{document(10)});
    EXPECT_EQ(persistence.status(), Status::saved());
    clock.advance(1499ms);
    EXPECT_EQ(persistence.status(), Status::saved());
    clock.advance(1ms);
    EXPECT_EQ(persistence.status(), Status::idle());
}

TEST_F(RulePersistenceCoordinatorTest, ANewSaveWhileSavedIsShownRestartsTheIndicator) {
    load();
    persistence.scheduleSave(document(1), true);
    clock.advance(400ms + 1000ms);
    persistence.scheduleSave(document(2), true);
    EXPECT_EQ(persistence.status(), Status::saving());
    clock.advance(400ms);
    EXPECT_EQ(persistence.status(), Status::saved());
    clock.advance(200ms);
    EXPECT_EQ(persistence.status(), Status::saved()) << "the first save's clear task was cancelled";
    clock.advance(1300ms);
    EXPECT_EQ(persistence.status(), Status::idle());

    persistence.scheduleSave(document(3), false);
    EXPECT_EQ(persistence.status(), Status::idle());
    clock.advance(400ms);
    EXPECT_EQ(repository.saves.size(), 3u);
    EXPECT_EQ(persistence.status(), Status::idle()) << "a save without progress display shows nothing";
}

TEST_F(RulePersistenceCoordinatorTest, AFailedSaveIsShownUntilTheNextSaveSucceeds) {
    load();
    repository.saveError = diskFull;
    persistence.scheduleSave(document(1), true);
    clock.advance(400ms);
    const QString message = persistence.status().message;
    EXPECT_EQ(persistence.status().kind, Status::Kind::failed);
    EXPECT_TRUE(message.contains("/tmp/rules.json")) << message.toStdString();
    EXPECT_EQ(persistence.lastErrorMessage(), message);

    repository.saveError = nullptr;
    persistence.scheduleSave(document(2), false);
    EXPECT_EQ(persistence.status(), Status::idle());
    EXPECT_EQ(persistence.lastErrorMessage(), message) << "the message stays until a write succeeds";
    clock.advance(400ms);
    EXPECT_EQ(persistence.lastErrorMessage(), std::nullopt);
    EXPECT_EQ(repository.saves, std::vector<RuleFile>{document(2)});

    repository.saveError = diskFull;
    test::TaskProbe<void> failing(persistence.saveNow(document(3)));
    EXPECT_TRUE(failing.threw<StorageFileError>());
    EXPECT_EQ(persistence.status().kind, Status::Kind::failed);
    repository.saveError = nullptr;
    test::TaskProbe<void> saving(persistence.saveNow(document(4)));
    EXPECT_TRUE(saving.done() && !saving.failed());
    EXPECT_EQ(persistence.status(), Status::saved());
    EXPECT_EQ(persistence.lastErrorMessage(), std::nullopt);
}

TEST_F(RulePersistenceCoordinatorTest, NothingIsSavedUntilTheFirstLoadSucceeded) {
    persistence.scheduleSave(document(1), true);
    EXPECT_EQ(persistence.status(), Status::idle());
    test::TaskProbe<RuleFile> restoring(persistence.restore(QStringLiteral("latest"), document(1)));
    test::TaskProbe<std::vector<RuleBackupSnapshot>> listing(persistence.listBackups());
    EXPECT_TRUE(restoring.threw<RulePersistenceCoordinatorError>());
    EXPECT_TRUE(listing.threw<RulePersistenceCoordinatorError>());
    EXPECT_EQ(persistence.status(), Status::idle());

    test::TaskProbe<void> saving(persistence.saveNow(document(1)));
    EXPECT_TRUE(saving.threw<RulePersistenceCoordinatorError>());
    EXPECT_EQ(
        persistence.status(),
        Status::failed("Rules cannot be saved because the existing Rules file did not load successfully."));

    repository.loadError = std::make_exception_ptr(RuleRepositoryError::unsupportedSchemaVersion(2));
    test::TaskProbe<RuleLoadResult> loading(persistence.loadRules());
    EXPECT_TRUE(loading.threw<RuleRepositoryError>());
    EXPECT_EQ(persistence.status(), Status::failed("Unsupported rules schema version 2."));
    test::TaskProbe<void> again(persistence.saveNow(document(1)));
    EXPECT_TRUE(again.threw<RulePersistenceCoordinatorError>());
    EXPECT_EQ(persistence.status(), Status::failed("Unsupported rules schema version 2."))
        << "the load's own error stays shown";
    persistence.scheduleSave(document(2), true);
    clock.advance(1s);
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(RulePersistenceCoordinatorTest, ASupersededSaveThatIsCancelledWritesNothing) {
    load();
    persistence.scheduleSave(document(1), true);
    clock.advance(399ms);
    persistence.scheduleSave(document(2), true);
    clock.advance(399ms);
    EXPECT_TRUE(repository.saves.empty());
    test::TaskProbe<void> saving(persistence.saveNow(document(3)));
    clock.advance(1s);
    EXPECT_EQ(repository.saves, std::vector<RuleFile>{document(3)}) << "saving at once cancels the debounce";
}

} // namespace
} // namespace mivo
