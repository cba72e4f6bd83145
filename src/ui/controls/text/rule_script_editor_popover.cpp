#include "ui/controls/text/rule_script_editor_popover.h"

#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "ui/controls/text/rule_script_editor_model.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mivo {

namespace {

constexpr int editorHeight = 210;
constexpr int textInset = 10;

QFont scriptFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A point size replaces the system font's pixel size, if it has one.
    font.setPointSizeF(systemFont(12.5).pointSizeF());
    return font;
}

/// The white, rounded, outlined frame the text area sits in (white in both themes).
class ScriptEditorFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 7, 7);
        painter.fillPath(path, Qt::white);
        painter.setPen(QPen(withOpacity(appPaletteOf(this).border, 0.72), 0.8));
        painter.drawPath(path);
    }
};

} // namespace

RuleAppleScriptEditorPopover::RuleAppleScriptEditorPopover(Clock& clock, QString stored,
                                                           QString languageTitle,
                                                           std::function<void(const QString&)> save,
                                                           std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_stored(std::move(stored))
    , m_languageTitle(std::move(languageTitle))
    , m_save(std::move(save))
    , m_dismiss(std::move(dismiss))
    , m_draft(m_stored) {
    const AppPalette palette = appPaletteOf(this);
    setFixedSize(390, 305);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* editorPart = new QVBoxLayout;
    editorPart->setContentsMargins(12, 12, 12, 12);
    editorPart->setSpacing(12);
    m_heading = new QLabel(this);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(systemFont(12.5, QFont::DemiBold));
    QPalette headingColors = m_heading->palette();
    headingColors.setColor(QPalette::WindowText, palette.primaryText);
    m_heading->setPalette(headingColors);
    editorPart->addWidget(m_heading);
    m_editorFrame = new ScriptEditorFrame(this);
    m_editorFrame->setFixedHeight(editorHeight);
    auto* frameLayout = new QVBoxLayout(m_editorFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_example = new QLabel(RuleScriptEditorText::exampleText(m_languageTitle), m_editorFrame);
    m_example->setTextFormat(Qt::PlainText);
    m_example->setFont(scriptFont());
    m_example->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_example->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_example->move(textInset, textInset);
    QPalette exampleColors = m_example->palette();
    exampleColors.setColor(QPalette::WindowText, QColor(0, 0, 0, qRound(255 * 0.32)));
    m_example->setPalette(exampleColors);
    m_example->adjustSize();
    m_example->hide();
    editorPart->addWidget(m_editorFrame);
    editorPart->addStretch();
    layout->addLayout(editorPart, 1);

    auto* footer = new QWidget(this);
    footer->setAutoFillBackground(true);
    QPalette footerColors = footer->palette();
    footerColors.setColor(QPalette::Window, palette.inspectorBackground);
    footer->setPalette(footerColors);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    auto* line = new QWidget(footer);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette lineColors = line->palette();
    lineColors.setColor(QPalette::Window, withOpacity(palette.secondaryText, 0.1));
    line->setPalette(lineColors);
    footerLayout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 22);
    buttons->setSpacing(14);
    buttons->addStretch();
    buttons->addWidget(new AutomationLinkButton({.title = QStringLiteral("Cancel"),
                                                 .action =
                                                     [this] {
                                                         cancel();
                                                     }},
                                                footer));
    AutomationPrimaryButtonConfiguration saveButton{.title = QStringLiteral("Save"), .action = [this] {
                                                        this->save();
                                                    }};
    saveButton.geometry = {.height = 24, .horizontalPadding = 13, .verticalPadding = 6, .cornerRadius = 999};
    saveButton.fontSize = 12;
    saveButton.fontWeight = QFont::Medium;
    saveButton.iconWeight = QFont::Normal;
    saveButton.contentSpacing = 4;
    buttons->addWidget(new AutomationPrimaryButton(saveButton, footer));
    footerLayout->addLayout(buttons);
    layout->addWidget(footer);

    // Owned here: a popover closed before the delay never makes the editor.
    m_readyTimer = clock.startTimer(editorDelay, [this] { makeEditor(); });
    refresh();
}

QString RuleAppleScriptEditorPopover::heading() const {
    return RuleScriptEditorText::heading(m_languageTitle, m_draft, m_stored);
}

void RuleAppleScriptEditorPopover::makeEditor() {
    if (m_editor) {
        return;
    }
    m_editor = new QPlainTextEdit(m_editorFrame);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(scriptFont());
    m_editor->setTabChangesFocus(false);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setPlainText(m_draft);
    m_editor->document()->setDocumentMargin(textInset);
    QPalette colors = m_editor->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, QColor(0, 0, 0, qRound(255 * 0.88)));
    m_editor->setPalette(colors);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editorFrame->layout()->addWidget(m_editor);
    m_example->raise();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        m_draft = m_editor->toPlainText();
        refresh();
    });
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->moveCursor(QTextCursor::End);
    refresh();
}

void RuleAppleScriptEditorPopover::refresh() {
    m_heading->setText(heading());
    m_example->setVisible(m_editor && m_draft.isEmpty());
}

void RuleAppleScriptEditorPopover::save() {
    const QString draft = m_draft;
    const auto dismiss = m_dismiss;
    if (m_save) {
        m_save(draft);
    }
    if (dismiss) {
        dismiss();
    }
}

void RuleAppleScriptEditorPopover::cancel() {
    if (m_dismiss) {
        m_dismiss();
    }
}

RuleAppleScriptInlineEditor::RuleAppleScriptInlineEditor(Clock& clock, QString title, QString languageTitle,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_title(std::move(title))
    , m_languageTitle(std::move(languageTitle)) {
    m_button = new RuleInlineSelectableButton([this] { m_popover->toggle(); }, false, this);
    m_preview = new RuleInlineTextLabel(m_button);
    m_preview->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_button->contentLayout()->addWidget(m_preview);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_popover = new RuleInlinePopoverPresenter(*m_button, [this] {
        return new RuleAppleScriptEditorPopover(
            m_clock, m_script, m_languageTitle,
            [this](const QString& draft) {
                m_script = draft;
                refresh();
                emit scriptEdited(draft);
            },
            [this] { m_popover->setPresented(false); });
    });
    connect(m_popover, &RuleInlinePopoverPresenter::presentedChanged, this,
            [this](bool open) { m_button->setActive(open); });
    refresh();
}

void RuleAppleScriptInlineEditor::setScript(const QString& script) {
    if (script != m_script) {
        m_script = script;
        refresh();
    }
}

RuleAppleScriptEditorPopover* RuleAppleScriptInlineEditor::popoverContent() const {
    return qobject_cast<RuleAppleScriptEditorPopover*>(m_popover->content());
}

void RuleAppleScriptInlineEditor::refresh() {
    const RulePreviewText preview = RuleScriptEditorText::preview(m_script, m_title);
    m_previewActive = preview.isConfigured;
    const AppPalette palette = appPaletteOf(this);
    m_preview->setText(preview.text);
    m_preview->setColor(m_previewActive ? palette.activeForeground
                                        : palette.inlineControl.inactiveForeground);
}

} // namespace mivo
