#pragma once

#include "engine/status/rule_execution_status_store.h"
#include "platform/async_event.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_logs_view.h"

#include <functional>
#include <optional>

namespace mivo::test {

/// An export that records what it was asked and answers as the test says: the dialog's answer
/// is held until `answer`, the export until `finishExport`.
class FakeExecutionLogExporter final : public ExecutionLogExporter {
public:
    void chooseDestination(QWidget* window, const QString& fileName,
                           std::function<void(std::optional<QString>)> done) override {
        dialogWindow = window;
        proposedNames.append(fileName);
        m_done = std::move(done);
    }
    QCoro::Task<void> exportLogs(QString destination) override {
        destinations.append(destination);
        AsyncEvent finished;
        m_finished = finished;
        co_await finished.wait();
        if (m_fails) {
            throw std::runtime_error("the archive could not be written");
        }
    }
    /// The user closes the dialog: with a path, or cancelling.
    void answer(std::optional<QString> destination) {
        auto done = std::move(m_done);
        m_done = nullptr;
        done(std::move(destination));
    }
    void finishExport(bool fails) {
        m_fails = fails;
        m_finished->set();
    }

    QStringList proposedNames;
    QStringList destinations;
    QWidget* dialogWindow = nullptr;

private:
    std::function<void(std::optional<QString>)> m_done;
    std::optional<AsyncEvent> m_finished;
    bool m_fails = false;
};

/// The services a log view runs on, simulated.
/// An empty log that counts its first-page reads.
class EmptyLogReader final : public ExecutionLogReader {
public:
    QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading() override {
        co_return RuleLogPersistenceSnapshot{};
    }
    QCoro::Task<RuleLoggerLogPage> readPage(qint64, std::optional<RuleLoggerLogCursor>,
                                            std::optional<QString>) override {
        ++pageReads;
        co_return RuleLoggerLogPage{};
    }
    QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor>, qint64,
                                                  std::optional<QString>) override {
        co_return RuleLoggerLogPage{};
    }
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> lastWriteFailure() override {
        co_return std::nullopt;
    }

    int pageReads = 0;
};

struct ExecutionLogsViewFixture {
    explicit ExecutionLogsViewFixture(ExecutionLogReader& reader)
        : reader(reader) {}

    ExecutionLogsViewServices services() {
        return ExecutionLogsViewServices{reader, clock, hub, clipboard, statusStore, exporter, nullptr, {}};
    }

    ExecutionLogReader& reader;
    SimulatedClock clock{QDateTime(QDate(2025, 3, 4), QTime(9, 8, 7), Qt::UTC)};
    NotificationHub hub;
    SimulatedClipboard clipboard;
    RuleExecutionStatusStore statusStore;
    FakeExecutionLogExporter exporter;
};

} // namespace mivo::test
