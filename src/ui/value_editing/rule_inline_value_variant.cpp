#include "ui/value_editing/rule_inline_value_variant.h"

namespace mivo {

RuleInlineVariantItemModel::RuleInlineVariantItemModel(QList<RuleInlineValueVariant> variants,
                                                       ValueBinding<QString> selection)
    : m_variants(std::move(variants))
    , m_selection(std::move(selection))
    , m_lastSelection(m_selection.get()) {}

const RuleInlineValueVariant* RuleInlineVariantItemModel::variant(const QString& id) const {
    for (const RuleInlineValueVariant& candidate : m_variants) {
        if (candidate.id == id) {
            return &candidate;
        }
    }
    return nullptr;
}

const RuleInlineValueVariant* RuleInlineVariantItemModel::selectedVariant() const {
    if (const RuleInlineValueVariant* selected = variant(m_selection.get())) {
        return selected;
    }
    return m_variants.isEmpty() ? nullptr : &m_variants.front();
}

bool RuleInlineVariantItemModel::isControlActive() const {
    if (isTextFocused || isKeystrokeRecording || isFileSystemFocused) {
        return true;
    }
    const RuleInlineValueVariant* selected = selectedVariant();
    const auto* application =
        selected ? std::get_if<RuleInlineValueVariant::ApplicationEditor>(&selected->editor) : nullptr;
    return application && application->pickerParameterID.get() == application->pickerID;
}

bool RuleInlineVariantItemModel::isChecked(const RuleInlineValueVariant& candidate) const {
    if (candidate.id != m_selection.get()) {
        return false;
    }
    return std::visit(
        [](const auto& editor) {
            using Editor = std::decay_t<decltype(editor)>;
            if constexpr (std::is_same_v<Editor, RuleInlineValueVariant::ApplicationEditor>) {
                return editor.selection.get().has_value();
            } else if constexpr (std::is_same_v<Editor, RuleInlineValueVariant::KeystrokeEditor>) {
                return editor.keystroke.get().has_value();
            } else if constexpr (std::is_same_v<Editor, RuleInlineValueVariant::VariableEditor>) {
                return editor.selection.get().has_value();
            } else {
                return true;
            }
        },
        candidate.editor);
}

void RuleInlineVariantItemModel::dismissApplicationPicker() {
    const RuleInlineValueVariant* selected = selectedVariant();
    const auto* application =
        selected ? std::get_if<RuleInlineValueVariant::ApplicationEditor>(&selected->editor) : nullptr;
    if (application && application->pickerParameterID.get() == application->pickerID) {
        application->pickerParameterID.set(std::nullopt);
    }
}

void RuleInlineVariantItemModel::writeSelection(const QString& id) {
    m_selection.set(id);
    update(m_variants, m_selection);
}

void RuleInlineVariantItemModel::selectVariant(const RuleInlineValueVariant& chosen) {
    // Copied: writing the selection may rebuild the caller's variants.
    const RuleInlineValueVariant target = chosen;
    dismissApplicationPicker();
    isTextFocused = false;
    isFileSystemFocused = false;
    writeSelection(target.id);
    if (std::holds_alternative<RuleInlineValueVariant::KeystrokeEditor>(target.editor)) {
        isKeystrokeRecording = true;
    }
}

void RuleInlineVariantItemModel::chooseVariant(const QString& id) {
    const RuleInlineValueVariant* chosen = variant(id);
    if (!chosen || std::holds_alternative<RuleInlineValueVariant::VariableEditor>(chosen->editor)) {
        return;
    }
    const RuleInlineValueVariant target = *chosen;
    selectVariant(target);
    if (const auto* application = std::get_if<RuleInlineValueVariant::ApplicationEditor>(&target.editor)) {
        application->pickerParameterID.set(application->pickerID);
    }
}

ValueBinding<std::optional<RuleVariableReference>>
RuleInlineVariantItemModel::variableMenuSelection(const QString& id) {
    return {[this, id]() -> std::optional<RuleVariableReference> {
                const RuleInlineValueVariant* selected = selectedVariant();
                if (!selected || selected->id != id) {
                    return std::nullopt;
                }
                const auto* editor = std::get_if<RuleInlineValueVariant::VariableEditor>(&selected->editor);
                return editor ? editor->selection.get() : std::nullopt;
            },
            [this, id](const std::optional<RuleVariableReference>& reference) {
                const RuleInlineValueVariant* target = variant(id);
                const auto* editor =
                    target ? std::get_if<RuleInlineValueVariant::VariableEditor>(&target->editor) : nullptr;
                if (!editor) {
                    return;
                }
                const auto selection = editor->selection;
                dismissApplicationPicker();
                writeSelection(id);
                selection.set(reference);
            }};
}

void RuleInlineVariantItemModel::chooseReplacementPath(const QString& variableID,
                                                       const std::optional<QString>& path) {
    const RuleInlineValueVariant* target = variant(variableID);
    const auto* editor =
        target ? std::get_if<RuleInlineValueVariant::VariableEditor>(&target->editor) : nullptr;
    if (!editor || !editor->fileSystemReplacement || !path) {
        return;
    }
    const auto replacement = editor->fileSystemReplacement;
    replacement->editor.path.set(*path);
    writeSelection(replacement->variantID);
}

void RuleInlineVariantItemModel::update(QList<RuleInlineValueVariant> variants,
                                        ValueBinding<QString> selection) {
    m_variants = std::move(variants);
    m_selection = std::move(selection);
    const QString current = m_selection.get();
    if (current == m_lastSelection) {
        return;
    }
    m_lastSelection = current;
    isTextFocused = false;
    isFileSystemFocused = false;
    const RuleInlineValueVariant* now = variant(current);
    if (!now || !std::holds_alternative<RuleInlineValueVariant::KeystrokeEditor>(now->editor)) {
        isKeystrokeRecording = false;
    }
}

} // namespace mivo
