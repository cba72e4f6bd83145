#include "ui/logs/execution_log_card.h"

#include "engine/log_presentation/execution_log_texts.h"
#include "shared/localization.h"
#include "ui/logs/execution_log_diagnostic_disclosure.h"
#include "ui/logs/execution_log_presentation.h"
#include "ui/logs/execution_log_step_details.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/reveal_clip.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/clock_animation.h"
#include "widgets/environment/rule_flow_animation.h"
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

/// The run's JSON as its pane lays it out: each line cut to what a line shows (the copy holds
/// it whole).
QString shownJSON(const QString& json) {
    if (json.size() <= kLongestShownLine) {
        return json;
    }
    QStringList lines = json.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = boundedText(line, kLongestShownLine);
    }
    return lines.join(QLatin1Char('\n'));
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

/// The fonts of a detail row, made once.
struct DetailRowFonts {
    QFont label = monospaceFont(11, QFont::Medium);
    QFont value = systemFont(13);
    QFont emphasizedValue = systemFont(13, QFont::Medium);
    int labelAscent = QFontMetrics(label).ascent();
    int labelHeight = QFontMetrics(label).height();
    static const DetailRowFonts& shared() {
        static const DetailRowFonts fonts;
        return fonts;
    }
};

/// "Label: value": the label painted in small medium monospace, the value a selectable
/// label that wraps, both on the value's first baseline.
class DetailRow final : public QWidget {
public:
    static constexpr int kSpacing = 4;

    DetailRow(const ExecutionLogDetailRow& row, QWidget* parent)
        : QWidget(parent)
        , m_label(row.label + QLatin1Char(':')) {
        const DetailRowFonts& fonts = DetailRowFonts::shared();
        setObjectName(QStringLiteral("detail-row"));
        m_labelWidth = QFontMetrics(fonts.label).horizontalAdvance(m_label);
        // A value may be as long as a rules file holds: only its first part is laid out.
        const QString shown = boundedText(row.value, kLongestShownText);
        m_value = plainLabel(shown, row.isEmphasized ? fonts.emphasizedValue : fonts.value,
                             row.color.resolve(appPaletteOf(parent)), this);
        m_value->setObjectName(QStringLiteral("detail-value"));
        m_value->setWordWrap(true);
        // Selecting is switched on when the pointer first comes near: a selectable label keeps
        // a text document, which costs far more to make and measure than the plain text.
        const QFontMetrics valueMetrics(m_value->font());
        m_valueAscent = valueMetrics.ascent();
        m_valueLineHeight = valueMetrics.height();
        m_valueWidth = shown.contains(QLatin1Char('\n')) ? -1 : valueMetrics.horizontalAdvance(shown);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString labelText() const { return m_label; }
    QString valueText() const { return m_value->text(); }

    QSize sizeHint() const override {
        if (!m_hint.isValid()) {
            const QSize value =
                m_valueWidth >= 0 ? QSize(m_valueWidth, m_valueLineHeight) : m_value->sizeHint();
            m_hint = QSize(valueLeft() + value.width(), std::max(labelBottom(), value.height()));
        }
        return m_hint;
    }
    QSize minimumSizeHint() const override { return QSize(valueLeft() + 20, labelBottom()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width != m_measuredWidth) {
            const int available = std::max(1, width - valueLeft());
            // One line needs no text layout.
            const int value = m_valueWidth >= 0 && m_valueWidth <= available
                                  ? m_valueLineHeight
                                  : m_value->heightForWidth(available);
            m_measuredWidth = width;
            m_measuredHeight = std::max(labelBottom(), value);
        }
        return m_measuredHeight;
    }
    /// The value becomes selectable once the pointer is over the row.
    bool isValueSelectable() const { return m_value->textInteractionFlags() & Qt::TextSelectableByMouse; }

protected:
    void enterEvent(QEnterEvent*) override {
        if (!isValueSelectable()) {
            m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
    }
    void resizeEvent(QResizeEvent*) override {
        m_value->setGeometry(valueLeft(), 0, std::max(1, width() - valueLeft()), height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(DetailRowFonts::shared().label);
        painter.setPen(appPaletteOf(this).secondaryText);
        painter.drawText(QPointF(0, labelBaseline()), m_label);
    }

private:
    int valueLeft() const { return m_labelWidth + kSpacing; }
    // The label sits on the value's first baseline (never above the top).
    int labelBaseline() const { return std::max(m_valueAscent, DetailRowFonts::shared().labelAscent); }
    int labelBottom() const {
        const DetailRowFonts& fonts = DetailRowFonts::shared();
        return labelBaseline() - fonts.labelAscent + fonts.labelHeight;
    }

    QString m_label;
    int m_labelWidth = 0;
    int m_valueAscent = 0;
    int m_valueLineHeight = 0;
    /// The value's one-line width, or -1 when it holds several lines.
    int m_valueWidth = -1;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
    mutable QSize m_hint;
    QLabel* m_value = nullptr;
};

/// The fonts of a step's title line, made once.
struct StepTitleFonts {
    QFont time = monospaceFont(11);
    QFont event = systemFont(13, QFont::Medium);
    QFont node = systemFont(13);
    QFont item = monospaceFont(12, QFont::Medium);
    QFont duration = monospaceFont(11);
    static const StepTitleFonts& shared() {
        static const StepTitleFonts fonts;
        return fonts;
    }
};

/// A step's title line, painted: the time in a 92-point column aligned trailing, the 7-point
/// marker dot, then the event, node and item titles and the duration, 8 points apart, all on
/// one baseline while they fit; a text that does not fit goes on a further line under the event
/// title (`placeExecutionLogTitleTexts`), never past the line's edge.
class StepTitleLine final : public QWidget {
public:
    static constexpr int kSpacing = 8;
    static constexpr int kTimeWidth = 92;
    static constexpr int kMarkerSide = 7;
    static constexpr int kTextStart = kTimeWidth + kSpacing + kMarkerSide + kSpacing;

    StepTitleLine(ExecutionLogStepHeader header, QWidget* parent)
        : QWidget(parent)
        , m_header(std::move(header)) {
        const StepTitleFonts& fonts = StepTitleFonts::shared();
        m_parts.push_back({m_header.eventTitle, &fonts.event, Role::primary});
        if (m_header.nodeTitle) {
            m_parts.push_back({*m_header.nodeTitle, &fonts.node, Role::secondary});
        }
        if (m_header.itemTitle) {
            m_parts.push_back(
                {QLatin1Char('[') + *m_header.itemTitle + QLatin1Char(']'), &fonts.item, Role::marker});
        }
        if (m_header.durationText) {
            m_parts.push_back({*m_header.durationText, &fonts.duration, Role::tertiary});
        }
        int ascent = QFontMetrics(fonts.time).ascent();
        int descent = QFontMetrics(fonts.time).descent();
        int width = kTimeWidth + kSpacing + kMarkerSide;
        for (Part& part : m_parts) {
            const QFontMetrics metrics(*part.font);
            // More than a line shows is never measured.
            part.width = metrics.horizontalAdvance(boundedText(part.text, kLongestShownLine));
            ascent = std::max(ascent, metrics.ascent());
            descent = std::max(descent, metrics.descent());
            width += kSpacing + part.width;
            m_widths.push_back(part.width);
        }
        m_baseline = ascent;
        m_lineHeight = ascent + descent;
        m_size = QSize(width + 4, m_lineHeight);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        QStringList texts = titleTexts();
        texts.prepend(m_header.time);
        setAccessibleName(texts.join(QLatin1Char(' ')));
    }

    QStringList titleTexts() const {
        QStringList texts;
        for (const Part& part : m_parts) {
            texts.append(part.text);
        }
        return texts;
    }
    /// The texts as they are drawn at the current width: each cut with "…" where its place is
    /// too narrow.
    QStringList shownTexts() const {
        return shownTexts(placeExecutionLogTitleTexts(m_widths, kTextStart, kSpacing, width()));
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return QSize(kTextStart + 20, m_lineHeight); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto placements = placeExecutionLogTitleTexts(m_widths, kTextStart, kSpacing, width);
        const int lines = placements.empty() ? 1 : placements.back().line + 1;
        return lines * m_lineHeight + (lines - 1) * kLineGap;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppPalette& palette = appPaletteOf(this);
        const StepTitleFonts& fonts = StepTitleFonts::shared();
        const QColor marker = m_header.markerColor.resolve(palette);
        QPainter painter(this);
        painter.setFont(fonts.time);
        painter.setPen(palette.tertiaryText);
        const int timeWidth = painter.fontMetrics().horizontalAdvance(m_header.time);
        painter.drawText(QPointF(kTimeWidth - timeWidth, m_baseline), m_header.time);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(marker);
        painter.drawEllipse(
            QRectF(kTimeWidth + kSpacing, (m_lineHeight - kMarkerSide) / 2.0, kMarkerSide, kMarkerSide));
        const auto placements = placeExecutionLogTitleTexts(m_widths, kTextStart, kSpacing, width());
        const QStringList shown = shownTexts(placements);
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const Part& part = m_parts[i];
            const ExecutionLogTitlePlacement& place = placements[i];
            painter.setFont(*part.font);
            painter.setPen(part.role == Role::primary     ? palette.primaryText
                           : part.role == Role::secondary ? palette.secondaryText
                           : part.role == Role::marker    ? marker
                                                          : palette.tertiaryText);
            painter.drawText(QPointF(place.x, m_baseline + place.line * (m_lineHeight + kLineGap)),
                             shown[qsizetype(i)]);
        }
    }

private:
    static constexpr int kLineGap = 2;
    enum class Role { primary, secondary, marker, tertiary };

    QStringList shownTexts(const std::vector<ExecutionLogTitlePlacement>& placements) const {
        QStringList shown;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const Part& part = m_parts[i];
            const qreal width = placements[i].width;
            shown.append(width < part.width || part.text.size() > kLongestShownLine
                             ? elidedLine(QFontMetricsF(*part.font), part.text, int(width))
                             : part.text);
        }
        return shown;
    }
    struct Part {
        QString text;
        const QFont* font;
        Role role;
        int width = 0;
    };

    ExecutionLogStepHeader m_header;
    std::vector<Part> m_parts;
    std::vector<qreal> m_widths;
    int m_baseline = 0;
    int m_lineHeight = 0;
    QSize m_size;
};

/// The run's title in the card's header: one line, cut with "…" where the header has no room
/// for it, so the copy button and the chevron keep their places at every width.
class ElidedTitle final : public QWidget {
public:
    ElidedTitle(const QFont& font, QWidget* parent)
        : QWidget(parent) {
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    /// What shows at the current width.
    QString shownText() const { return elidedLine(QFontMetricsF(font()), m_text, width()); }
    QSize sizeHint() const override {
        // More than a line shows is never measured.
        return QSize(fontMetrics().horizontalAdvance(boundedText(m_text, kLongestShownLine)) + 1,
                     fontMetrics().height());
    }
    QSize minimumSizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(appPaletteOf(this).primaryText);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString m_text;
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
    /// 0 points right, 1 points down; between while it turns.
    void setTurn(qreal turn) {
        if (m_turn != turn) {
            m_turn = turn;
            update();
        }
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
        painter.rotate(90 * m_turn);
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
    qreal m_turn = 0;
};

/// The open JSON: a sideways-scrolling text 8 points in, with a thin line along its leading edge.
class JSONPane final : public QWidget {
public:
    explicit JSONPane(QWidget* parent = nullptr)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, 0, 1, height()),
                                withOpacity(appPaletteOf(this).secondaryText, kDividerOpacity));
    }
};

void makeTransparent(QWidget* widget) { widget->setAttribute(Qt::WA_TransparentForMouseEvents); }

} // namespace

ExecutionLogStepRow::ExecutionLogStepRow(const RuleLoggerStoredEntry& entry, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);

    m_titleLine = new StepTitleLine(executionLogStepHeader(entry), this);
    layout->addWidget(m_titleLine);

    const ExecutionLogStepDetails details = executionLogStepDetails(entry);
    if (!details.rows.empty() || details.diagnostic) {
        m_details = new QWidget(this);
        auto* column = new QVBoxLayout(m_details);
        column->setContentsMargins(kDetailsInset, 0, 0, 0);
        column->setSpacing(4);
        for (const ExecutionLogDetailRow& row : details.rows) {
            column->addWidget(new DetailRow(row, m_details));
        }
        if (details.diagnostic) {
            m_disclosure = new ExecutionLogDiagnosticDisclosure(*details.diagnostic, clock, m_details);
            column->addWidget(m_disclosure);
        }
        layout->addWidget(m_details);
    }
}

QStringList ExecutionLogStepRow::titleTexts() const {
    return static_cast<const StepTitleLine*>(m_titleLine)->titleTexts();
}

QStringList ExecutionLogStepRow::shownTitleTexts() const {
    return static_cast<const StepTitleLine*>(m_titleLine)->shownTexts();
}

QStringList ExecutionLogStepRow::detailTexts() const {
    QStringList texts;
    if (!m_details) {
        return texts;
    }
    for (QWidget* row :
         m_details->findChildren<QWidget*>(QStringLiteral("detail-row"), Qt::FindDirectChildrenOnly)) {
        const auto* detail = static_cast<const DetailRow*>(row);
        texts.append(detail->labelText() + QLatin1Char(' ') + detail->valueText());
    }
    return texts;
}

ExecutionLogCard::ExecutionLogCard(ExecutionLogCardStates& states, Clock& clock, CopyAction copy,
                                   QWidget* parent)
    : QWidget(parent)
    , m_states(states)
    , m_clock(clock)
    , m_copy(std::move(copy))
    , m_expansion(new ClockAnimation(clock, logToggleEaseInOut(), logToggleDuration, 1, this))
    , m_jsonReveal(new ClockAnimation(clock, logToggleEaseInOut(), logToggleDuration, 0, this)) {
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
    m_title = new ElidedTitle(systemFont(14, QFont::DemiBold), m_header);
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

    m_bodyClip = new RevealClip(this);
    m_body = new QWidget;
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
    m_jsonClip = new RevealClip(json);
    m_jsonClip->hide();
    jsonColumn->addWidget(m_jsonClip);
    bodyColumn->addWidget(json);
    m_bodyClip->setContent(m_body);
    column->addWidget(m_bodyClip);

    connect(m_expansion, &ClockAnimation::valueChanged, this, [this](qreal value) { applyExpansion(value); });
    connect(m_expansion, &ClockAnimation::finished, this, [this] {
        if (m_expansion->value() == 0) {
            // Rolled up: what only shows while expanded goes.
            m_bodyClip->hide();
            m_jsonReveal->jumpTo(0);
            dropJSON();
        }
    });
    connect(m_jsonReveal, &ClockAnimation::valueChanged, this,
            [this](qreal value) { applyJSONReveal(value); });
    connect(m_jsonReveal, &ClockAnimation::finished, this, [this] {
        if (m_jsonReveal->value() == 0) {
            dropJSON();
        }
    });
}

qreal ExecutionLogCard::expansion() const { return m_expansion->value(); }

void ExecutionLogCard::setRun(const RuleExecutionLog& run, const RuleExecutionStatusPresentation& status) {
    const bool sameRun = run.id == m_run.id;
    m_run = run;
    static_cast<ElidedTitle*>(m_title)->setText(run.rule.title);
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

QString ExecutionLogCard::shownTitle() const { return static_cast<const ElidedTitle*>(m_title)->shownText(); }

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
            rows.push_back(new ExecutionLogStepRow(entry, m_clock, m_stepsLayout->parentWidget()));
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
    const bool jsonOpen = m_states.isJSONExpanded(m_run.id);
    m_header->setToolTip(collapsed ? appUIText(QStringLiteral("Expand execution"))
                                   : appUIText(QStringLiteral("Collapse execution")));
    const bool copied = m_states.copiedExecutionID() == m_run.id;
    static_cast<CopyButton*>(m_headerCopy)->setCopied(copied);
    static_cast<CopyButton*>(m_jsonCopy)->setCopied(copied);

    // The JSON text exists only while it shows: a long run's JSON is large.
    const bool jsonShows = jsonOpen && !collapsed;
    if (!m_hasShownState) {
        m_hasShownState = true;
        m_expansion->jumpTo(collapsed ? 0 : 1);
        m_jsonReveal->jumpTo(jsonShows ? 1 : 0);
        applyExpansion(m_expansion->value());
        applyJSONReveal(m_jsonReveal->value());
        m_bodyClip->setVisible(!collapsed);
        if (jsonShows) {
            makeJSON();
        }
        return;
    }
    if (!collapsed) {
        m_bodyClip->show();
    }
    m_expansion->animateTo(collapsed ? 0 : 1);
    if (jsonOpen && !m_jsonPane && !collapsed) {
        // Opened by its button, or the card unrolls with its JSON open.
        makeJSON();
        if (m_expansion->isRunning()) {
            m_jsonReveal->jumpTo(1);
        }
    }
    if (!collapsed || !jsonOpen) {
        m_jsonReveal->animateTo(jsonOpen ? 1 : 0);
    }
    if (m_jsonPane) {
        m_jsonText->setText(shownJSON(executionLogJSON(m_run.entries)));
        m_jsonText->adjustSize();
    }
}

void ExecutionLogCard::applyExpansion(qreal fraction) {
    static_cast<ClickableRow*>(m_header)->setTurn(fraction);
    m_bodyClip->setFraction(fraction);
}

void ExecutionLogCard::applyJSONReveal(qreal fraction) {
    static_cast<ClickableRow*>(m_jsonRow)->setTurn(fraction);
    m_jsonClip->setFraction(fraction);
}

void ExecutionLogCard::makeJSON() {
    if (m_jsonPane) {
        return;
    }
    m_jsonPane = new JSONPane;
    auto* paneLayout = new QHBoxLayout(m_jsonPane);
    paneLayout->setContentsMargins(8, 0, 0, 0);
    auto* area = new QScrollArea(m_jsonPane);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidgetResizable(false);
    area->viewport()->setAutoFillBackground(false);
    m_jsonText = plainLabel(shownJSON(executionLogJSON(m_run.entries)), monospaceFont(11),
                            appPaletteOf(this).bodyTextColor, nullptr);
    m_jsonText->setObjectName(QStringLiteral("json-text"));
    m_jsonText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_jsonText->setAutoFillBackground(false);
    m_jsonText->adjustSize();
    area->setWidget(m_jsonText);
    area->setFixedHeight(m_jsonText->height() + area->horizontalScrollBar()->sizeHint().height());
    paneLayout->addWidget(area);
    m_jsonClip->setContent(m_jsonPane);
    m_jsonClip->show();
}

void ExecutionLogCard::dropJSON() {
    if (!m_jsonPane) {
        return;
    }
    m_jsonClip->setContent(nullptr);
    m_jsonClip->hide();
    delete m_jsonPane;
    m_jsonPane = nullptr;
    m_jsonText = nullptr;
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
