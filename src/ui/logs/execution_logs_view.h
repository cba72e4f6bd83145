#pragma once

#include "platform/uuid_key.h"
#include "ui/logs/execution_log_presentation.h"
#include "ui/logs/execution_log_scope.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <unordered_map>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mivo {

class AppLanguageManager;
class AutomationIconButton;
class AutomationTextField;
class Clipboard;
class Clock;
class ExecutionLogCard;
class ExecutionLogDiagnosticDisclosure;
class ExecutionLogPrivacyNote;
class ExecutionLogReader;
class ExecutionLogsViewModel;
class NotificationHub;
class RuleExecutionStatusStore;
class RuleLogger;

/// Where an export goes and how it is written: a save dialog and the logger's exporter in the
/// application, stand-ins in tests.
class ExecutionLogExporter {
public:
    virtual ~ExecutionLogExporter() = default;
    /// Asks where to save, proposing `fileName`; calls `done` with the chosen path, or with
    /// none when the user cancelled. Must not block: the dialog is opened, not executed.
    /// `window` is the log window, when there is one, to which the dialog is modal.
    virtual void chooseDestination(QWidget* window, const QString& fileName,
                                   std::function<void(std::optional<QString>)> done) = 0;
    /// Writes the newest entries and the diagnostics as a zip archive at `destination`.
    /// Throws on failure.
    virtual QCoro::Task<void> exportLogs(QString destination) = 0;
};

/// The application's exporter: a save-mode file dialog filtered to zip archives, and the
/// rule logger's export of its newest 3000 entries. The logger must outlive it.
class RuleLoggerExecutionLogExporter final : public ExecutionLogExporter {
public:
    explicit RuleLoggerExecutionLogExporter(RuleLogger& logger)
        : m_logger(logger) {}
    void chooseDestination(QWidget* window, const QString& fileName,
                           std::function<void(std::optional<QString>)> done) override;
    QCoro::Task<void> exportLogs(QString destination) override;

private:
    RuleLogger& m_logger;
};

/// What the log view reads and writes through; all must outlive it.
struct ExecutionLogsViewServices {
    ExecutionLogReader& reader;
    Clock& clock;
    NotificationHub& notifications;
    Clipboard& clipboard;
    const RuleExecutionStatusStore& statusStore;
    ExecutionLogExporter& exporter;
    /// Redraws the texts on a language change; may be null.
    AppLanguageManager* language = nullptr;
    /// The window an export dialog is modal to; none opens it on its own.
    std::function<QWidget*()> dialogWindow;
};

/// The whole content of the log window: a header (privacy note, search, export, "New logs"),
/// the banner of the logger's last failed write, and the runs as cards in a scrolling column,
/// newest first, with loading and empty states and the way to older runs. Cards are made only
/// near the visible area (a placeholder of estimated height stands in before) and updated in
/// place by run id. Main thread.
class ExecutionLogsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kCopiedMarkDuration = std::chrono::milliseconds(1400);

    ExecutionLogsView(ExecutionLogScope scope, ExecutionLogsViewServices services, QWidget* parent = nullptr);
    ~ExecutionLogsView() override;

    ExecutionLogsViewModel& viewModel() const { return *m_viewModel; }
    /// Makes every text and colour again (a language or theme change).
    void refreshAppearance() { retranslate(); }
    const ExecutionLogCardStates& cardStates() const { return m_cardStates; }

    /// Shows another scope: the model reloads, the search text follows the scope.
    void setScope(const ExecutionLogScope& scope);
    void applySearch();
    void clearSearch();
    /// The list's scroll position was seen at `boundary`.
    void handleScrollBoundaryChange(ExecutionLogScrollBoundary boundary);
    /// Loads the newer runs and brings the newest into view.
    QCoro::Task<void> showNewLogs();
    QCoro::Task<void> loadOlderLogs();
    /// Puts the run's JSON on the clipboard and marks its card for 1.4 s.
    void copyJSON(const QUuid& run);
    /// Opens the export dialog (nothing while an export runs).
    void presentExportPanel();
    bool isExportingLogs() const { return m_isExportingLogs; }

    ExecutionLogPrivacyNote* privacyNote() const { return m_privacyNote; }
    AutomationTextField* searchField() const { return m_searchField; }
    AutomationIconButton* searchButton() const { return m_searchButton; }
    AutomationIconButton* exportButton() const { return m_exportButton; }
    /// The two forms of "New logs": the titled capsule while the header has room for it, the
    /// icon otherwise; neither while no newer runs wait.
    QWidget* newLogsButton() const { return m_newLogsButton; }
    AutomationIconButton* newLogsIconButton() const { return m_newLogsIconButton; }
    QWidget* loadOlderButton() const { return m_loadOlderButton; }
    /// The write-failure banner's disclosure, none without a failure.
    ExecutionLogDiagnosticDisclosure* failureBanner() const { return m_banner; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    /// "Loading logs…" or "No executions yet" while no run shows; none otherwise.
    std::optional<QString> placeholderText() const;
    /// The card of a run, when it has been made.
    ExecutionLogCard* card(const QUuid& run) const;
    /// Every card made so far, in list order.
    QList<ExecutionLogCard*> cards() const;
    /// The open export failure alert, if any.
    QMessageBox* exportAlert() const { return m_exportAlert; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Slot;
    /// Cards are made for the slots within the visible area and a quarter of its height above
    /// and below it.
    static constexpr int kMaterializeMarginDivisor = 4;

    void buildHeader(QVBoxLayout* column);
    /// Searches for `text`; a changed query starts the model over.
    void search(const QString& text);
    void forgetScrollBoundary();
    void retranslate();
    void syncWithModel();
    void syncBanner();
    void syncHeaderControls();
    void syncNewLogsForm();
    void refreshStatuses();
    void refreshCardStates();
    /// Lays the slots out at their own heights in the scroll area's content.
    void placeSlots();
    void materializeNearViewport();
    void scheduleMaterialize();
    void reportScrollBoundary();
    void scrollToNewestCard();
    void handleExportDestination(std::optional<QString> destination);
    static QCoro::Task<void> runExport(QPointer<ExecutionLogsView> self, QString destination);
    static QCoro::Task<void> clearMarkLater(QPointer<ExecutionLogsView> self, QUuid run);
    static QCoro::Task<void> reloadAtTop(QPointer<ExecutionLogsView> self);

    ExecutionLogsViewServices m_services;
    std::unique_ptr<ExecutionLogsViewModel> m_viewModel;
    ExecutionLogCardStates m_cardStates;
    bool m_isExportingLogs = false;
    /// Where the list was last seen; none until a report after the model last started over.
    std::optional<bool> m_isAtTop;
    bool m_isAtBottom = false;
    bool m_materializeQueued = false;
    bool m_isMaterializing = false;
    /// End was pressed and the user has not scrolled since: the list stays at its end.
    bool m_followsEnd = false;

    ExecutionLogPrivacyNote* m_privacyNote = nullptr;
    AutomationTextField* m_searchField = nullptr;
    AutomationIconButton* m_searchButton = nullptr;
    AutomationIconButton* m_exportButton = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_newLogsButton = nullptr;
    AutomationIconButton* m_newLogsIconButton = nullptr;
    QWidget* m_bannerArea = nullptr;
    ExecutionLogDiagnosticDisclosure* m_banner = nullptr;
    QString m_bannerText;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_loadOlderButton = nullptr;
    QWidget* m_listProgress = nullptr;
    QWidget* m_placeholder = nullptr;
    QLabel* m_placeholderText = nullptr;
    QPointer<QMessageBox> m_exportAlert;
    std::vector<Slot*> m_slots;
    std::unordered_map<UuidKey, Slot*> m_slotsByRun;
};

} // namespace mivo
