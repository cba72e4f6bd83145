#include "ui/run_cards/rule_execution_confirmation_notification_view.h"

#include "shared/localization.h"
#include "ui/run_cards/run_card_placement.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/floating_overlay_secondary_button.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTextLayout>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace mivo {

using namespace std::chrono_literals;

namespace {

QString appUIString(const char* key, const char* english) {
    return localizedAppString(QString::fromUtf8(key), QString::fromUtf8(english), AppStringTable::AppUI);
}

QLabel* oneLineLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

/// The width of the texts beside the icon: the card less its insets, the icon and the gap.
constexpr int kTextWidth = run_card_placement::cardWidth - 12 - 32 - 10 - 12;
constexpr int kReasonLineLimit = 2;

/// `reason` laid out in lines of `width`: at most `kReasonLineLimit`, the last one elided. Of a
/// longer reason only its first part is laid out.
QStringList reasonLines(const QString& reason, const QFont& font, int width) {
    const QString text = boundedText(reason, kLongestShownText);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == kReasonLineLimit) {
            lines.append(elidedLine(QFontMetricsF(font), text.mid(line.textStart()).trimmed(), width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

RuleExecutionConfirmationNotificationPresentation
RuleExecutionConfirmationNotificationPresentation::status(QString title, QString message, QString reason) {
    return {std::move(title), std::move(message), 3s, false, std::move(reason)};
}

RuleExecutionConfirmationNotificationPresentation
RuleExecutionConfirmationNotificationPresentation::confirmation(QString title, QString message) {
    return {std::move(title), std::move(message), 60s, true};
}

int RuleExecutionConfirmationNotificationPresentation::cardHeight() const {
    return showsActionButtons ? run_card_placement::cardHeightWithButtons
                              : run_card_placement::cardHeightWithoutButtons;
}

std::optional<int>
RuleExecutionConfirmationNotificationPresentation::countdownSeconds(Clock::Duration elapsed) const {
    if (!showsActionButtons) {
        return std::nullopt;
    }
    const double remaining =
        std::max(0.0, std::chrono::duration<double>(countdownDuration - elapsed).count());
    const int seconds = int(std::ceil(remaining));
    if (seconds < 1 || seconds > 15) {
        return std::nullopt;
    }
    return seconds;
}

RuleExecutionConfirmationNotificationView::RuleExecutionConfirmationNotificationView(
    Clock& clock, RuleExecutionConfirmationNotificationPresentation presentation,
    std::function<void()> openRule, std::function<void()> run, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_presentation(std::move(presentation))
    , m_startedAt(clock.continuousNow()) {
    const QFont reasonFont = systemFont(12);
    const QStringList reason = m_presentation.reason.isEmpty()
                                   ? QStringList()
                                   : reasonLines(m_presentation.reason, reasonFont, kTextWidth);
    // The reason's lines make the card taller; its other rows keep their places.
    const int reasonHeight =
        reason.isEmpty() ? 0 : 2 + int(reason.size()) * QFontMetrics(reasonFont).lineSpacing();
    setFixedSize(run_card_placement::cardWidth, m_presentation.cardHeight() + reasonHeight);
    // A title may be as long as the rules file lets it be: what is read out is bounded as what
    // is shown.
    setAccessibleName(boundedText(m_presentation.title, kLongestShownLine));
    const QString message = boundedText(m_presentation.message, kLongestShownLine);
    setAccessibleDescription(
        reason.isEmpty() ? message : message + u'\n' + boundedText(m_presentation.reason, kLongestShownText));

    const int vertical = m_presentation.showsActionButtons ? 12 : 4;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, vertical, 0, vertical);
    column->setSpacing(12);

    auto* top = new QWidget(this);
    top->setFixedHeight(40 + reasonHeight);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 0, 12, 0);
    topRow->setSpacing(10);
    auto* icon = new QLabel(top);
    icon->setFixedSize(32, 32);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    topRow->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = oneLineLabel(systemFont(13, QFont::DemiBold), top);
    m_title->setText(elidedLine(QFontMetricsF(m_title->font()), m_presentation.title, kTextWidth));
    texts->addWidget(m_title);
    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(4);
    // Its text comes with the link beside it (applyColours), which it leaves room for.
    m_message = oneLineLabel(systemFont(12), top);
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    messageRow->addWidget(m_message, 0);
    m_messageRow = messageRow;
    m_openRuleAction = std::move(openRule);
    messageRow->addStretch(1);
    texts->addLayout(messageRow);
    if (!reason.isEmpty()) {
        m_reason = oneLineLabel(reasonFont, top);
        m_reason->setText(reason.join(u'\n'));
        texts->addWidget(m_reason);
    }
    topRow->addLayout(texts, 1);
    column->addWidget(top);

    if (m_presentation.showsActionButtons) {
        auto* buttons = new QWidget(this);
        buttons->setFixedHeight(24);
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(12, 0, 12, 0);
        buttonRow->setSpacing(8);
        m_countdown = oneLineLabel(systemFont(12), buttons);
        m_countdown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        buttonRow->addWidget(m_countdown);
        buttonRow->addStretch(1);
        m_cancel = new FloatingOverlaySecondaryButton(
            appUIString("rule.execution-confirmation.cancel", "Cancel"), std::move(cancel), buttons);
        buttonRow->addWidget(m_cancel);
        AutomationPrimaryButtonConfiguration primary;
        primary.title = appUIString("rule.execution-confirmation.run", "Run");
        primary.action = std::move(run);
        primary.geometry.width = 76;
        primary.geometry.height = 22;
        primary.geometry.horizontalPadding = 8;
        primary.geometry.verticalPadding = 0;
        primary.geometry.cornerRadius = 8;
        primary.fontSize = 12;
        primary.fontWeight = QFont::Medium;
        primary.contentSpacing = 7;
        m_run = new AutomationPrimaryButton(std::move(primary), buttons);
        buttonRow->addWidget(m_run);
        column->addWidget(buttons);
    }

    applyColours();
    refresh();
    // The countdown reads whole seconds since the card came up.
    m_tick = m_clock.startTimer(
        1s, [this] { refresh(); }, true);
}

QString RuleExecutionConfirmationNotificationView::titleText() const { return m_title->text(); }

QString RuleExecutionConfirmationNotificationView::messageText() const { return m_message->text(); }

QString RuleExecutionConfirmationNotificationView::reasonText() const {
    return m_reason ? m_reason->text() : QString();
}

QString RuleExecutionConfirmationNotificationView::countdownText() const {
    return m_countdown ? m_countdown->text() : QString();
}

void RuleExecutionConfirmationNotificationView::refresh() {
    const Clock::Duration elapsed = m_clock.continuousNow() - m_startedAt;
    const std::optional<int> seconds = m_presentation.countdownSeconds(elapsed);
    if (m_countdown) {
        m_countdown->setText(
            seconds ? localizedAppStringWithArguments(
                          QStringLiteral("rule.execution-confirmation.auto-cancel-countdown"),
                          QStringLiteral("Auto-cancel in {seconds}s"),
                          {{QStringLiteral("seconds"), QString::number(*seconds)}}, AppStringTable::AppUI)
                    : QString());
    }
    const bool showsLine = !m_presentation.showsActionButtons || seconds.has_value();
    if (showsLine && !m_progress) {
        AppToastProgressBarFill fill;
        fill.duration = std::chrono::duration<double>(m_presentation.countdownDuration - elapsed).count();
        fill.height = 1;
        fill.horizontalInset = 18;
        fill.foregroundColor = appPaletteOf(this).primaryText;
        m_progress = new AppToastProgressBar(m_clock, QUuid::createUuid().toString(), fill, this);
        placeProgressLine();
        m_progress->show();
    } else if (!showsLine && m_progress) {
        delete m_progress;
    }
    if (m_presentation.showsActionButtons && elapsed >= m_presentation.countdownDuration) {
        m_tick.stop();
    }
}

void RuleExecutionConfirmationNotificationView::placeProgressLine() {
    if (m_progress) {
        m_progress->setGeometry(0, height() - 1, width(), 1);
    }
}

void RuleExecutionConfirmationNotificationView::applyColours() {
    const AppPalette& palette = appPaletteOf(this);
    // The link reads in the primary text colour, at rest and hovered; it takes its colours when
    // made, so a new scheme gets a new link in the same place.
    if (!m_openRule || m_openRule->configuration().foregroundColor != palette.primaryText) {
        AutomationLinkButtonConfiguration link;
        link.title = appUIString("rule.execution-confirmation.open-rule", "Open Rule");
        link.action = m_openRuleAction;
        link.fontSize = 12;
        link.foregroundColor = palette.primaryText;
        link.hoverColor = palette.primaryText;
        auto* made = new AutomationLinkButton(std::move(link), m_message->parentWidget());
        if (m_openRule) {
            delete m_messageRow->replaceWidget(m_openRule, made);
            m_openRule->deleteLater();
        } else {
            m_messageRow->insertWidget(1, made);
        }
        m_openRule = made;
        // The message (the rule's title) takes what the link leaves of the row, elided.
        const int room = kTextWidth - made->sizeHint().width() - m_messageRow->spacing();
        m_message->setText(
            elidedLine(QFontMetricsF(m_message->font()), m_presentation.message, std::max(0, room)));
    }
    setTextColour(m_title, palette.primaryText);
    setTextColour(m_message, palette.secondaryText);
    if (m_reason) {
        setTextColour(m_reason, palette.secondaryText);
    }
    if (m_countdown) {
        setTextColour(m_countdown, palette.secondaryText);
    }
}

void RuleExecutionConfirmationNotificationView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyColours();
    }
}

void RuleExecutionConfirmationNotificationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeProgressLine();
}

} // namespace mivo
