#include "ui/editor/flow/rule_flow_rule_status_toast.h"

#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/controls/emphasized_text.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr qreal kMessageSize = 12.5;
const QColor kSystemGreen(52, 199, 89);

/// The "ready" mark: a green disc with a white check mark.
class CompleteIndicator final : public QWidget {
public:
    explicit CompleteIndicator(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(11, 11);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kSystemGreen, 0.92));
        painter.drawEllipse(QRectF(rect()));
        paintSymbol(painter, QRectF(2.5, 2.5, 6, 6), u"checkmark", Qt::white);
    }
};

/// The 16-point close button.
class CloseButton final : public QWidget {
public:
    CloseButton(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action)) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(3.5, 3.5, 9, 9), u"xmark",
                    withOpacity(appPaletteOf(this).secondaryText, 0.66));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
};

} // namespace

RuleFlowToastMessage::RuleFlowToastMessage(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text's colour is part of its laid-out document: a theme change lays it out again.
    UiEnvironment::onChange(*this, [this] {
        if (m_document) {
            setMessage(m_message);
        }
    });
}

RuleFlowToastMessage::~RuleFlowToastMessage() = default;

std::unique_ptr<QTextDocument> RuleFlowToastMessage::document(qsizetype characters, bool cut) const {
    auto made = std::make_unique<QTextDocument>();
    made->setDocumentMargin(0);
    const QColor colour = withOpacity(appPaletteOf(this).secondaryText, 0.92);
    const QTextCharFormat regular = emphasisFormat(kMessageSize, QFont::Medium, colour);
    const QTextCharFormat bold = emphasisFormat(kMessageSize, QFont::Bold, colour);
    QTextCursor cursor(made.get());
    qsizetype left = characters;
    for (const EmphasisRun& run : emphasisRuns(m_message)) {
        if (left <= 0) {
            break;
        }
        const QString piece = run.text.left(left);
        left -= piece.size();
        cursor.insertText(keepingPathStartsTogether(piece), run.emphasized ? bold : regular);
    }
    if (cut) {
        cursor.insertText(QStringLiteral("…"), regular);
    }
    return made;
}

int RuleFlowToastMessage::lineCount(QTextDocument& document) const {
    document.setTextWidth(kMaximumWidth);
    document.documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines += block.layout()->lineCount();
    }
    return lines;
}

void RuleFlowToastMessage::setMessage(const QString& message) {
    m_message = message;
    qsizetype total = 0;
    for (const EmphasisRun& run : emphasisRuns(message)) {
        total += run.text.size();
    }
    m_document = document(total, false);
    if (lineCount(*m_document) > kMaximumLines) {
        // The longest start of the text that still fits with its ellipsis.
        qsizetype low = 0;
        qsizetype high = total;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            auto trial = document(middle, true);
            if (lineCount(*trial) <= kMaximumLines) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        m_document = document(low, true);
    }
    // As wide as the text needs, at most 520.
    m_document->setTextWidth(-1);
    m_document->setTextWidth(std::min(kMaximumWidth, std::ceil(m_document->idealWidth())));
    updateGeometry();
    update();
}

QString RuleFlowToastMessage::shownText() const {
    return m_document ? withoutPathJoiners(m_document->toPlainText()) : QString();
}

QStringList RuleFlowToastMessage::shownLines() const {
    QStringList lines;
    if (!m_document) {
        return lines;
    }
    m_document->documentLayout()->documentSize();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines.append(withoutPathJoiners(text.mid(line.textStart(), line.textLength())));
        }
    }
    return lines;
}

QSize RuleFlowToastMessage::sizeHint() const {
    if (!m_document) {
        return QSize(0, 0);
    }
    const QSizeF size = m_document->size();
    return QSize(qCeil(size.width()), qCeil(size.height()));
}

void RuleFlowToastMessage::paintEvent(QPaintEvent*) {
    if (m_document) {
        QPainter painter(this);
        m_document->drawContents(&painter);
    }
}

RuleFlowRuleStatusToast::RuleFlowRuleStatusToast(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock) {
    setObjectName(QStringLiteral("rule-status-toast"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new FloatingGlassSurface(12, this);
    m_surface = surface;
    surface->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_surfaceContent = new QWidget;
    auto* column = new QVBoxLayout(m_surfaceContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QWidget(m_surfaceContent);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(11, 8, 11, 8);
    rowLayout->setSpacing(7);
    m_indicatorHolder = new QWidget(row);
    m_indicatorHolder->setFixedSize(11, 11);
    new QHBoxLayout(m_indicatorHolder);
    m_indicatorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(m_indicatorHolder, 0, Qt::AlignVCenter);
    m_message = new RuleFlowToastMessage(row);
    rowLayout->addWidget(m_message, 0, Qt::AlignVCenter);
    column->addWidget(row);
    surface->setContent(m_surfaceContent);
    outer->addWidget(surface);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void RuleFlowRuleStatusToast::setToast(const RuleFlowEditorRuleStatusToast& toast, Actions actions) {
    m_actions = std::move(actions);
    setCursor(m_actions.select ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_style != toast.style) {
        m_style = toast.style;
        QLayout* holder = m_indicatorHolder->layout();
        while (QLayoutItem* item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (toast.style == RuleFlowRuleStatusToastStyle::complete) {
            holder->addWidget(new CompleteIndicator(m_indicatorHolder));
        } else {
            holder->addWidget(new AutomationIncompleteIndicator(
                AutomationIncompleteIndicatorConfiguration::wontRunMark(), m_indicatorHolder));
        }
    }
    m_message->setMessage(toast.message);

    QWidget* row = m_message->parentWidget();
    if (m_actions.onClose && !m_close) {
        m_close = new CloseButton(
            [this] {
                if (const auto close = m_actions.onClose) {
                    close();
                }
            },
            row);
        static_cast<QHBoxLayout*>(row->layout())->addWidget(m_close, 0, Qt::AlignVCenter);
    } else if (!m_actions.onClose && m_close) {
        delete m_close;
        m_close = nullptr;
    }

    const QString resetKey = toast.id();
    if (toast.duration && !m_progress) {
        AppToastProgressBarFill fill;
        fill.duration = toast.duration;
        fill.height = 1;
        fill.horizontalInset = 12;
        m_progress = new AppToastProgressBar(m_clock, resetKey, fill, m_surfaceContent);
        m_surfaceContent->layout()->addWidget(m_progress);
    } else if (toast.duration) {
        m_progress->setResetKey(resetKey);
    } else if (m_progress) {
        delete m_progress;
        m_progress = nullptr;
    }
    // The surface measures its content, which learns its new size only now: tell the chain.
    m_message->parentWidget()->layout()->activate();
    m_surfaceContent->layout()->activate();
    m_surfaceContent->adjustSize();
    m_surface->updateGeometry();
    layout()->activate();
    adjustSize();
}

void RuleFlowRuleStatusToast::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_actions.select) {
        // A copy: selecting the node may hand this toast new actions.
        const auto select = m_actions.select;
        select();
    }
}

void RuleFlowRuleStatusToast::mousePressEvent(QMouseEvent* event) {
    // Taken over the whole toast, so that a click never reaches the canvas below.
    event->accept();
}

} // namespace mivo
