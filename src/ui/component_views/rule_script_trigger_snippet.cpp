#include "ui/component_views/rule_script_trigger_snippet.h"

#include "model/catalog/trigger_keys.h"
#include "platform/clipboard.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/system_font.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QtCore/qlogging.h>

namespace mivo {

namespace {

/// Escaped for the inside of a double-quoted string of the shell or Python.
QString doubleQuoteEscaped(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}

/// One shell word: the text in single quotes, each ' written as '\''.
QString shellSingleQuoted(QString text) {
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QCoro::Task<void> writeText(QPointer<Clipboard> clipboard, QString text) {
    if (!clipboard) {
        co_return;
    }
    try {
        if (!co_await clipboard->writeText(std::move(text))) {
            qWarning("mivo.ui: the clipboard did not take the script snippet");
        }
    } catch (const std::exception& error) {
        qWarning("mivo.ui: copying the script snippet failed: %s", error.what());
    }
}

constexpr qreal kCodeFontSize = 11.8;
constexpr int kSeparatorHeight = 1;
constexpr int kRowSpacing = 8;
constexpr qreal kBoxCornerRadius = 5;

} // namespace

std::optional<QString> scriptTriggerSnippet(const QString& componentKey, const std::optional<QUuid>& ruleID,
                                            const QString& programPath) {
    const QString id = doubleQuoteEscaped(ruleID ? ruleID->toString(QUuid::WithoutBraces).toLower()
                                                 : QStringLiteral("rule-id"));
    const auto shellCommand = [&](const QString& kind) {
        return shellSingleQuoted(programPath) + QStringLiteral(" trigger --kind ") + kind +
               QStringLiteral(" \"") + id + QLatin1Char('"');
    };
    if (componentKey == TriggerKeys::scriptShell) {
        return shellCommand(QStringLiteral("shell"));
    }
    if (componentKey == TriggerKeys::scriptAppleScript) {
        return shellCommand(QStringLiteral("apple-script"));
    }
    if (componentKey == TriggerKeys::scriptPython) {
        return QStringLiteral("import subprocess\nsubprocess.run([\n    \"") +
               doubleQuoteEscaped(programPath) +
               QStringLiteral("\", \"trigger\",\n    \"--kind\", \"python\", \"") + id +
               QStringLiteral("\"\n], check=True)");
    }
    return std::nullopt;
}

RuleScriptTriggerSnippetView::RuleScriptTriggerSnippetView(QString snippet, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // 12 at the sides and 8 below (the host raises the view by `raise`). The separator is
    // painted in the top row, 1 point high, 8 above the box: a spacer item would take no
    // spacing after it.
    column->setContentsMargins(12, kSeparatorHeight + kRowSpacing, 12, 8);
    column->setSpacing(kRowSpacing);
    m_box = new QWidget(this);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(8, 7, 8, 7);
    row->setSpacing(0);
    m_code = new QLabel(m_box);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setText(snippet);
    m_code->setWordWrap(true);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setPointSizeF(kCodeFontSize);
    m_code->setFont(code);
    row->addWidget(m_code, 1, Qt::AlignTop);
    column->addWidget(m_box);
    m_code->installEventFilter(this);
    applyPalette();
}

bool RuleScriptTriggerSnippetView::eventFilter(QObject* watched, QEvent* event) {
    // A host that lays the card out by its minimum size, not by its height for a width, would
    // give the wrapped lines the height of fewer lines and cut the last ones off: the code asks
    // for the height of its lines at the width it got.
    if (watched == m_code && event->type() == QEvent::Resize) {
        const int height = m_code->heightForWidth(m_code->width());
        if (height > 0 && m_code->minimumHeight() != height) {
            m_code->setMinimumHeight(height);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString RuleScriptTriggerSnippetView::shownText() const { return m_code->text(); }

void RuleScriptTriggerSnippetView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins margins = layout()->contentsMargins();
    painter.fillRect(QRectF(margins.left(), contentsRect().top(), width() - margins.left() - margins.right(),
                            kSeparatorHeight),
                     withOpacity(palette.border, 0.82));
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kBoxCornerRadius, kBoxCornerRadius);
    painter.fillPath(path, withOpacity(palette.controlBackground, 0.72));
    painter.setPen(QPen(withOpacity(palette.border, 0.8), 1));
    painter.drawPath(path);
}

bool RuleScriptTriggerSnippetView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleScriptTriggerSnippetView::applyPalette() {
    QPalette colors = m_code->palette();
    colors.setColor(QPalette::WindowText, withOpacity(appPaletteOf(this).primaryText, 0.88));
    m_code->setPalette(colors);
    update();
}

RuleScriptTriggerCopyButton::RuleScriptTriggerCopyButton(QString snippet, Clipboard* clipboard, Clock& clock,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_snippet(std::move(snippet))
    , m_clipboard(clipboard)
    , m_clock(clock) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new AutomationIconButton({}, this);
    layout->addWidget(m_button);
    apply();
}

void RuleScriptTriggerCopyButton::copySnippet() {
    if (m_didCopy) {
        return;
    }
    writeText(m_clipboard, m_snippet);
    m_didCopy = true;
    apply();
    m_reset = m_clock.startTimer(resetDelay, [this] {
        m_didCopy = false;
        apply();
    });
}

void RuleScriptTriggerCopyButton::apply() {
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = m_didCopy ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    configuration.help = appUIText(QStringLiteral("Copy Command"));
    configuration.isEnabled = !m_didCopy;
    configuration.iconSize = 13;
    configuration.buttonSize = 24;
    configuration.iconWeight = QFont::Normal;
    configuration.action = [this] {
        copySnippet();
    };
    m_button->setConfiguration(std::move(configuration));
}

} // namespace mivo
