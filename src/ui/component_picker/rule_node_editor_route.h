#pragma once

#include "model/document/rule_enumerations.h"

#include <QString>
#include <optional>
#include <variant>

namespace mivo {

/// What a picker fills: a new instance of a node kind (no index), or the instance at
/// `instanceIndex` (counted from 0) of the node, which the choice replaces.
struct RuleNodeBlockPickerTarget {
    RuleNodeKind nodeKind = RuleNodeKind::action;
    std::optional<int> instanceIndex;

    /// The picker header's title: "Add Trigger", "Select Variable", "Add Action" without an
    /// index; "Trigger #3" and the like with one (index plus one).
    QString nodeKindTitle() const;

    friend bool operator==(const RuleNodeBlockPickerTarget&, const RuleNodeBlockPickerTarget&) = default;
};

/// What the node editor drawer shows: its editor, or the picker for a target over it.
class RuleNodeEditorRoute final {
public:
    static RuleNodeEditorRoute editor() { return RuleNodeEditorRoute(); }
    static RuleNodeEditorRoute blockPicker(RuleNodeBlockPickerTarget target) {
        return RuleNodeEditorRoute(target);
    }

    bool isEditor() const { return !m_target; }
    /// The picker's target; none for the editor.
    const std::optional<RuleNodeBlockPickerTarget>& pickerTarget() const { return m_target; }

    friend bool operator==(const RuleNodeEditorRoute&, const RuleNodeEditorRoute&) = default;

private:
    RuleNodeEditorRoute() = default;
    explicit RuleNodeEditorRoute(RuleNodeBlockPickerTarget target)
        : m_target(target) {}

    std::optional<RuleNodeBlockPickerTarget> m_target;
};

/// "Trigger", "Condition" or "Action".
QString capitalizedNodeKindWord(RuleNodeKind kind);

} // namespace mivo
