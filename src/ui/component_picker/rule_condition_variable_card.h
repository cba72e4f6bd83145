#pragma once

#include "model/presentation/rule_available_variable.h"
#include "ui/component_views/rule_node_editor_card_shell.h"
#include "ui/component_views/rule_system_permission_requirement_view.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mivo {

class RuleMetadataTag;

/// One variable of the condition variable picker: its title with the kind of value it holds,
/// its description and the permissions it still needs, on a card that runs `action` when
/// clicked anywhere. Keeps no state of its own.
class RuleConditionVariableCard final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        RuleAvailableVariable variable;
        bool isSelected = false;
        std::function<void()> action;
        /// What the permission notes report a use of their button against.
        std::optional<QString> analyticsTargetKey;
        std::optional<QString> analyticsTargetTitle;
    };

    RuleConditionVariableCard(Configuration configuration, RuleSystemPermissionServices permissions,
                              QWidget* parent = nullptr);

    /// The card shell's colours from the palette's `variableCard` roles.
    static RuleNodeEditorCardShellStyle cardStyle(const AppPalette& palette, bool isSelected);
    /// The type tag: the localised title of the schema's editor kind ("Text", "Enum String").
    static QString typeTagTitle(const RuleValueSchema& schema);
    /// The height at a width without building the card (permission notes not counted).
    static int measuredHeight(const RuleAvailableVariable& variable, bool isSelected, int width);

    const Configuration& configuration() const { return m_configuration; }
    RuleNodeEditorCardShell* shell() const { return m_shell; }
    RuleMetadataTag* typeTag() const { return m_tag; }
    RuleSystemPermissionRequirementView* permissionNotes() const { return m_notes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyEnvironment();

    Configuration m_configuration;
    RuleNodeEditorCardShell* m_shell;
    QLabel* m_title;
    RuleMetadataTag* m_tag;
    QLabel* m_description;
    RuleSystemPermissionRequirementView* m_notes = nullptr;
};

} // namespace mivo
