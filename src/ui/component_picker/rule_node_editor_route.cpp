#include "ui/component_picker/rule_node_editor_route.h"

namespace mivo {

QString capitalizedNodeKindWord(RuleNodeKind kind) {
    QString word = storedString(kind);
    if (!word.isEmpty()) {
        word[0] = word[0].toUpper();
    }
    return word;
}

QString RuleNodeBlockPickerTarget::nodeKindTitle() const {
    if (instanceIndex) {
        return QStringLiteral("%1 #%2").arg(capitalizedNodeKindWord(nodeKind)).arg(*instanceIndex + 1);
    }
    switch (nodeKind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("Add Trigger");
    case RuleNodeKind::condition:
        return QStringLiteral("Select Variable");
    case RuleNodeKind::action:
        break;
    }
    return QStringLiteral("Add Action");
}

} // namespace mivo
