#include "ui/logs/execution_log_card.h"

#include "engine/log_presentation/execution_log_texts.h"
#include "shared/localization.h"
#include "ui/logs/execution_log_diagnostic_disclosure.h"
#include "ui/logs/execution_log_presentation.h"
#include "ui/logs/execution_log_step_details.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace mivo {

namespace {

constexpr qreal kDividerOpacity = 0.1;

QFont monospaceFont(qreal size, QFont::Weight weight = QFont::Normal) {
    QFont font = systemFont(size, weight);
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    label->setPalette(colours);
    return label;
}

/// A line 1 point high in the secondary text colour at 0.1, from `inset` to the trailing edge.
class DividerLine final : public QWidget {
public:
    DividerLine(int inset, QWidget* parent)
        : QWidget(parent)
        , m_inset(inset) {
        setFixedHeight(1);
        setObjectName(QStringLiteral("divider"));
        setProperty("inset", inset);
    }
    int inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(m_inset, 0, width() - m_inset, 1),
                         withOpacity(appPaletteOf(this).secondaryText, kDividerOpacity));
    }

private:
    int m_inset;
};

/// "Label: value": the label in small medium monospace, the value selectable and wrapping.
QWidget* detailRowWidget(const ExecutionLogDetailRow& row, QWidget* parent) {
    const AppPalette& palette = appPaletteOf(parent);
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("detail-row"));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel* label = plainLabel(row.label + QLatin1Char(':'), monospaceFont(11, QFont::Medium),
                               palette.secondaryText, widget);
    label->setObjectName(QStringLiteral("detail-label"));
    QLabel* value = plainLabel(row.value, systemFont(13, row.isEmphasized ? QFont::Medium : QFont::Normal),
                               row.color.resolve(palette), widget);
    value->setObjectName(QStringLiteral("detail-value"));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(value, 1, Qt::AlignTop);
    // Line the two texts up on their first baselines.
    const int shift = QFontMetrics(value->font()).ascent() - QFontMetrics(label->font()).ascent();
    label->setContentsMargins(0, std::max(0, shift), 0, 0);
    return widget;
}

/// The 7-point marker dot of a step.
class MarkerDot final : public QWidget {
public:
    MarkerDot(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour) {
        setFixedSize(7, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(0, 1, 7, 7));
    }

private:
    QColor m_colour;
};

/// The status badge: symbol and text in the status colour over a tinted rounded rectangle.
class StatusBadge final : public QWidget {
public:
    explicit StatusBadge(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(21);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setStatus(const RuleExecutionStatusPresentation& status) {
        m_status = status;
        setFixedWidth(8 + 12 + 4 +
                      QFontMetrics(systemFont(11.5, QFont::Medium)).horizontalAdvance(status.text) + 8);
        setAccessibleName(status.text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = executionStatusColor(m_status.key, appPaletteOf(this));
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(colour, 0.2), 1));
        painter.setBrush(withOpacity(colour, 0.12));
        painter.drawRoundedRect(frame, 8, 8);
        paintSymbol(painter, QRectF(8, (height() - 12) / 2.0, 12, 12),
                    symbolName(m_status.key, m_status.symbolStyle), colour);
        painter.setFont(systemFont(11.5, QFont::Medium));
        painter.setPen(colour);
        painter.drawText(QRectF(24, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_status.text, Qt::ElideRight, width() - 32));
    }

private:
    RuleExecutionStatusPresentation m_status;
};

/// The 22-point "Copy JSON" button: "doc.on.doc", or "checkmark" while its run holds the mark.
class CopyButton final : public QWidget {
public:
    CopyButton(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action)) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(localizedAppString(QStringLiteral("execution-logs.copy-json"), QStringLiteral("Copy JSON"),
                                      AppStringTable::ExecutionLogs));
        setObjectName(QStringLiteral("copy-json"));
    }
    void setCopied(bool copied) {
        if (m_copied != copied) {
            m_copied = copied;
            update();
        }
    }
    bool isCopied() const { return m_copied; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(5, 5, 12, 12), m_copied ? u"checkmark" : u"doc.on.doc",
                    appPaletteOf(this).secondaryText);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
    bool m_copied = false;
};

/// A row that runs an action when clicked anywhere on it; it paints a chevron at
/// `chevronRect`, turned down while `isOpen`.
class ClickableRow final : public QWidget {
public:
    ClickableRow(std::function<void()> action, QRectF chevron, qreal chevronSize, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action))
        , m_chevron(chevron)
        , m_chevronSize(chevronSize) {
        setCursor(Qt::PointingHandCursor);
    }
    void setOpen(bool open) {
        m_open = open;
        update();
    }
    /// The chevron sits at the trailing edge when its x is negative.
    /// A negative x puts the chevron at the trailing edge, a negative y centres it vertically.
    QRectF chevronRect() const {
        QRectF box = m_chevron.left() < 0 ? m_chevron.translated(width(), 0) : m_chevron;
        if (box.top() < 0) {
            box.moveTop((height() - box.height()) / 2);
        }
        return box;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = chevronRect();
        painter.translate(box.center());
        painter.rotate(m_open ? 90 : 0);
        const qreal half = m_chevronSize / 2;
        paintSymbol(painter, QRectF(-half, -half, m_chevronSize, m_chevronSize), u"chevron.right",
                    appPaletteOf(this).tertiaryText);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
    QRectF m_chevron;
    qreal m_chevronSize;
    bool m_open = false;
};

void makeTransparent(QWidget* widget) { widget->setAttribute(Qt::WA_TransparentForMouseEvents); }

} // namespace

ExecutionLogStepRow::ExecutionLogStepRow(const RuleLoggerStoredEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry) {
    const AppPalette& palette = appPaletteOf(parent ? parent : this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);

    const ExecutionLogStepHeader header = executionLogStepHeader(entry);
    const QColor marker = header.markerColor.resolve(palette);
    m_titleLine = new QWidget(this);
    auto* line = new QHBoxLayout(m_titleLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* time = plainLabel(header.time, monospaceFont(11), palette.tertiaryText, m_titleLine);
    time->setFixedWidth(92);
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(time, 0, Qt::AlignBaseline);
    line->addWidget(new MarkerDot(marker, m_titleLine), 0, Qt::AlignVCenter);
    auto addTitle = [&](const QString& text, const QFont& font, const QColor& colour) {
        QLabel* label = plainLabel(text, font, colour, m_titleLine);
        label->setObjectName(QStringLiteral("step-title"));
        line->addWidget(label, 0, Qt::AlignBaseline);
    };
    addTitle(header.eventTitle, systemFont(13, QFont::Medium), palette.primaryText);
    if (header.nodeTitle) {
        addTitle(*header.nodeTitle, systemFont(13), palette.secondaryText);
    }
    if (header.itemTitle) {
        addTitle(QLatin1Char('[') + *header.itemTitle + QLatin1Char(']'), monospaceFont(12, QFont::Medium),
                 marker);
    }
    if (header.durationText) {
        addTitle(*header.durationText, monospaceFont(11), palette.tertiaryText);
    }
    line->addStretch(1);
    layout->addWidget(m_titleLine);

    const ExecutionLogStepDetails details = executionLogStepDetails(entry);
    if (!details.rows.empty() || details.diagnostic) {
        m_details = new QWidget(this);
        auto* column = new QVBoxLayout(m_details);
        column->setContentsMargins(kDetailsInset, 0, 0, 0);
        column->setSpacing(4);
        for (const ExecutionLogDetailRow& row : details.rows) {
            column->addWidget(detailRowWidget(row, m_details));
        }
        if (details.diagnostic) {
            m_disclosure = new ExecutionLogDiagnosticDisclosure(*details.diagnostic, m_details);
            column->addWidget(m_disclosure);
        }
        layout->addWidget(m_details);
    }
}

QStringList ExecutionLogStepRow::titleTexts() const {
    QStringList texts;
    for (QLabel* label : m_titleLine->findChildren<QLabel*>(QStringLiteral("step-title"))) {
        texts.append(label->text());
    }
    return texts;
}

QStringList ExecutionLogStepRow::detailTexts() const {
    QStringList texts;
    if (!m_details) {
        return texts;
    }
    for (QWidget* row :
         m_details->findChildren<QWidget*>(QStringLiteral("detail-row"), Qt::FindDirectChildrenOnly)) {
        texts.append(row->findChild<QLabel*>(QStringLiteral("detail-label"))->text() + QLatin1Char(' ') +
                     row->findChild<QLabel*>(QStringLiteral("detail-value"))->text());
    }
    return texts;
}

ExecutionLogCard::ExecutionLogCard(ExecutionLogCardStates& states, CopyAction copy, QWidget* parent)
    : QWidget(parent)
    , m_states(states)
    , m_copy(std::move(copy)) {
    const AppPalette& palette = appPaletteOf(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 1);
    column->setSpacing(0);

    // Header: the whole row toggles; the copy button lies over its placeholder, 33 points
    // from the trailing edge (the 29-point chevron frame and the spacing of 4).
    m_header = new ClickableRow(
        [this] {
            m_states.toggleCollapsed(m_run.id);
            refreshState();
        },
        QRectF(-29, -1, 29, 29), 14, this);
    m_header->setObjectName(QStringLiteral("card-header"));
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 12, 0, 12);
    headerLayout->setSpacing(8);
    m_title = plainLabel(QString(), systemFont(14, QFont::DemiBold), palette.primaryText, m_header);
    m_badge = new StatusBadge(m_header);
    m_startTime = plainLabel(QString(), monospaceFont(12), palette.secondaryText, m_header);
    for (QWidget* widget : {static_cast<QWidget*>(m_title), m_badge, static_cast<QWidget*>(m_startTime)}) {
        makeTransparent(widget);
    }
    headerLayout->addWidget(m_title, 0, Qt::AlignVCenter);
    headerLayout->addWidget(m_badge, 0, Qt::AlignVCenter);
    headerLayout->addWidget(m_startTime, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    m_headerCopy = new CopyButton([this] { m_copy(m_run.id); }, m_header);
    headerLayout->addWidget(m_headerCopy, 0, Qt::AlignVCenter);
    headerLayout->addSpacing(29 - 8 + 4);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 8);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(new DividerLine(0, m_body));
    auto* steps = new QWidget(m_body);
    m_stepsLayout = new QVBoxLayout(steps);
    m_stepsLayout->setContentsMargins(0, 8, 0, 0);
    m_stepsLayout->setSpacing(0);
    bodyColumn->addWidget(steps);

    auto* json = new QWidget(m_body);
    auto* jsonColumn = new QVBoxLayout(json);
    jsonColumn->setContentsMargins(0, 8, 0, 0);
    jsonColumn->setSpacing(8);
    m_jsonRow = new ClickableRow(
        [this] {
            m_states.toggleJSON(m_run.id);
            refreshState();
        },
        QRectF(0, 0, 22, 22), 12, json);
    m_jsonRow->setObjectName(QStringLiteral("json-button"));
    auto* jsonLine = new QHBoxLayout(m_jsonRow);
    jsonLine->setContentsMargins(26, 0, 0, 0);
    jsonLine->setSpacing(4);
    QLabel* jsonTitle = plainLabel(localizedAppString(QStringLiteral("execution-logs.json"),
                                                      QStringLiteral("JSON"), AppStringTable::ExecutionLogs),
                                   systemFont(12, QFont::Medium), palette.secondaryText, m_jsonRow);
    makeTransparent(jsonTitle);
    jsonLine->addWidget(jsonTitle, 0, Qt::AlignVCenter);
    jsonLine->addStretch(1);
    m_jsonCopy = new CopyButton([this] { m_copy(m_run.id); }, m_jsonRow);
    jsonLine->addWidget(m_jsonCopy, 0, Qt::AlignVCenter);
    m_jsonRow->setFixedHeight(22);
    jsonColumn->addWidget(m_jsonRow);
    bodyColumn->addWidget(json);
    column->addWidget(m_body);
}

void ExecutionLogCard::setRun(const RuleExecutionLog& run, const RuleExecutionStatusPresentation& status) {
    const bool sameRun = run.id == m_run.id;
    m_run = run;
    m_title->setText(run.rule.title);
    m_startTime->setText(startTimeText());
    setStatus(status);
    if (!sameRun) {
        for (ExecutionLogStepRow* row : m_rows) {
            delete row;
        }
        m_rows.clear();
    }
    rebuildSteps();
    refreshState();
}

void ExecutionLogCard::setStatus(const RuleExecutionStatusPresentation& status) {
    m_status = status;
    static_cast<StatusBadge*>(m_badge)->setStatus(status);
}

QString ExecutionLogCard::startTimeText() const {
    return m_run.entries.isEmpty() ? QString() : paddedTimestampText(m_run.entries.first());
}

void ExecutionLogCard::rebuildSteps() {
    // Rows are kept by the identity of their entry (run and step) while the entry is
    // unchanged, so a disclosure the user opened stays open as the run goes on.
    std::map<qint64, ExecutionLogStepRow*> kept;
    for (ExecutionLogStepRow* row : m_rows) {
        kept.emplace(row->entry().execution.step, row);
    }
    std::vector<ExecutionLogStepRow*> rows;
    for (const RuleLoggerStoredEntry& entry : m_run.entries) {
        const auto found = kept.find(entry.execution.step);
        if (found != kept.end() && found->second->entry().toJson() == entry.toJson()) {
            rows.push_back(found->second);
            kept.erase(found);
        } else {
            rows.push_back(new ExecutionLogStepRow(entry, m_stepsLayout->parentWidget()));
        }
    }
    for (auto& [step, row] : kept) {
        delete row;
    }
    while (QLayoutItem* item = m_stepsLayout->takeAt(0)) {
        if (item->widget() && item->widget()->objectName() == QLatin1String("divider")) {
            delete item->widget();
        }
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_stepsLayout->addWidget(rows[i]);
        rows[i]->show();
        if (i + 1 < rows.size()) {
            m_stepsLayout->addWidget(
                new DividerLine(ExecutionLogStepRow::kDetailsInset, m_stepsLayout->parentWidget()));
        }
    }
    m_rows = std::move(rows);
}

void ExecutionLogCard::refreshState() {
    const bool collapsed = m_states.isCollapsed(m_run.id);
    static_cast<ClickableRow*>(m_header)->setOpen(!collapsed);
    m_header->setToolTip(collapsed ? appUIText(QStringLiteral("Expand execution"))
                                   : appUIText(QStringLiteral("Collapse execution")));
    m_body->setVisible(!collapsed);
    static_cast<ClickableRow*>(m_jsonRow)->setOpen(m_states.isJSONExpanded(m_run.id));
    const bool copied = m_states.copiedExecutionID() == m_run.id;
    static_cast<CopyButton*>(m_headerCopy)->setCopied(copied);
    static_cast<CopyButton*>(m_jsonCopy)->setCopied(copied);
    applyJSON();
}

void ExecutionLogCard::applyJSON() {
    // The text exists only while it shows: a long run's JSON is large.
    const bool open = m_states.isJSONExpanded(m_run.id) && !m_states.isCollapsed(m_run.id);
    if (!open) {
        delete m_jsonArea;
        m_jsonArea = nullptr;
        m_jsonText = nullptr;
        return;
    }
    if (!m_jsonArea) {
        m_jsonArea = new QScrollArea(m_jsonRow->parentWidget());
        m_jsonArea->setFrameShape(QFrame::NoFrame);
        m_jsonArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_jsonArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_jsonArea->setContentsMargins(8, 0, 0, 0);
        m_jsonArea->setWidgetResizable(false);
        m_jsonArea->viewport()->setAutoFillBackground(false);
        m_jsonArea->setStyleSheet(QString());
        m_jsonText = plainLabel(QString(), monospaceFont(11), appPaletteOf(this).bodyTextColor, nullptr);
        m_jsonText->setObjectName(QStringLiteral("json-text"));
        m_jsonText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_jsonText->setAutoFillBackground(false);
        m_jsonArea->setWidget(m_jsonText);
        m_jsonRow->parentWidget()->layout()->addWidget(m_jsonArea);
        m_jsonArea->show();
    }
    m_jsonText->setText(executionLogJSON(m_run.entries));
    m_jsonText->adjustSize();
    m_jsonArea->setFixedHeight(m_jsonText->height() + m_jsonArea->horizontalScrollBar()->sizeHint().height());
}

QList<ExecutionLogStepRow*> ExecutionLogCard::stepRows() const {
    return QList<ExecutionLogStepRow*>(m_rows.begin(), m_rows.end());
}

QList<QWidget*> ExecutionLogCard::stepDividers() const {
    QList<QWidget*> dividers;
    for (int i = 0; i < m_stepsLayout->count(); ++i) {
        QWidget* widget = m_stepsLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("divider")) {
            dividers.append(widget);
        }
    }
    return dividers;
}

void ExecutionLogCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     withOpacity(appPaletteOf(this).secondaryText, kDividerOpacity));
}

} // namespace mivo
