// Saves a series of rule documents through the repository, one after another, until it is
// killed, and prints "saved <n>" once save <n> has finished. The crash test kills it with
// SIGKILL in the middle of a save and then checks what is left on disk.
//
// Usage: rule_save_writer <data root> <cache root> <first document number>

#include "platform/linux/system_clock.h"
#include "storage/json_rule_repository.h"
#include "storage_test_documents.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QCoro::Task<void> saveForever(mivo::JSONRuleRepository& repository, qint64 first) {
    for (qint64 n = first;; ++n) {
        try {
            QCoro::Task<void> save = repository.save(mivo::test::generatedDocument(n));
            co_await save;
        } catch (const std::exception& error) {
            std::printf("error %s\n", error.what());
            std::fflush(stdout);
            QCoreApplication::exit(2);
            co_return;
        }
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: rule_save_writer <data root> <cache root> <first document number>\n");
        return 64;
    }
    mivo::SystemClock clock;
    mivo::JSONRuleRepository repository(mivo::StorageLocations::under(arguments[1], arguments[2]), clock,
                                        mivo::RuleBackupCalendar::system());
    QCoro::Task<void> running = saveForever(repository, arguments[3].toLongLong());
    return app.exec();
}
