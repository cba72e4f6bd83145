#include "storage/json_rule_repository.h"

#include "platform/clock.h"
#include "storage/rule_storage_operations.h"
#include "storage/storage_logging.h"
#include "storage/storage_preparation.h"

#include <exception>
#include <memory>

namespace mivo {

JSONRuleRepository::JSONRuleRepository(StorageLocations locations, const Clock& clock,
                                       RuleBackupCalendar calendar,
                                       HandledStorageErrorSink reportHandledError)
    : m_locations(std::move(locations))
    , m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_reportHandledError(std::move(reportHandledError))
    , m_memory(std::make_unique<RuleFileMemory>())
    , m_queue(QStringLiteral("app.mivo.rule-persistence")) {}

JSONRuleRepository::~JSONRuleRepository() = default;

QCoro::Task<void> JSONRuleRepository::perform(Work work) {
    struct Outcome {
        std::vector<HandledStorageError> handled;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    // The clock is main-thread only: the time is read here, when the call is queued.
    RuleStorageContext context{m_locations, m_calendar, m_clock.now(), m_memory.get()};
    std::function<void()> job = [work = std::move(work), context, outcome] {
        try {
            work(context, outcome->handled);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    QCoro::Task<void> done = m_queue.run(std::move(job));
    co_await done;
    for (const HandledStorageError& handled : outcome->handled) {
        qCWarning(lcStorage) << "Handled storage error:" << handled.code << handled.counts;
        if (m_reportHandledError) {
            m_reportHandledError(handled);
        }
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
}

QCoro::Task<RuleLoadResult> JSONRuleRepository::load() {
    auto result = std::make_shared<RuleLoadResult>();
    Work work = [result](const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
        *result = loadRules(context, handled);
    };
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<void> task = perform(std::move(work));
    co_await task;
    co_return std::move(*result);
}

QCoro::Task<void> JSONRuleRepository::save(RuleFile file) {
    // Owned by the queued work alone, so that a large document is freed on the worker.
    Work work = [document = std::make_shared<const RuleFile>(std::move(file))](
                    const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
        saveRules(context, *document, handled);
    };
    QCoro::Task<void> task = perform(std::move(work));
    co_await task;
}

QCoro::Task<std::vector<RuleBackupSnapshot>> JSONRuleRepository::listBackups() {
    auto result = std::make_shared<std::vector<RuleBackupSnapshot>>();
    Work work = [result](const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
        *result = listRuleBackups(context, handled);
    };
    QCoro::Task<void> task = perform(std::move(work));
    co_await task;
    co_return std::move(*result);
}

QCoro::Task<RuleFile> JSONRuleRepository::restoreBackup(QString backupID, RuleFile current) {
    auto result = std::make_shared<RuleFile>();
    Work work = [result, document = std::make_shared<const RuleFile>(std::move(current)),
                 backupID](const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
        *result = restoreRuleBackup(context, backupID, *document, handled);
    };
    QCoro::Task<void> task = perform(std::move(work));
    co_await task;
    co_return std::move(*result);
}

QCoro::Task<void> JSONRuleRepository::prepareStorage() {
    try {
        Work work = [](const RuleStorageContext& context, std::vector<HandledStorageError>& handled) {
            std::vector<HandledStorageError> cache = mivo::prepareStorage(context.locations, context.now);
            handled.insert(handled.end(), cache.begin(), cache.end());
        };
        QCoro::Task<void> task = perform(std::move(work));
        co_await task;
    } catch (const std::exception& error) {
        qCInfo(lcStorage) << "Storage preparation at launch failed; the first operation will retry:"
                          << error.what();
    }
}

} // namespace mivo
