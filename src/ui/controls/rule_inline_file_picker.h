#pragma once

#include "ui/controls/rule_inline_file_picker_model.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;
class FocusDismissMonitor;
class RuleInlineAccessoryButton;
class RuleInlineControlShell;
class RuleInlineLineField;
class RuleVariableHint;

/// A stored file or folder path as an inline text field and a folder button that opens a file
/// dialog. The path is stored exactly as typed or chosen (a trailing space stays until Return);
/// checks and the dialog read it trimmed with "~" expanded. A script-file picker marks a missing,
/// unreadable or misnamed file with a warning, dimmed text and the problem in its tooltip; it
/// never refuses a path. The folder picker is this control with `RuleInlineFilePickerOptions::folder`.
class RuleInlineFilePicker final : public QWidget {
    Q_OBJECT
public:
    /// `embedsInParentControl`: an enclosing control draws the capsule.
    RuleInlineFilePicker(Clock& clock, RuleInlineFilePickerOptions options,
                         bool embedsInParentControl = false, QWidget* parent = nullptr);
    ~RuleInlineFilePicker() override;

    const QString& path() const { return m_path; }
    /// The stored path changed (also from elsewhere).
    void setPath(const QString& path);
    bool isFocused() const { return m_focused; }
    const RuleInlineFilePickerOptions& options() const { return m_options; }
    RuleInlineLineField& field() const { return *m_field; }
    RuleInlineAccessoryButton& folderButton() const { return *m_button; }
    /// The warning mark; hidden while there is nothing to warn about.
    RuleVariableHint& warningHint() const { return *m_warning; }

    /// Runs a window-modal file dialog over `parent` and gives the chosen path, or none when
    /// the user cancelled. It opens where the stored `path` points (see
    /// `RuleInlineFilePickerPresentation::startingFolder`).
    static QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString path, QString panelMessage,
                                                      RuleInlineFileSelectionMode mode,
                                                      QStringList nameFilters);

    /// The folder button's action: the dialog, then the chosen path stored and reported.
    QCoro::Task<void> pickWithPanel();

signals:
    /// The user typed or chose a path. Typed paths arrive inside the environment's undo grouping
    /// (`RuleTextUndoGroupingKey`) under a key of this picker's own; a path chosen in the dialog
    /// is a step of its own.
    void pathEdited(const QString& path);
    void focusChanged(bool focused);

private:
    void setFocused(bool focused);
    void refresh();
    void reportTypedPath();

    Clock& m_clock;
    RuleInlineFilePickerOptions m_options;
    QString m_path;
    QUuid m_undoGroupingID = QUuid::createUuid();
    bool m_focused = false;
    RuleInlineControlShell* m_shell = nullptr;
    RuleVariableHint* m_warning;
    RuleInlineLineField* m_field;
    RuleInlineAccessoryButton* m_button;
    FocusDismissMonitor* m_dismissMonitor;
};

} // namespace mivo
