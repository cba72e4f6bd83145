#include "engine/logging/rule_log_reader.h"
#include "engine/logging/rule_logger.h"
#include "engine/records/rule_logger_timestamp_formatter.h"
#include "platform/sim/memory_settings.h"
#include "ui/logs/execution_log_card.h"
#include "ui/logs/execution_log_diagnostic_disclosure.h"
#include "ui/logs/execution_log_privacy_note.h"
#include "ui/logs/execution_logs_view.h"
#include "ui/logs/execution_logs_view_fixture.h"
#include "ui/logs/execution_logs_view_model.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/text_field.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/widget_screenshots.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

QUuid runID(int n) {
    return QUuid(quint32(n), 0x1111, 0x4111, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11);
}

/// Run n starts n seconds after nine; `steps` entries: a start, actions, a success.
std::vector<RuleLoggerStoredEntry> runEntries(int run, int steps = 1) {
    static const RuleLoggerTimestampFormatter formatter{QTimeZone::utc()};
    std::vector<RuleLoggerStoredEntry> entries;
    for (int step = 1; step <= steps; ++step) {
        RuleLoggerStoredEntry made;
        made.timestamp = formatter.format(QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC).addSecs(run));
        made.execution = RuleLoggerExecutionRecord{runID(run), step,
                                                   step == 1       ? RuleLoggerEventType::executionStarted
                                                   : step == steps ? RuleLoggerEventType::executionFinished
                                                                   : RuleLoggerEventType::itemStatusChanged,
                                                   QStringLiteral("execution")};
        made.rule = RuleLoggerRuleReference{runID(1000), QStringLiteral("Rule %1").arg(run)};
        if (step > 1 && step == steps) {
            made.result = RuleLoggerExecutionResult::finished(
                RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("all_steps_completed"))), 5);
        }
        entries.push_back(made);
    }
    return entries;
}

/// The log as the logger reads it, from a file the test writes.
class FileLogReader final : public ExecutionLogReader {
public:
    explicit FileLogReader(QString path)
        : m_path(std::move(path)) {}
    QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading() override {
        m_size = QFileInfo(m_path).size();
        co_return RuleLogPersistenceSnapshot{m_size, {}};
    }
    QCoro::Task<RuleLoggerLogPage> readPage(qint64 limit, std::optional<RuleLoggerLogCursor> before,
                                            std::optional<QString> query) override {
        ++pageReads;
        co_return readRuleLogPage(m_path, m_size, limit, before, query, std::nullopt);
    }
    QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor> after, qint64 limit,
                                                  std::optional<QString> query) override {
        co_return readLatestRuleLogPage(m_path, m_size, after, limit, query);
    }
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> lastWriteFailure() override {
        co_return writeFailure;
    }

    int pageReads = 0;
    std::optional<RuleLoggerLogWriteFailure> writeFailure;

private:
    QString m_path;
    qint64 m_size = 0;
};

class ExecutionLogsViewTest : public ::testing::Test {
protected:
    void append(int first, int last, int steps = 1) {
        QFile file(m_dir.filePath(QStringLiteral("logs.jsonl")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        for (int run = first; run <= last; ++run) {
            for (const RuleLoggerStoredEntry& made : runEntries(run, steps)) {
                file.write(made.jsonLine() + '\n');
            }
        }
    }
    /// Writes run 3 of rule 1000 titled `ruleTitle` as a new log: started, `item` failed with
    /// `message`, finished failed.
    void writeFailedRun(const QString& ruleTitle, const RuleLoggerItem& item, const QString& message) {
        static const RuleLoggerTimestampFormatter formatter{QTimeZone::utc()};
        RuleLoggerErrorInfo error;
        error.type = QStringLiteral("mivo::FileError");
        error.message = message;
        const std::array<RuleLoggerEventType, 3> steps{RuleLoggerEventType::executionStarted,
                                                       RuleLoggerEventType::actionFinished,
                                                       RuleLoggerEventType::executionFinished};
        QFile file(m_dir.filePath(QStringLiteral("logs.jsonl")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int index = 0; index < int(steps.size()); ++index) {
            RuleLoggerStoredEntry made;
            made.timestamp =
                formatter.format(QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC).addMSecs(index));
            made.execution = RuleLoggerExecutionRecord{runID(3), index + 1, steps[std::size_t(index)],
                                                       QStringLiteral("execution")};
            made.rule = RuleLoggerRuleReference{runID(1000), ruleTitle};
            if (steps[std::size_t(index)] == RuleLoggerEventType::actionFinished) {
                made.item = item;
            }
            if (index > 0) {
                made.result = RuleLoggerExecutionResult::finished(
                    RuleExecutionOutcome::failed(RuleLoggerReason(QStringLiteral("action_failed")), error),
                    40);
            }
            file.write(made.jsonLine() + '\n');
        }
    }
    ExecutionLogsView& show(ExecutionLogScope scope = ExecutionLogScope::all()) {
        m_view = std::make_unique<ExecutionLogsView>(scope, m_fixture.services());
        m_view->resize(760, 600);
        m_view->show();
        settle();
        return *m_view;
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            test::runQueuedCalls();
        }
    }
    void click(QWidget* widget, QPoint at = {}) {
        ASSERT_NE(widget, nullptr);
        const QPoint point = at.isNull() ? QPoint(widget->width() / 2, widget->height() / 2) : at;
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        settle();
    }
    void scrollTo(int offset) {
        m_view->scrollArea()->verticalScrollBar()->setValue(offset);
        settle();
    }

    QTemporaryDir m_dir;
    FileLogReader m_reader{m_dir.filePath(QStringLiteral("logs.jsonl"))};
    test::ExecutionLogsViewFixture m_fixture{m_reader};
    std::unique_ptr<ExecutionLogsView> m_view;
};

TEST_F(ExecutionLogsViewTest, OneRunsWindowSearchesForItsIdAndAllRunsEmptyTheField) {
    append(1, 3);
    ExecutionLogsView& view = show(ExecutionLogScope::execution(runID(2)));
    EXPECT_EQ(view.searchField()->text(), runID(2).toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(view.searchField()->isFocused());
    ASSERT_EQ(view.viewModel().executions().size(), 1);
    EXPECT_EQ(view.viewModel().executions().first().id, runID(2));

    view.setScope(ExecutionLogScope::all());
    settle();
    EXPECT_EQ(view.searchField()->text(), QString());
    EXPECT_EQ(view.viewModel().executions().size(), 3);
}

TEST_F(ExecutionLogsViewTest, TypingFiltersNothingUntilReturnAndClearingAppliesTheEmptyQuery) {
    append(1, 3);
    ExecutionLogsView& view = show();
    QLineEdit* edit = view.searchField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("Rule 2"));
    settle();
    EXPECT_EQ(view.viewModel().executions().size(), 3);
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    ASSERT_EQ(view.viewModel().executions().size(), 1);

    emit view.searchField()->cleared();
    settle();
    EXPECT_EQ(view.searchField()->text(), QString());
    EXPECT_EQ(view.viewModel().executions().size(), 3);
    EXPECT_TRUE(view.searchField()->isFocused());

    view.searchField()->setText(QStringLiteral("nothing like it"));
    click(view.searchButton());
    EXPECT_TRUE(view.viewModel().executions().isEmpty());
    EXPECT_EQ(view.placeholderText(), QStringLiteral("No executions yet"));
}

TEST_F(ExecutionLogsViewTest, ScrollingAwayStopsFollowingAndTheBottomLoadsOneOlderPage) {
    append(1, 200);
    ExecutionLogsView& view = show();
    ASSERT_EQ(view.viewModel().executions().size(), 160);
    EXPECT_TRUE(view.viewModel().isFollowingLatest());
    scrollTo(13);
    EXPECT_FALSE(view.viewModel().isFollowingLatest());

    // New runs wait while the list is away from its top; coming back loads them.
    append(201, 202);
    m_fixture.hub.post(QStringLiteral("Mivo.RuleLogger.didAppendEntry"));
    m_fixture.clock.advance(100ms);
    settle();
    EXPECT_TRUE(view.viewModel().hasNewLogs());
    // A header too narrow for the titled button and the whole note shows the icon form.
    EXPECT_TRUE(view.newLogsIconButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.newLogsButton()->isVisibleTo(&view));
    EXPECT_EQ(view.newLogsIconButton()->accessibleName(), QStringLiteral("New logs"));
    view.resize(1200, 600);
    settle();
    EXPECT_TRUE(view.newLogsButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.newLogsIconButton()->isVisibleTo(&view));
    view.resize(760, 600);
    settle();
    scrollTo(0);
    EXPECT_TRUE(view.viewModel().isFollowingLatest());
    EXPECT_FALSE(view.viewModel().hasNewLogs());
    EXPECT_FALSE(view.newLogsButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.newLogsIconButton()->isVisibleTo(&view));
    EXPECT_EQ(view.viewModel().executions().first().id, runID(202));

    const int readsBefore = m_reader.pageReads;
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    scrollTo(bar->maximum());
    EXPECT_EQ(m_reader.pageReads, readsBefore + 1);
    EXPECT_EQ(view.viewModel().executions().size(), 202);
}

// At the window's own width the header leaves the note less room than it needs, the more so
// with the "New logs" icon: the note ends in an ellipsis before the controls.
TEST_F(ExecutionLogsViewTest, ThePrivacyNoteEndsInAnEllipsisWhenTheHeaderIsNarrow) {
    append(1, 40);
    ExecutionLogsView& view = show();
    scrollTo(13);
    append(41, 41);
    m_fixture.hub.post(QStringLiteral("Mivo.RuleLogger.didAppendEntry"));
    m_fixture.clock.advance(100ms);
    settle();
    ASSERT_TRUE(view.newLogsIconButton()->isVisibleTo(&view));
    ExecutionLogPrivacyNote& note = *view.privacyNote();
    const QString whole = QStringLiteral("All logs are redacted and contain no sensitive information.");
    EXPECT_EQ(note.text(), whole);
    for (const int width : {760, 680}) {
        view.resize(width, 600);
        settle();
        const QString shown = note.shownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << width << " " << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << width;
        EXPECT_LE(note.fontMetrics().horizontalAdvance(shown), note.contentsRect().width()) << width;
        EXPECT_LE(note.geometry().right(), view.searchField()->geometry().left()) << width;
    }
    view.resize(1200, 600);
    settle();
    EXPECT_EQ(note.shownText(), whole);
}

TEST_F(ExecutionLogsViewTest, ARunWithNothingLiveOrLoggedIsRunningAndAFailedWriteShowsItsBanner) {
    append(1, 1);
    ExecutionLogsView& view = show();
    ExecutionLogCard* card = view.card(runID(1));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->status().text, QStringLiteral("Running"));
    EXPECT_EQ(view.failureBanner(), nullptr);

    RuleLoggerLogWriteFailure failure;
    failure.executionID = runID(1);
    failure.timestamp = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);
    failure.error.message = QStringLiteral("The disk is full.");
    m_reader.writeFailure = failure;
    m_fixture.hub.post(QStringLiteral("Mivo.RuleLogger.didFailToPersistEntry"));
    settle();
    ASSERT_NE(view.failureBanner(), nullptr);
    EXPECT_FALSE(view.failureBanner()->isExpanded());
    click(view.failureBanner()->toggleButton());
    ASSERT_NE(view.failureBanner()->textView(), nullptr);
    const QString text = view.failureBanner()->textView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"operation\" : \"persistLogEntry\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"timestamp\" : \"2025-03-04T09:00:00Z\"")));
    click(view.failureBanner()->toggleButton());
    // The text rolls up over 0.16 s and goes then.
    EXPECT_NE(view.failureBanner()->textView(), nullptr);
    m_fixture.clock.advance(160ms);
    EXPECT_EQ(view.failureBanner()->textView(), nullptr);
    EXPECT_EQ(view.failureBanner()->openFraction(), 0);
}

TEST_F(ExecutionLogsViewTest, CardsCollapseCopyAndDivideTheirSteps) {
    append(1, 2, 3);
    ExecutionLogsView& view = show();
    ExecutionLogCard* a = view.card(runID(1));
    ExecutionLogCard* b = view.card(runID(2));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->body()->isVisibleTo(a));
    EXPECT_EQ(a->jsonText(), nullptr);
    ASSERT_EQ(a->stepRows().size(), 3);
    const QList<QWidget*> dividers = a->stepDividers();
    ASSERT_EQ(dividers.size(), 2);
    EXPECT_EQ(dividers.first()->property("inset").toInt(), 115);
    EXPECT_EQ(a->stepRows().first()->titleTexts().first(), QStringLiteral("Execution started"));

    // Collapsing rolls the body up over 0.16 s, halfway at half the time (ease-in-out).
    const int expandedHeight = a->height();
    click(a->headerButton(), QPoint(20, a->headerButton()->height() / 2));
    EXPECT_EQ(a->headerButton()->toolTip(), QStringLiteral("Expand execution"));
    m_fixture.clock.advance(80ms);
    settle();
    EXPECT_TRUE(a->body()->isVisibleTo(a));
    EXPECT_NEAR(a->expansion(), 0.5, 0.01);
    EXPECT_LT(a->height(), expandedHeight);
    EXPECT_GT(a->height(), a->headerButton()->height());
    m_fixture.clock.advance(80ms);
    settle();
    EXPECT_FALSE(a->body()->isVisibleTo(a));
    EXPECT_EQ(a->height(), a->headerButton()->height() + 1);
    // Expanding again halfway turns back from where the body stands.
    click(a->headerButton(), QPoint(20, a->headerButton()->height() / 2));
    m_fixture.clock.advance(48ms);
    click(a->headerButton(), QPoint(20, a->headerButton()->height() / 2));
    click(a->headerButton(), QPoint(20, a->headerButton()->height() / 2));
    m_fixture.clock.advance(160ms);
    settle();
    EXPECT_EQ(a->expansion(), 1);
    EXPECT_EQ(a->height(), expandedHeight);
    click(a->jsonButton(), QPoint(10, 10));
    ASSERT_NE(a->jsonText(), nullptr);
    EXPECT_TRUE(a->jsonText()->text().contains(QStringLiteral("execution_finished")));

    // Copying A and then B: A's mark goes at once, B's 1.4 s after its copy.
    click(a->headerCopyButton());
    EXPECT_EQ(view.cardStates().copiedExecutionID(), runID(1));
    const QString copied = a->jsonText()->text();
    m_fixture.clock.advance(700ms);
    click(b->jsonCopyButton());
    EXPECT_EQ(view.cardStates().copiedExecutionID(), runID(2));
    m_fixture.clock.advance(700ms);
    settle();
    EXPECT_EQ(view.cardStates().copiedExecutionID(), runID(2));
    m_fixture.clock.advance(700ms);
    settle();
    EXPECT_FALSE(view.cardStates().copiedExecutionID());
    EXPECT_EQ(m_fixture.clipboard.writeCount(), 2);
    EXPECT_NE(copied, QString());
}

TEST_F(ExecutionLogsViewTest, CardsAreMadeNearTheVisibleAreaAndBeforeItScrollsToThem) {
    append(1, 40, 3);
    ExecutionLogsView& view = show();
    ASSERT_EQ(view.viewModel().executions().size(), 40);
    ASSERT_FALSE(view.cards().isEmpty());
    EXPECT_LT(view.cards().size(), 8);
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    QWidget* viewport = view.scrollArea()->viewport();
    QWidget* column = view.cards().first()->parentWidget()->parentWidget();
    // Wherever the list is moved to, what it shows of the runs is cards, with no event handled
    // in between: no placeholder is ever painted in view.
    for (const int offset : {0, bar->maximum() / 2, bar->maximum(), bar->maximum() / 3}) {
        bar->setValue(offset);
        for (int y = 0; y < viewport->height(); y += 10) {
            QWidget* hit = viewport->childAt(viewport->width() / 2, y);
            if (!hit || !column->isAncestorOf(hit)) {
                continue;
            }
            bool inCard = false;
            for (QWidget* widget = hit; widget != column; widget = widget->parentWidget()) {
                inCard = inCard || qobject_cast<ExecutionLogCard*>(widget) != nullptr;
            }
            EXPECT_TRUE(inCard) << "at " << offset << ", " << y << " points down";
        }
    }
    // The list reaches the oldest run, and what was never near stays unmade.
    bar->setValue(bar->maximum());
    settle();
    ExecutionLogCard* oldest = view.card(runID(1));
    ASSERT_NE(oldest, nullptr);
    EXPECT_LE(oldest->mapTo(viewport, QPoint(0, oldest->height())).y(), viewport->height());
    EXPECT_LT(view.cards().size(), 40);
}

TEST_F(ExecutionLogsViewTest, TheListEndsAtItsOldestRun) {
    append(1, 50, 3);
    ExecutionLogsView& view = show();
    ASSERT_FALSE(view.viewModel().hasMore());
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    QWidget* viewport = view.scrollArea()->viewport();
    // Paging down to the end as a user does, then back up and down again.
    for (int pass = 0; pass < 2; ++pass) {
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            settle();
        }
        ExecutionLogCard* oldest = view.card(runID(1));
        ASSERT_NE(oldest, nullptr);
        const int oldestBottom = oldest->mapTo(viewport, QPoint(0, oldest->height())).y();
        EXPECT_LE(oldestBottom, viewport->height());
        EXPECT_GE(oldestBottom, viewport->height() - 40)
            << "a blank band of " << viewport->height() - oldestBottom;
        bar->setValue(0);
        settle();
    }
}

TEST_F(ExecutionLogsViewTest, HomeAndEndGoToTheNewestAndTheOldestRun) {
    // More than the first page holds: End goes on through the older page to the oldest run.
    append(1, 60, 3);
    ExecutionLogsView& view = show();
    ASSERT_TRUE(view.viewModel().hasMore());
    QScrollArea& area = *view.scrollArea();
    QScrollBar* bar = area.verticalScrollBar();
    QWidget* viewport = area.viewport();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(int(modifiers));
        // One press, though the cards placed at the end and the older page lengthen the list
        // as they come.
        QTest::keyClick(&area, Qt::Key_End, modifiers);
        settle();
        EXPECT_EQ(bar->value(), bar->maximum());
        ExecutionLogCard* oldest = view.card(runID(1));
        ASSERT_NE(oldest, nullptr);
        EXPECT_LE(oldest->mapTo(viewport, QPoint(0, oldest->height())).y(), viewport->height());
        QTest::keyClick(&area, Qt::Key_Home, modifiers);
        settle();
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(ExecutionLogsViewTest, LongTitlesAndValuesStayInsideTheWindowAtEveryWidth) {
    const QString longWord =
        QStringLiteral("Averyveryverylongfoldernamewithoutanyspaceinitatalltothelastletter");
    RuleLoggerItem item;
    item.key = QStringLiteral("action.window.switcher");
    item.title = QStringLiteral("Show the window switcher with every window of every workspace on "
                                "every screen, newest first");
    writeFailedRun(QStringLiteral("Switch between the windows of the frontmost application and ") + longWord,
                   item,
                   QStringLiteral("The folder could not be found: /home/ada/") + longWord + u'/' + longWord);
    append(1, 2, 2);
    ExecutionLogsView& view = show();
    QWidget* viewport = view.scrollArea()->viewport();
    for (const int width : {680, 1000, 1600}) {
        view.resize(width, 600);
        settle();
        ASSERT_EQ(view.scrollArea()->widget()->width(), viewport->width()) << width;
        for (ExecutionLogCard* card : view.cards()) {
            // Every part of the card, the copy button and the chevron among them, lies in view.
            for (QWidget* part : card->findChildren<QWidget*>()) {
                if (part->isVisibleTo(card) && !part->inherits("QScrollBar") &&
                    part->parentWidget()->isVisibleTo(card) &&
                    !qobject_cast<QAbstractScrollArea*>(part->parentWidget()->parentWidget())) {
                    EXPECT_LE(part->mapTo(viewport, QPoint(part->width(), 0)).x(), viewport->width())
                        << width << " " << part->metaObject()->className() << " "
                        << part->objectName().toStdString();
                }
            }
            EXPECT_LE(
                card->headerCopyButton()->mapTo(viewport, QPoint(card->headerCopyButton()->width(), 0)).x(),
                viewport->width() - 29);
        }
        ExecutionLogCard* card = view.card(runID(3));
        ASSERT_NE(card, nullptr);
        // A title line too long for the width wraps instead of running past its edge.
        ExecutionLogStepRow* action = card->stepRows()[1];
        QWidget* line = action->titleLine();
        if (line->sizeHint().width() > line->width()) {
            EXPECT_GT(line->height(), card->stepRows()[0]->titleLine()->height()) << width;
        }
        // Values wrap inside their rows, long words and paths too.
        for (QLabel* value : card->findChildren<QLabel*>(QStringLiteral("detail-value"))) {
            const QRect drawn = value->fontMetrics().boundingRect(QRect(0, 0, value->width(), 100000),
                                                                  int(Qt::TextWordWrap), value->text());
            EXPECT_LE(drawn.width(), value->width()) << width << " " << value->text().toStdString();
        }
        for (const QString& text : action->titleTexts()) {
            EXPECT_FALSE(text.contains(u'…')) << width << " " << text.toStdString();
        }
    }
}

TEST_F(ExecutionLogsViewTest, TextsAtTheRulesFilesBoundAreLaidOutFromTheirFirstPartOnly) {
    // A title, a step title and a message as long as a rules file lets them be, words apart.
    const QString huge = QStringLiteral("Word ").repeated((1 << 20) / 5 + 1).left(1 << 20);
    ASSERT_EQ(huge.size(), 1048576);
    RuleLoggerItem item;
    item.key = QStringLiteral("action.window.switcher");
    item.title = huge;
    item.nodeTitle = QStringLiteral("Node ") + huge;
    writeFailedRun(huge, item, huge);
    ExecutionLogsView& view = show();
    ExecutionLogCard* card = view.card(runID(3));
    ASSERT_NE(card, nullptr);
    click(card->jsonButton(), QPoint(10, 10));
    ASSERT_NE(card->jsonText(), nullptr);
    for (ExecutionLogStepRow* row : card->stepRows()) {
        if (ExecutionLogDiagnosticDisclosure* disclosure = row->disclosure()) {
            click(disclosure->toggleButton(), QPoint(disclosure->toggleButton()->width() - 5, 5));
        }
    }
    for (const int width : {680, 1600}) {
        view.resize(width, 600);
        settle();
        // What is drawn or wrapped holds at most the bound and its ellipsis.
        EXPECT_LE(card->shownTitle().size(), kLongestShownLine + 1) << width;
        EXPECT_TRUE(card->shownTitle().startsWith(QStringLiteral("Word Word"))) << width;
        bool sawDetailRule = false;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            for (const QString& line : label->text().split(u'\n')) {
                EXPECT_LE(line.size(), kLongestShownText + 1)
                    << width << " " << label->objectName().toStdString();
            }
            if (label->objectName() == QLatin1String("json-text")) {
                for (const QString& line : label->text().split(u'\n')) {
                    EXPECT_LE(line.size(), kLongestShownLine + 1) << width;
                }
            }
            sawDetailRule = sawDetailRule || label->text().startsWith(QStringLiteral("Word Word"));
        }
        EXPECT_TRUE(sawDetailRule) << "the rule's detail row shows its title's start";
        for (ExecutionLogStepRow* row : card->stepRows()) {
            for (const QString& text : row->shownTitleTexts()) {
                EXPECT_LE(text.size(), kLongestShownLine + 1) << width;
            }
            // Measured from the bounded part: a line of 4,096 characters at most per text.
            EXPECT_LT(row->titleLine()->sizeHint().width(), 3 * 20 * kLongestShownLine) << width;
            if (ExecutionLogDiagnosticDisclosure* disclosure = row->disclosure()) {
                ASSERT_NE(disclosure->textView(), nullptr);
                EXPECT_LE(disclosure->textView()->toPlainText().size(), kLongestShownText + 1);
            }
        }
    }
}

TEST_F(ExecutionLogsViewTest, OlderRunsComeInBelowWhatIsInView) {
    append(1, 600, 2);
    ExecutionLogsView& view = show();
    const int readsBefore = m_reader.pageReads;
    const int runsBefore = int(view.viewModel().executions().size());
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int atEnd = bar->value();
    EXPECT_EQ(atEnd, bar->maximum());
    settle();
    EXPECT_EQ(m_reader.pageReads, readsBefore + 1);
    EXPECT_GT(int(view.viewModel().executions().size()), runsBefore);
    EXPECT_EQ(bar->value(), atEnd);
    EXPECT_LT(bar->value(), bar->maximum());
}

TEST_F(ExecutionLogsViewTest, AStepsDisclosureOpensItsDiagnostic) {
    append(1, 1, 2);
    ExecutionLogsView& view = show();
    ExecutionLogCard* card = view.card(runID(1));
    ASSERT_NE(card, nullptr);
    ExecutionLogDiagnosticDisclosure* disclosure = card->stepRows().last()->disclosure();
    ASSERT_NE(disclosure, nullptr);
    EXPECT_EQ(disclosure->textView(), nullptr);
    click(disclosure->toggleButton(), QPoint(disclosure->toggleButton()->width() - 5, 5));
    ASSERT_NE(disclosure->textView(), nullptr);
    EXPECT_TRUE(disclosure->textView()->isReadOnly());
    EXPECT_TRUE(disclosure->textView()->toPlainText().contains(QStringLiteral("all_steps_completed")));
    EXPECT_GT(disclosure->textView()->height(), 30);
    // It unrolls over 0.16 s: halfway the disclosure holds about half the text.
    const int closedHeight = disclosure->toggleButton()->height();
    m_fixture.clock.advance(80ms);
    settle();
    EXPECT_NEAR(disclosure->openFraction(), 0.5, 0.01);
    const int halfway = disclosure->height();
    m_fixture.clock.advance(80ms);
    settle();
    const int open = disclosure->height();
    EXPECT_GE(open, closedHeight + 4 + disclosure->textView()->height());
    EXPECT_GT(halfway, closedHeight);
    EXPECT_LT(halfway, open);
}

TEST_F(ExecutionLogsViewTest, ScreenshotOfAFailedRunWithItsDiagnosticOpen) {
    static const RuleLoggerTimestampFormatter formatter{QTimeZone::utc()};
    const QDateTime start(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    RuleLoggerErrorInfo error;
    error.type = QStringLiteral("mivo::WindowResizeError");
    error.message = QStringLiteral("No window of Firefox is open.");
    error.sourceFile = QStringLiteral("actions/window/window_resize_action.cpp");
    error.sourceLine = 88;
    const std::array<std::pair<RuleLoggerEventType, int>, 3> steps{{
        {RuleLoggerEventType::executionStarted, 0},
        {RuleLoggerEventType::actionFinished, 40},
        {RuleLoggerEventType::executionFinished, 52},
    }};
    QFile file(m_dir.filePath(QStringLiteral("logs.jsonl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int index = 0; index < int(steps.size()); ++index) {
        RuleLoggerStoredEntry made;
        made.timestamp = formatter.format(start.addMSecs(steps[index].second));
        made.execution =
            RuleLoggerExecutionRecord{runID(7), index + 1, steps[index].first, QStringLiteral("execution")};
        made.rule = RuleLoggerRuleReference{runID(1000), QStringLiteral("Tidy the browser window")};
        if (steps[index].first == RuleLoggerEventType::actionFinished) {
            RuleLoggerItem item;
            item.key = QStringLiteral("action.window.resize");
            item.title = QStringLiteral("Resize Window");
            made.item = item;
        }
        if (index > 0) {
            made.result = RuleLoggerExecutionResult::finished(
                RuleExecutionOutcome::failed(RuleLoggerReason(QStringLiteral("action_failed")), error), 40);
        }
        file.write(made.jsonLine() + '\n');
    }
    file.close();

    // In a window whose theme root follows the stored "appTheme", as the log window's does.
    QWidget window;
    MemorySettings settings;
    auto* root = new AppThemeRoot(window, nullptr, settings);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ExecutionLogsView(ExecutionLogScope::all(), m_fixture.services(), &window);
    layout->addWidget(view);
    QObject::connect(root, &AppThemeRoot::paletteChanged, view, [view] { view->refreshAppearance(); });
    window.resize(760, 600);
    window.show();
    settle();
    for (const auto& [theme, palette] :
         {std::pair{"light", AppPalette::light()}, {"dark", AppPalette::dark()}}) {
        settings.setValue(QStringLiteral("appTheme"), QString::fromLatin1(theme));
        settle();
        ASSERT_EQ(appPaletteOf(view).scheme, palette.scheme);
        ExecutionLogCard* card = view->card(runID(7));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->status().text, QStringLiteral("Failed"));
        ExecutionLogDiagnosticDisclosure* disclosure = card->stepRows()[1]->disclosure();
        ASSERT_NE(disclosure, nullptr);
        if (!disclosure->isExpanded()) {
            click(disclosure->toggleButton(), QPoint(disclosure->toggleButton()->width() - 5, 5));
        }
        m_fixture.clock.advance(160ms);
        settle();
        ASSERT_NE(disclosure->textView(), nullptr);
        EXPECT_TRUE(
            disclosure->textView()->toPlainText().contains(QStringLiteral("No window of Firefox is open.")));
        const QString path =
            test::saveWidgetScreenshot(*view, QStringLiteral("execution_log_failed_run_") + theme);
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), view->size());
        // The view behind its header takes the theme.
        EXPECT_EQ(image.pixelColor(view->width() - 4, 4).rgb(), palette.editorBackground.rgb()) << theme;
    }
}

TEST_F(ExecutionLogsViewTest, ExportProposesAStampedNameAndReportsAFailureOnce) {
    append(1, 1);
    ExecutionLogsView& view = show();
    click(view.exportButton());
    ASSERT_EQ(m_fixture.exporter.proposedNames.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mivo-execution-logs-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.zip$"))
                    .match(m_fixture.exporter.proposedNames.first())
                    .hasMatch());
    m_fixture.exporter.answer(std::nullopt);
    settle();
    EXPECT_FALSE(view.isExportingLogs());
    EXPECT_TRUE(m_fixture.exporter.destinations.isEmpty());

    click(view.exportButton());
    m_fixture.exporter.answer(m_dir.filePath(QStringLiteral("logs.zip")));
    settle();
    EXPECT_TRUE(view.isExportingLogs());
    EXPECT_EQ(view.exportButton()->state().configuration().systemName, QStringLiteral("hourglass"));
    click(view.exportButton());
    EXPECT_EQ(m_fixture.exporter.proposedNames.size(), 2);

    m_fixture.exporter.finishExport(true);
    settle();
    EXPECT_FALSE(view.isExportingLogs());
    ASSERT_NE(view.exportAlert(), nullptr);
    EXPECT_EQ(view.exportAlert()->text(), QStringLiteral("Could not export logs"));
    const QList<QAbstractButton*> buttons = view.exportAlert()->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("OK"));
    EXPECT_EQ(view.findChildren<QMessageBox*>().size(), 1);
    view.exportAlert()->close();
    settle();
}

// The application's save dialog opens in the home folder with the proposed name, not in
// whatever folder the process was started from.
TEST(RuleLoggerExecutionLogExporterTest, TheSaveDialogStartsInTheHomeFolder) {
    QTemporaryDir started;
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    SimulatedClock clock;
    NotificationHub hub;
    RuleLoggerConfiguration configuration;
    configuration.directory = started.filePath(QStringLiteral("Logs"));
    RuleLogger logger(configuration, clock, hub);
    RuleLoggerExecutionLogExporter exporter(logger);
    QWidget window;
    std::vector<std::optional<QString>> answers;
    exporter.chooseDestination(&window, QStringLiteral("mivo-execution-logs.zip"),
                               [&answers](std::optional<QString> path) { answers.push_back(path); });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(),
              QStringLiteral("mivo-execution-logs.zip"));
    dialog->reject();
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));
}
} // namespace
} // namespace mivo
