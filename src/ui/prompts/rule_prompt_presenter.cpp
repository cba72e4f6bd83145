#include "ui/prompts/rule_prompt_presenter.h"

#include "platform/async_event.h"
#include "shared/localization.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/theme/app_theme_root.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace mivo {

namespace {

/// One prompt's window. `answer` is called once, with the cancel answer unless "Continue" was
/// pressed; the window then closes and deletes itself.
class PromptWindow final : public QWidget {
public:
    using Answer = std::function<void(RuleInputPromptResult)>;

    PromptWindow(const QString& title, const QString& content, bool asksForInput, Answer answer)
        : m_answer(std::move(answer)) {
        setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Mivo"));
        setObjectName(QStringLiteral("rulePrompt"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 16);
        layout->setSpacing(10);
        auto* titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("promptTitle"));
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setWordWrap(true);
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        layout->addWidget(titleLabel);
        auto* message = new QLabel(content, this);
        message->setObjectName(QStringLiteral("promptMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        layout->addWidget(message);
        if (asksForInput) {
            m_input = new QPlainTextEdit(this);
            m_input->setObjectName(QStringLiteral("promptInput"));
            m_input->setFixedSize(320, 72);
            m_input->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            m_input->setPlaceholderText(localizedAppString(QStringLiteral("action.ask-for-input.placeholder"),
                                                           QStringLiteral("Enter input")));
            m_input->installEventFilter(this);
            connect(m_input, &QPlainTextEdit::textChanged, this, [this] { enforceLimit(); });
            layout->addWidget(m_input);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        AutomationSecondaryButtonConfiguration cancel;
        cancel.title = QStringLiteral("Cancel");
        cancel.action = [this] {
            finish(false);
        };
        auto* cancelButton = new AutomationSecondaryButton(std::move(cancel), this);
        cancelButton->setObjectName(QStringLiteral("promptCancel"));
        buttons->addWidget(cancelButton);
        AutomationPrimaryButtonConfiguration proceed;
        proceed.title = QStringLiteral("Continue");
        proceed.action = [this] {
            finish(true);
        };
        auto* continueButton = new AutomationPrimaryButton(std::move(proceed), this);
        continueButton->setObjectName(QStringLiteral("promptContinue"));
        buttons->addWidget(continueButton);
        layout->addLayout(buttons);
    }

    /// Answers and closes; later calls do nothing.
    void finish(bool continued) {
        if (!m_answer) {
            return;
        }
        const Answer answer = std::exchange(m_answer, {});
        answer({m_input != nullptr ? m_input->toPlainText() : QString(), continued});
        close();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            finish(false);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finish(true);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_input && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                keyPressEvent(static_cast<QKeyEvent*>(event));
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void closeEvent(QCloseEvent* event) override {
        finish(false);
        QWidget::closeEvent(event);
    }

private:
    void enforceLimit() {
        const QString text = m_input->toPlainText();
        const QString kept = RulePromptPresenter::capped(text);
        if (kept.size() == text.size()) {
            return;
        }
        m_input->setPlainText(kept);
        m_input->moveCursor(QTextCursor::End);
    }

    Answer m_answer;
    QPlainTextEdit* m_input = nullptr;
};

} // namespace

RulePromptPresenter::RulePromptPresenter(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services) {}

QString RulePromptPresenter::capped(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < kInputLimit && (end = finder.toNextBoundary()) != -1) {
        ++count;
    }
    if (count < kInputLimit || finder.toNextBoundary() == -1) {
        return text;
    }
    return text.left(end);
}

QCoro::Task<bool> RulePromptPresenter::presentConfirmation(QString title, QString content,
                                                           CancellationToken token) {
    auto asking = present(std::move(title), std::move(content), false, std::move(token));
    const RuleInputPromptResult answer = co_await std::move(asking);
    co_return answer.continued;
}

QCoro::Task<RuleInputPromptResult> RulePromptPresenter::presentInput(QString title, QString content,
                                                                     CancellationToken token) {
    return present(std::move(title), std::move(content), true, std::move(token));
}

QCoro::Task<RuleInputPromptResult> RulePromptPresenter::present(QString title, QString content,
                                                                bool asksForInput, CancellationToken token) {
    struct State {
        AsyncEvent answered;
        RuleInputPromptResult answer;
    };
    auto state = std::make_shared<State>();
    if (token.isCancelled()) {
        co_return RuleInputPromptResult{};
    }
    QPointer<PromptWindow> window =
        new PromptWindow(title, content, asksForInput, [state](RuleInputPromptResult answer) {
            state->answer = std::move(answer);
            state->answered.set();
        });
    new AppThemeRoot(*window, m_services.themeManager, m_services.settings);
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->availableGeometry();
        window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    const CancellationRegistration registration = token.onCancel([window] {
        if (window) {
            window->finish(false);
        }
    });
    window->show();
    window->raise();
    window->activateWindow();
    emit promptOpened(window);
    co_await state->answered.wait();
    co_return state->answer;
}

} // namespace mivo
