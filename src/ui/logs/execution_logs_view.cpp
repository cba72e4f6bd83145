#include "ui/logs/execution_logs_view.h"

#include "engine/diagnostics/rule_log_export.h"
#include "engine/status/rule_execution_status_store.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"
#include "shared/localization.h"
#include "ui/app_state/app_language_manager.h"
#include "ui/logs/execution_log_card.h"
#include "ui/logs/execution_log_diagnostic_disclosure.h"
#include "ui/logs/execution_log_privacy_note.h"
#include "ui/logs/execution_logs_view_model.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/header_control_divider.h"
#include "widgets/controls/text_field.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcExecutionLogs)

namespace mivo {

namespace {

QString logText(const char* key, const char* englishDefault) {
    return localizedAppString(QString::fromLatin1(key), QString::fromUtf8(englishDefault),
                              AppStringTable::ExecutionLogs);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

/// A full-width line 1 point high in the secondary text colour at 0.1.
class HeaderLine final : public QWidget {
public:
    explicit HeaderLine(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), withOpacity(appPaletteOf(this).secondaryText, 0.1));
    }
};

/// The symbol above the empty state's text.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name)) {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(2, 2, 18, 18), m_name, appPaletteOf(this).tertiaryText);
    }

private:
    QString m_name;
};

QProgressBar* busyIndicator(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    return bar;
}

/// Whether two readings of a run hold the same entries. The log is only ever appended to, so
/// an entry read again is known by its step, event and time.
bool sameLoggedEntries(const QList<RuleLoggerStoredEntry>& a, const QList<RuleLoggerStoredEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.execution.step == y.execution.step && x.execution.type == y.execution.type &&
               x.timestamp == y.timestamp;
    });
}

/// Until its run comes near the visible area a slot is a placeholder of about the card's
/// height: the title line and a step line per entry.
int estimatedCardHeight(const RuleExecutionLog& run) {
    return 48 + 1 + 16 + 44 * int(run.entries.size()) + 38;
}

} // namespace

/// One run's place in the list: an estimated-height placeholder, or the run's card.
class ExecutionLogsView::Slot final : public QWidget {
public:
    Slot(RuleExecutionLog run, QWidget* parent)
        : QWidget(parent)
        , run(std::move(run)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        setFixedHeight(estimatedCardHeight(this->run));
    }
    RuleExecutionLog run;
    ExecutionLogCard* card = nullptr;
};

void RuleLoggerExecutionLogExporter::chooseDestination(QWidget* window, const QString& fileName,
                                                       std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.zip"));
    dialog->setDefaultSuffix(QStringLiteral("zip"));
    // Left alone, the dialog opens in the process's working directory.
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(fileName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(path.isEmpty() ? std::nullopt : std::optional(path));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

QCoro::Task<void> RuleLoggerExecutionLogExporter::exportLogs(QString destination) {
    co_await exportRecentLogs(m_logger, std::move(destination), kRuleLogExportEntryCount);
}

ExecutionLogsView::ExecutionLogsView(ExecutionLogScope scope, ExecutionLogsViewServices services,
                                     QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_viewModel(std::make_unique<ExecutionLogsViewModel>(scope, m_services.reader, m_services.clock,
                                                           m_services.notifications)) {
    setObjectName(QStringLiteral("execution-logs-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(new HeaderLine(this));

    m_bannerArea = new QWidget(this);
    auto* bannerColumn = new QVBoxLayout(m_bannerArea);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    m_bannerArea->hide();
    column->addWidget(m_bannerArea);

    auto* content = new QWidget(this);
    auto* stack = new QStackedLayout(content);
    stack->setStackingMode(QStackedLayout::StackAll);

    m_scrollArea = new QScrollArea(content);
    m_scrollArea->setObjectName(QStringLiteral("execution-log-list"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget;
    m_listContent->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(m_listContent);
    list->setContentsMargins(16, 14, 16, 14);
    list->setSpacing(0);
    auto* cards = new QWidget(m_listContent);
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(0);
    list->addWidget(cards);
    auto* olderButton = new QPushButton(m_listContent);
    olderButton->setObjectName(QStringLiteral("load-older"));
    olderButton->setIcon(QIcon(symbolIconPath(u"arrow.down").value_or(QString())));
    connect(olderButton, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto loading = loadOlderLogs(); });
    m_loadOlderButton = olderButton;
    list->addSpacing(4);
    list->addWidget(m_loadOlderButton);
    m_listProgress = busyIndicator(m_listContent);
    list->addWidget(m_listProgress, 0, Qt::AlignHCenter);
    list->addStretch(1);
    m_scrollArea->setWidget(m_listContent);
    m_listContent->installEventFilter(this);
    m_scrollArea->viewport()->installEventFilter(this);
    // Home and End (also with Ctrl) go to the newest and the oldest run, which the scroll area
    // itself leaves to item views.
    m_scrollArea->installEventFilter(this);
    // What scrolls into view gets its cards before it is painted.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A scroll of the user's away from the end ends End's following of it.
        if (m_followsEnd && !m_isMaterializing && value != m_scrollArea->verticalScrollBar()->maximum()) {
            m_followsEnd = false;
        }
        materializeNearViewport();
    });
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // After End, the list stays at its end while the cards placed there and the older pages
        // that reaching it loads lengthen it.
        if (m_followsEnd && m_scrollArea->verticalScrollBar()->value() != maximum) {
            const QScopedValueRollback following(m_isMaterializing, true);
            m_scrollArea->verticalScrollBar()->setValue(maximum);
        }
        if (m_followsEnd) {
            materializeNearViewport();
        }
        reportScrollBoundary();
    });
    stack->addWidget(m_scrollArea);

    m_placeholder = new QWidget(content);
    auto* placeholderColumn = new QVBoxLayout(m_placeholder);
    placeholderColumn->addStretch(1);
    auto* symbol = new SymbolView(QStringLiteral("list.bullet.rectangle"), m_placeholder);
    symbol->setObjectName(QStringLiteral("empty-symbol"));
    placeholderColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* progress = busyIndicator(m_placeholder);
    progress->setObjectName(QStringLiteral("loading-indicator"));
    placeholderColumn->addWidget(progress, 0, Qt::AlignHCenter);
    m_placeholderText = new QLabel(m_placeholder);
    m_placeholderText->setTextFormat(Qt::PlainText);
    placeholderColumn->addSpacing(8);
    placeholderColumn->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    placeholderColumn->addStretch(1);
    stack->addWidget(m_placeholder);
    column->addWidget(content, 1);

    connect(m_viewModel.get(), &ExecutionLogsViewModel::changed, this, [this] { syncWithModel(); });
    connect(&m_services.statusStore, &RuleExecutionStatusStore::changed, this,
            [this](RuleExecutionStatusStore::Field field) {
                if (field == RuleExecutionStatusStore::Field::snapshots ||
                    field == RuleExecutionStatusStore::Field::activities) {
                    refreshStatuses();
                }
            });
    if (m_services.language) {
        connect(m_services.language, &AppLanguageManager::currentLanguageChanged, this,
                [this] { retranslate(); });
    }
    if (const auto& run = scope.executionID()) {
        m_searchField->setText(run->toString(QUuid::WithoutBraces).toUpper());
    }
    retranslate();
}

ExecutionLogsView::~ExecutionLogsView() = default;

void ExecutionLogsView::buildHeader(QVBoxLayout* column) {
    auto* header = new QWidget(this);
    m_header = header;
    header->installEventFilter(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    m_privacyNote = new ExecutionLogPrivacyNote(header);
    m_privacyNote->setObjectName(QStringLiteral("privacy-note"));
    m_privacyNote->setFont(systemFont(13));
    row->addWidget(m_privacyNote, 1);
    row->addSpacing(8);

    AutomationTextField::Configuration field;
    field.placeholder = logText("execution-logs.search.placeholder", "Rule title, execution ID, or rule ID");
    field.width = 250;
    field.showsClearButton = true;
    field.onSubmit = [this] {
        applySearch();
    };
    m_searchField = new AutomationTextField(field, header);
    m_searchField->setObjectName(QStringLiteral("execution-log-search"));
    connect(m_searchField, &AutomationTextField::cleared, this, [this] { clearSearch(); });
    row->addWidget(m_searchField);

    AutomationIconButtonConfiguration search;
    search.systemName = QStringLiteral("magnifyingglass");
    search.help = logText("execution-logs.search", "Search");
    search.action = [this] {
        applySearch();
    };
    m_searchButton = new AutomationIconButton(search, header);
    m_searchButton->setAccessibleName(search.help);
    row->addWidget(m_searchButton);
    row->addWidget(new HeaderControlDivider(header));

    AutomationIconButtonConfiguration exporting;
    exporting.systemName = QStringLiteral("square.and.arrow.down");
    exporting.help = logText("execution-logs.export", "Export Logs");
    exporting.action = [this] {
        presentExportPanel();
    };
    m_exportButton = new AutomationIconButton(exporting, header);
    row->addWidget(m_exportButton);

    AutomationSecondaryButtonConfiguration newLogs;
    newLogs.title = logText("execution-logs.new-logs", "New logs");
    newLogs.systemName = QStringLiteral("arrow.up");
    newLogs.geometry.height = 29;
    newLogs.fontSize = 13;
    newLogs.iconWeight = QFont::Normal;
    newLogs.action = [this] {
        [[maybe_unused]] auto showing = showNewLogs();
    };
    auto* newLogsButton = new AutomationSecondaryButton(newLogs, header);
    newLogsButton->setObjectName(QStringLiteral("new-logs"));
    newLogsButton->hide();
    m_newLogsButton = newLogsButton;
    row->addWidget(m_newLogsButton);

    AutomationIconButtonConfiguration newLogsIcon;
    newLogsIcon.systemName = QStringLiteral("arrow.up");
    newLogsIcon.help = newLogs.title.value_or(QString());
    newLogsIcon.action = newLogs.action;
    m_newLogsIconButton = new AutomationIconButton(newLogsIcon, header);
    m_newLogsIconButton->setObjectName(QStringLiteral("new-logs-icon"));
    m_newLogsIconButton->setAccessibleName(newLogsIcon.help);
    m_newLogsIconButton->hide();
    row->addWidget(m_newLogsIconButton);
    column->addWidget(header);
}

void ExecutionLogsView::retranslate() {
    const AppPalette& palette = appPaletteOf(this);
    m_privacyNote->setText(
        logText("execution-logs.privacy", "All logs are redacted and contain no sensitive information."));
    setTextColour(m_privacyNote, palette.secondaryText);
    m_placeholderText->setFont(systemFont(13.5, QFont::Medium));
    setTextColour(m_placeholderText, palette.secondaryText);
    static_cast<QPushButton*>(m_loadOlderButton)
        ->setText(logText("execution-logs.load-older", "Load older logs"));
    AutomationIconButtonConfiguration newLogsIcon = m_newLogsIconButton->state().configuration();
    newLogsIcon.help = logText("execution-logs.new-logs", "New logs");
    m_newLogsIconButton->setConfiguration(newLogsIcon);
    m_newLogsIconButton->setAccessibleName(newLogsIcon.help);
    // Cards hold texts of the old language: make them again.
    for (Slot* slot : m_slots) {
        delete slot->card;
        slot->card = nullptr;
        slot->setFixedHeight(estimatedCardHeight(slot->run));
    }
    m_bannerText.clear();
    syncWithModel();
}

void ExecutionLogsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_viewModel->reload();
    // On the next turn, once the window has taken the focus it is given.
    QMetaObject::invokeMethod(
        this,
        [field = QPointer(m_searchField)] {
            if (field) {
                field->setFocused(true);
            }
        },
        Qt::QueuedConnection);
    scheduleMaterialize();
}

void ExecutionLogsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_viewModel->stop();
    }
}

void ExecutionLogsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), appPaletteOf(this).editorBackground);
}

void ExecutionLogsView::setScope(const ExecutionLogScope& scope) {
    if (scope == m_viewModel->scope()) {
        return;
    }
    m_viewModel->setScope(scope);
    m_searchField->setText(scope.executionID() ? scope.executionID()->toString(QUuid::WithoutBraces).toUpper()
                                               : QString());
    forgetScrollBoundary();
}

void ExecutionLogsView::applySearch() { search(m_searchField->text()); }

void ExecutionLogsView::clearSearch() {
    m_searchField->setText(QString());
    search(QString());
    m_searchField->setFocused(true);
}

void ExecutionLogsView::search(const QString& text) {
    const std::optional<QString> previous = m_viewModel->searchQuery();
    m_viewModel->setSearchQuery(text);
    if (m_viewModel->searchQuery() != previous) {
        forgetScrollBoundary();
    }
}

void ExecutionLogsView::forgetScrollBoundary() {
    // The model starts over following the newest runs, while the list keeps its offset: the
    // first report after the new runs are placed says again whether it follows.
    m_isAtTop.reset();
    m_isAtBottom = false;
}

std::optional<QString> ExecutionLogsView::placeholderText() const {
    if (!m_placeholder->isVisibleTo(this)) {
        return std::nullopt;
    }
    return m_placeholderText->text();
}

void ExecutionLogsView::syncWithModel() {
    const ExecutionLogsViewModel& model = *m_viewModel;
    const QList<RuleExecutionLog>& runs = model.executions();
    // The list is measured and reported once the new slots are placed, not while they change.
    scheduleMaterialize();

    std::unordered_map<UuidKey, Slot*> previous = std::move(m_slotsByRun);
    m_slotsByRun.clear();
    std::vector<Slot*> ordered;
    ordered.reserve(runs.size());
    for (const RuleExecutionLog& run : runs) {
        Slot* slot = nullptr;
        if (const auto found = previous.find(run.id); found != previous.end()) {
            slot = found->second;
            previous.erase(found);
            const bool changed = !sameLoggedEntries(slot->run.entries, run.entries);
            slot->run = run;
            if (slot->card && changed) {
                slot->card->setRun(run, executionLogStatusPresentation(run, m_services.statusStore));
            } else if (!slot->card) {
                slot->setFixedHeight(estimatedCardHeight(run));
            }
        } else {
            slot = new Slot(run, m_cardsLayout->parentWidget());
        }
        m_slotsByRun.emplace(run.id, slot);
        ordered.push_back(slot);
    }
    for (auto& [id, slot] : previous) {
        delete slot;
    }
    // Put the slots in list order; widgets that stay keep their cards and state.
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        delete item;
    }
    for (Slot* slot : ordered) {
        m_cardsLayout->addWidget(slot);
        slot->show();
    }
    m_slots = std::move(ordered);

    const bool empty = runs.isEmpty();
    m_placeholder->setVisible(empty);
    m_scrollArea->setVisible(!empty);
    if (empty) {
        const bool loading = model.isLoading();
        m_placeholder->findChild<QWidget*>(QStringLiteral("loading-indicator"))->setVisible(loading);
        m_placeholder->findChild<QWidget*>(QStringLiteral("empty-symbol"))->setVisible(!loading);
        m_placeholderText->setText(loading ? logText("execution-logs.loading", "Loading logs…")
                                           : logText("execution-logs.no-logs", "No executions yet"));
    }
    m_loadOlderButton->setVisible(model.hasMore());
    m_loadOlderButton->setEnabled(!model.isLoading());
    m_listProgress->setVisible(model.isLoading() && !empty);
    syncHeaderControls();
    syncBanner();
    // The slots changed while the list may have been hidden: measure the column afresh.
    m_cardsLayout->invalidate();
    m_listContent->layout()->invalidate();
}

void ExecutionLogsView::syncHeaderControls() {
    syncNewLogsForm();
    AutomationIconButtonConfiguration exporting = m_exportButton->state().configuration();
    exporting.systemName =
        m_isExportingLogs ? QStringLiteral("hourglass") : QStringLiteral("square.and.arrow.down");
    exporting.isEnabled = !m_isExportingLogs;
    m_exportButton->setConfiguration(exporting);
}

void ExecutionLogsView::syncNewLogsForm() {
    if (!m_viewModel->hasNewLogs()) {
        m_newLogsButton->hide();
        m_newLogsIconButton->hide();
        return;
    }
    // The width the header needs with the capsule and the whole privacy note on one line.
    auto* row = static_cast<QBoxLayout*>(m_header->layout());
    const QMargins margins = row->contentsMargins();
    int needed = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        QWidget* widget = item->widget();
        if (!widget) {
            // Spacing items take no spacing of their own.
            needed += item->sizeHint().width();
        } else if (widget == m_privacyNote) {
            needed += m_privacyNote->fontMetrics().horizontalAdvance(m_privacyNote->text());
            ++shown;
        } else if (widget == m_newLogsButton || (widget != m_newLogsIconButton && !item->isEmpty())) {
            needed += widget->sizeHint().width();
            ++shown;
        }
    }
    needed += std::max(0, shown - 1) * row->spacing();
    const bool fits = m_header->width() >= needed;
    m_newLogsButton->setVisible(fits);
    m_newLogsIconButton->setVisible(!fits);
}

void ExecutionLogsView::syncBanner() {
    const auto& failure = m_viewModel->lastPersistenceFailure();
    const QString text = failure ? writeFailureDiagnostic(*failure) : QString();
    if (text == m_bannerText && (m_banner != nullptr) == failure.has_value()) {
        return;
    }
    m_bannerText = text;
    QLayout* layout = m_bannerArea->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_banner = nullptr;
    m_bannerArea->setVisible(failure.has_value());
    if (!failure) {
        return;
    }
    auto* padding = new QWidget(m_bannerArea);
    auto* paddingLayout = new QVBoxLayout(padding);
    paddingLayout->setContentsMargins(16, 8, 16, 8);
    m_banner = new ExecutionLogDiagnosticDisclosure(text, m_services.clock, padding);
    m_banner->setObjectName(QStringLiteral("write-failure-banner"));
    paddingLayout->addWidget(m_banner);
    layout->addWidget(padding);
    layout->addWidget(new HeaderLine(m_bannerArea));
}

ExecutionLogCard* ExecutionLogsView::card(const QUuid& run) const {
    const auto found = m_slotsByRun.find(run);
    return found == m_slotsByRun.end() ? nullptr : found->second->card;
}

QList<ExecutionLogCard*> ExecutionLogsView::cards() const {
    QList<ExecutionLogCard*> cards;
    for (Slot* slot : m_slots) {
        if (slot->card) {
            cards.append(slot->card);
        }
    }
    return cards;
}

void ExecutionLogsView::refreshStatuses() {
    for (Slot* slot : m_slots) {
        if (slot->card) {
            slot->card->setStatus(executionLogStatusPresentation(slot->run, m_services.statusStore));
        }
    }
}

void ExecutionLogsView::refreshCardStates() {
    for (Slot* slot : m_slots) {
        if (slot->card) {
            slot->card->refreshState();
        }
    }
}

void ExecutionLogsView::scheduleMaterialize() {
    if (m_materializeQueued) {
        return;
    }
    m_materializeQueued = true;
    // After the layout pass that places the slots.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self) {
                self->m_materializeQueued = false;
                self->materializeNearViewport();
            }
        },
        Qt::QueuedConnection);
}

void ExecutionLogsView::placeSlots() {
    // Each widget's layout hands its new measure up on its own pass: innermost first.
    for (Slot* slot : m_slots) {
        if (slot->card) {
            slot->layout()->activate();
        }
    }
    m_cardsLayout->activate();
    m_listContent->layout()->activate();
    // The scroll area grows its content to the column's height on a later pass; until then the
    // column squeezes the slots into the viewport, and every slot would seem near it.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scrollArea, &request);
}

void ExecutionLogsView::materializeNearViewport() {
    if (m_isMaterializing) {
        return;
    }
    if (m_slots.empty() || !m_scrollArea->isVisible()) {
        reportScrollBoundary();
        return;
    }
    m_isMaterializing = true;
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const QWidget* cardsColumn = m_cardsLayout->parentWidget();
    const auto top = [cardsColumn](const Slot* slot) {
        return cardsColumn->y() + slot->y();
    };
    placeSlots();
    // What is in view stays where it is while a card takes its own height in place of the
    // estimate; a list scrolled to its end stays at its end.
    const bool keepsEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    // One card at a time from the top, each placed before the next is looked for: a card's
    // height is known only once it is made, and it moves every slot below it.
    for (;;) {
        const int viewportHeight = std::max(m_scrollArea->viewport()->height(), 1);
        const int margin = viewportHeight / kMaterializeMarginDivisor;
        const int offset = bar->value();
        const auto near = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot* slot) {
            return !slot->card && top(slot) + slot->height() >= offset - margin &&
                   top(slot) <= offset + viewportHeight + margin;
        });
        if (near == m_slots.end()) {
            break;
        }
        const auto firstInView = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot* slot) {
            return top(slot) + slot->height() > offset;
        });
        const Slot* anchor = firstInView == m_slots.end() ? nullptr : *firstInView;
        const int anchorOffset = anchor ? top(anchor) - offset : 0;
        Slot* slot = *near;
        auto* card = new ExecutionLogCard(
            m_cardStates, m_services.clock, [this](const QUuid& run) { copyJSON(run); }, slot);
        card->setRun(slot->run, executionLogStatusPresentation(slot->run, m_services.statusStore));
        slot->layout()->addWidget(card);
        slot->card = card;
        slot->setMinimumHeight(0);
        slot->setMaximumHeight(QWIDGETSIZE_MAX);
        card->show();
        placeSlots();
        if (keepsEnd) {
            bar->setValue(bar->maximum());
        } else if (anchor) {
            bar->setValue(top(anchor) - anchorOffset);
        }
    }
    m_isMaterializing = false;
    reportScrollBoundary();
}

bool ExecutionLogsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::Resize) {
        syncNewLogsForm();
    }
    if (m_scrollArea && watched == m_scrollArea && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            QScrollBar* bar = m_scrollArea->verticalScrollBar();
            m_followsEnd = key->key() == Qt::Key_End;
            bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
            return true;
        }
    }
    if (m_scrollArea && (watched == m_listContent || watched == m_scrollArea->viewport()) &&
        event->type() == QEvent::Resize) {
        reportScrollBoundary();
        scheduleMaterialize();
    }
    return QWidget::eventFilter(watched, event);
}

void ExecutionLogsView::reportScrollBoundary() {
    // A pending or running pass places new slots first and reports then.
    if (!m_scrollArea->isVisible() || m_materializeQueued || m_isMaterializing) {
        return;
    }
    const int offset = m_scrollArea->verticalScrollBar()->value();
    // The content's own measure, not its current height: right after cards arrive the scroll
    // area has not yet grown its content, and the short list would read as scrolled to the end.
    const int contentHeight = std::max(m_listContent->height(), m_listContent->sizeHint().height());
    handleScrollBoundaryChange(
        ExecutionLogScrollBoundary::make(offset, contentHeight, offset + m_scrollArea->viewport()->height()));
}

void ExecutionLogsView::handleScrollBoundaryChange(ExecutionLogScrollBoundary boundary) {
    ExecutionLogsViewModel& model = *m_viewModel;
    if (!model.didLoadInitialPage()) {
        return;
    }
    if (boundary.isAtTop != m_isAtTop) {
        m_isAtTop = boundary.isAtTop;
        model.setFollowingLatest(boundary.isAtTop);
    }
    if (boundary.isAtTop && model.hasNewLogs()) {
        [[maybe_unused]] auto reloading = reloadAtTop(QPointer(this));
    }
    if (boundary.isAtBottom == m_isAtBottom) {
        return;
    }
    m_isAtBottom = boundary.isAtBottom;
    if (m_isAtBottom && model.hasMore()) {
        [[maybe_unused]] auto loading = loadOlderLogs();
    }
}

QCoro::Task<void> ExecutionLogsView::reloadAtTop(QPointer<ExecutionLogsView> self) {
    co_await self->m_viewModel->loadNewer();
    if (self && !self->m_viewModel->executions().isEmpty()) {
        self->scrollToNewestCard();
    }
}

QCoro::Task<void> ExecutionLogsView::showNewLogs() {
    const QPointer self(this);
    co_await m_viewModel->loadNewer();
    if (self) {
        scrollToNewestCard();
    }
}

QCoro::Task<void> ExecutionLogsView::loadOlderLogs() { co_await m_viewModel->loadOlder(); }

void ExecutionLogsView::scrollToNewestCard() {
    if (m_viewModel->executions().isEmpty()) {
        return;
    }
    // The newest card is placed by the next layout pass.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self && !self->m_slots.empty()) {
                self->m_listContent->layout()->activate();
                self->m_scrollArea->verticalScrollBar()->setValue(0);
            }
        },
        Qt::QueuedConnection);
}

void ExecutionLogsView::copyJSON(const QUuid& run) {
    const auto found = m_slotsByRun.find(run);
    if (found == m_slotsByRun.end()) {
        return;
    }
    [[maybe_unused]] auto writing =
        m_services.clipboard.writeText(executionLogJSON(found->second->run.entries));
    m_cardStates.markCopied(run);
    refreshCardStates();
    [[maybe_unused]] auto clearing = clearMarkLater(QPointer(this), run);
}

QCoro::Task<void> ExecutionLogsView::clearMarkLater(QPointer<ExecutionLogsView> self, QUuid run) {
    Clock& clock = self->m_services.clock;
    co_await clock.sleep(kCopiedMarkDuration);
    if (self && self->m_cardStates.clearCopiedMark(run)) {
        self->refreshCardStates();
    }
}

void ExecutionLogsView::presentExportPanel() {
    if (m_isExportingLogs) {
        return;
    }
    QWidget* window = m_services.dialogWindow ? m_services.dialogWindow() : nullptr;
    m_services.exporter.chooseDestination(window,
                                          executionLogExportFileName(m_services.clock.now().toLocalTime()),
                                          [self = QPointer(this)](std::optional<QString> destination) {
                                              if (self) {
                                                  self->handleExportDestination(std::move(destination));
                                              }
                                          });
}

void ExecutionLogsView::handleExportDestination(std::optional<QString> destination) {
    if (!destination || destination->isEmpty() || m_isExportingLogs) {
        return;
    }
    m_isExportingLogs = true;
    syncHeaderControls();
    [[maybe_unused]] auto exporting = runExport(QPointer(this), *destination);
}

QCoro::Task<void> ExecutionLogsView::runExport(QPointer<ExecutionLogsView> self, QString destination) {
    bool failed = false;
    try {
        co_await self->m_services.exporter.exportLogs(destination);
    } catch (const std::exception& error) {
        qCWarning(lcExecutionLogs) << "The log export failed:" << error.what();
        failed = true;
    }
    if (!self) {
        co_return;
    }
    self->m_isExportingLogs = false;
    self->syncHeaderControls();
    if (failed && !self->m_exportAlert) {
        const QString message = logText("execution-logs.export.failed", "Could not export logs");
        auto* alert = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton, self);
        alert->addButton(logText("execution-logs.dismiss", "OK"), QMessageBox::RejectRole);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        self->m_exportAlert = alert;
        alert->open();
    }
}

} // namespace mivo
