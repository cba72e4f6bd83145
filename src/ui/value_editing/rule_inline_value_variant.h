#pragma once

#include "model/configurations/rule_hotkey.h"
#include "model/document/rule_application_reference.h"
#include "model/presentation/rule_available_variable.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/variables/rule_variable_reference.h"
// The picker header uses the popover type in inline code.
#include "ui/application_picker/rule_inline_application_picker.h"
#include "ui/controls/rule_inline_file_picker_model.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/value_editing/value_binding_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace mivo {

/// One form that an item value can take (a typed path or a variable; a chosen application or
/// the default one), with the inline editor of that form. Rebuilt by the caller on every
/// update; holds bindings only.
struct RuleInlineValueVariant {
    /// A fixed title; nothing to edit.
    struct LabelEditor {
        QString title;
    };
    struct FileSystemEditor {
        QString placeholder;
        ValueBinding<QString> path;
        RuleInlineFileSelectionMode selectionMode = RuleInlineFileSelectionMode::file;
        /// MIME types the open panel accepts; empty: any.
        QStringList allowedContentTypes;
        /// The open panel's message.
        QString message;
    };
    struct ApplicationEditor {
        /// This picker's identity among the pickers of one component editor.
        QString pickerID;
        QString selectionTitle;
        /// The picker whose popover is open; shared by the component editor's pickers.
        ValueBinding<std::optional<QString>> pickerParameterID;
        ValueBinding<std::optional<RuleApplicationReference>> selection;
        /// Whether the picker offers the recent applications.
        bool showsRecents = true;
        RuleApplicationPickerMode mode = RuleApplicationPickerMode::application;
    };
    struct KeystrokeEditor {
        ValueBinding<std::optional<RuleKeystroke>> keystroke;
    };
    struct TextEditor {
        QString placeholder;
        ValueBinding<QString> text;
        double minimumWidth = 58;
        std::optional<double> maximumWidth;
        Qt::Alignment textAlignment = Qt::AlignLeft;
        std::function<void()> onSubmit;
        bool preservesWhitespace = false;
        /// What the field says about the text shown while it cannot take it (drawn in the
        /// danger colour, said as its tooltip); none while it takes it. Unset: every text.
        std::function<std::optional<QString>(const QString&)> refusal = {};
    };
    struct FileSystemReplacement;
    struct VariableEditor {
        QString placeholder;
        RuleVariableScope scope;
        ValueBinding<std::optional<RuleVariableReference>> selection;
        std::function<bool(const RuleAvailableVariable&)> supportsVariable;
        std::function<std::optional<QString>(const RuleAvailableVariable&)> selectionInfo;
        /// Lets the user pick a file or folder directly and so leave the variable form.
        std::shared_ptr<const FileSystemReplacement> fileSystemReplacement;
    };
    struct FileSystemReplacement {
        /// The id of the item's file-system variant.
        QString variantID;
        FileSystemEditor editor;
    };
    using Editor = std::variant<LabelEditor, FileSystemEditor, ApplicationEditor, KeystrokeEditor, TextEditor,
                                VariableEditor>;

    QString id;
    /// Shown as it stands in the item's variants menu.
    QString title;
    Editor editor;
};

/// What a caller supplies for one item: its forms and the binding of the shown form's id.
struct RuleInlineVariantValueConfiguration {
    QList<RuleInlineValueVariant> variants;
    ValueBinding<QString> selection;
};

/// The state and rules of one variant item editor, apart from its widget: which form shows, the
/// check marks and actions of the variants menu, and the transient focus and recording flags.
class RuleInlineVariantItemModel final {
public:
    RuleInlineVariantItemModel(QList<RuleInlineValueVariant> variants, ValueBinding<QString> selection);

    /// The first variant whose id is the selection, else the first; none for no variants. A
    /// selection that names no variant is not rewritten.
    const RuleInlineValueVariant* selectedVariant() const;
    /// While text or a file field has focus, a keystroke records or the selected application
    /// form's popover is open.
    bool isControlActive() const;
    /// Whether the variant's menu entry carries the check mark: it is the selection and, for the
    /// application, keystroke and variable forms, holds a value.
    bool isChecked(const RuleInlineValueVariant& variant) const;

    /// Choosing a variant from the menu: closes an open application popover, ends text and file
    /// focus, writes the id, starts recording for a keystroke form and opens the picker of an
    /// application form.
    void chooseVariant(const QString& id);
    /// The selection binding of a variable form's submenu: its reference while it is the
    /// selected form, else none; writing selects the form and stores the reference.
    ValueBinding<std::optional<RuleVariableReference>> variableMenuSelection(const QString& id);
    /// The folder button of a variable form: stores a chosen path in the file-system form and
    /// selects it. A cancelled panel (no path) changes nothing.
    void chooseReplacementPath(const QString& variableID, const std::optional<QString>& path);

    bool isTextFocused = false;
    bool isKeystrokeRecording = false;
    bool isFileSystemFocused = false;

    /// Gives the model fresh variants and selection (the sentence was rebuilt); a changed
    /// selection ends text and file focus, and recording unless a keystroke form is chosen.
    void update(QList<RuleInlineValueVariant> variants, ValueBinding<QString> selection);
    const QList<RuleInlineValueVariant>& variants() const { return m_variants; }

private:
    const RuleInlineValueVariant* variant(const QString& id) const;
    void selectVariant(const RuleInlineValueVariant& variant);
    void dismissApplicationPicker();
    void writeSelection(const QString& id);

    QList<RuleInlineValueVariant> m_variants;
    ValueBinding<QString> m_selection;
    QString m_lastSelection;
};

} // namespace mivo
