#include "ui/controls/rule_inline_file_picker.h"

#include "model/json/json_coding.h"
#include "shared/analytics_event.h"
#include "shared/user_path.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_line_field.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace mivo {

namespace {

using namespace RuleInlineFilePickerPresentation;

/// Files and folders alike: Qt's dialog accepts either only in its own (non-native) form, and
/// only when told to take an existing item as it stands.
class FileOrFolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::optional<QString> chosen;

    void accept() override {
        const QStringList selected = selectedFiles();
        if (!selected.isEmpty() && QFileInfo::exists(selected.first())) {
            chosen = selected.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

RuleInlineFilePicker::RuleInlineFilePicker(Clock& clock, RuleInlineFilePickerOptions options,
                                           bool embedsInParentControl, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_options(std::move(options)) {
    QWidget* frame = this;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout* row = outer;
    if (!embedsInParentControl) {
        m_shell = new RuleInlineControlShell(true, RuleInlineControlMetrics::height, this);
        outer->addWidget(m_shell);
        frame = m_shell;
        row = m_shell->contentLayout();
        row->setSpacing(0);
    }
    m_warning = new RuleVariableHint(clock, RuleVariableHintKind::unavailable, QString(), 11, frame);
    m_field = new RuleInlineLineField(74, 180, Qt::AlignLeft, frame);
    m_field->setPlaceholderText(m_options.placeholder);
    m_button = new RuleInlineAccessoryButton(
        QStringLiteral("folder"), buttonTitle(m_options),
        [this] { [[maybe_unused]] auto picking = pickWithPanel(); }, frame);
    m_button->setAccessibleName(buttonTitle(m_options));
    auto* inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, RuleInlineControlMetrics::trailingPadding, 0);
    inner->setSpacing(RuleInlineControlMetrics::contentSpacing);
    inner->addWidget(m_warning);
    inner->addWidget(m_field);
    row->addLayout(inner);
    row->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_dismissMonitor = new FocusDismissMonitor(*m_field, [this] { m_field->clearFocus(); });
    connect(m_field, &RuleInlineLineField::focusChanged, this, [this](bool focused) { setFocused(focused); });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_path = text;
        refresh();
        reportTypedPath();
    });
    // Return stores the path without the white space around it.
    m_field->setSubmit([this] {
        const QString trimmed = m_path.trimmed();
        if (trimmed != m_path) {
            m_path = trimmed;
            reportTypedPath();
        }
    });
    refresh();
}

RuleInlineFilePicker::~RuleInlineFilePicker() { delete m_dismissMonitor; }

void RuleInlineFilePicker::setPath(const QString& path) {
    if (path != m_path) {
        m_path = path;
        refresh();
    }
}

void RuleInlineFilePicker::reportTypedPath() {
    // Typing goes through the environment's undo grouping under this field's own key, so that
    // a run of typing is one undo step. The receiver may rebuild the editor and this picker
    // with it: nothing here is touched after the report.
    const QString path = m_path;
    UiEnvironment::of(this).value<RuleTextUndoGroupingKey>().run(uuidText(m_undoGroupingID),
                                                                 [this, path] { emit pathEdited(path); });
}

void RuleInlineFilePicker::setFocused(bool focused) {
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    m_dismissMonitor->setActive(focused);
    if (m_shell) {
        m_shell->setActive(focused);
    }
    refresh();
    emit focusChanged(focused);
}

void RuleInlineFilePicker::refresh() {
    const AppPalette palette = appPaletteOf(this);
    m_field->showText(fieldText(m_options, m_path, m_focused));
    switch (fieldTextColor(m_options, m_path, m_focused)) {
    case TextColor::active:
        m_field->setTextColor(palette.activeForeground);
        break;
    case TextColor::inactive:
        m_field->setTextColor(palette.inlineControl.inactiveForeground);
        break;
    case TextColor::unresolved:
        m_field->setTextColor(withOpacity(palette.secondaryText, 0.7));
        break;
    }
    const std::optional<QString> problem = warning(m_options, m_path);
    m_warning->setHint(RuleVariableHintKind::unavailable, problem.value_or(QString()));
    m_warning->setVisible(problem.has_value());
    setToolTip(helpText(m_options, m_path));
}

QCoro::Task<std::optional<QString>> RuleInlineFilePicker::choose(QWidget* parent, QString path,
                                                                 QString panelMessage,
                                                                 RuleInlineFileSelectionMode mode,
                                                                 QStringList nameFilters) {
    QPointer<FileOrFolderDialog> dialog = new FileOrFolderDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(panelMessage);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    switch (mode) {
    case RuleInlineFileSelectionMode::file:
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!nameFilters.isEmpty()) {
            dialog->setNameFilter(nameFilters.join(u' '));
        }
        break;
    case RuleInlineFileSelectionMode::folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case RuleInlineFileSelectionMode::fileOrFolder:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        break;
    }
    // Without a path the dialog would open in the process's working directory.
    dialog->setDirectory(startingFolder(mode, path).value_or(QDir::homePath()));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) {
        co_return std::nullopt;
    }
    std::optional<QString> chosen;
    if (result == QDialog::Accepted) {
        chosen = dialog->chosen;
        if (!chosen && !dialog->selectedFiles().isEmpty()) {
            chosen = dialog->selectedFiles().first();
        }
    }
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<void> RuleInlineFilePicker::pickWithPanel() {
    QPointer<RuleInlineFilePicker> self = this;
    const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>();
    if (context) {
        context->track(AnalyticsEvent::componentEditorOpenParameterControl);
    }
    const QString type =
        context ? context->controlType.value_or(controlType(m_options.selectionMode)) : QString();
    // Plain locals as arguments: GCC 12 mishandles temporaries inside a co_await expression.
    const QStringList filters =
        m_options.selectionMode == RuleInlineFileSelectionMode::file ? m_options.nameFilters : QStringList();
    QCoro::Task<std::optional<QString>> choosing =
        choose(this, m_path, m_options.panelMessage, m_options.selectionMode, filters);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen) {
        if (context) {
            context->track(AnalyticsEvent::componentEditorCloseParameterControl,
                           {{QStringLiteral("close_reason"), QStringLiteral("cancel")}});
        }
        co_return;
    }
    if (self) {
        // Choosing the stored path again counts as a change too.
        m_path = *chosen;
        refresh();
        emit pathEdited(m_path);
    }
    if (context) {
        context->trackParameterChange(type, QStringLiteral("pick"));
        context->track(AnalyticsEvent::componentEditorCloseParameterControl,
                       {{QStringLiteral("close_reason"), QStringLiteral("selection")}});
    }
}

} // namespace mivo
