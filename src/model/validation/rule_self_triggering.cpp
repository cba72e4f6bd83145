#include "model/validation/rule_self_triggering.h"

#include "model/catalog/trigger_keys.h"
#include "model/configurations/typed_string_configuration.h"
#include "model/document/rule_component_instance.h"

#include <QTextBoundaryFinder>

namespace mivo {

namespace {

/// One step of typing: a text, or a start over (`text` empty and `resets`).
struct TypingStep {
    QString text;
    bool resets = false;
};

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

/// The position after the first `count` user-perceived characters.
qsizetype graphemeOffset(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (qsizetype index = 0; index < count; ++index) {
        position = finder.toNextBoundary();
        if (position == -1) {
            return text.size();
        }
    }
    return position;
}

bool isProducedBy(const RuleTypedTextTarget& target, const std::vector<TypingStep>& steps) {
    const QString pattern = target.ignoresCase ? target.text.toLower() : target.text;
    const qsizetype targetLength = graphemeCount(target.text);
    // Only the last characters matter; the buffer keeps as many as the target has so long
    // inputs stay cheap.
    QString buffer;
    for (const TypingStep& step : steps) {
        if (step.resets) {
            buffer.clear();
            continue;
        }
        buffer += step.text;
        if ((target.ignoresCase ? buffer.toLower() : buffer).endsWith(pattern)) {
            return true;
        }
        const qsizetype length = graphemeCount(buffer);
        if (length > targetLength) {
            buffer.remove(0, graphemeOffset(buffer, length - targetLength));
        }
    }
    return false;
}

} // namespace

const RuleKeyboardShortcutSignature& RuleKeyboardShortcutSignature::paste() {
    static const RuleKeyboardShortcutSignature signature{RuleKeystroke::paste().keyCode(),
                                                         RuleKeystroke::paste().modifiers()};
    return signature;
}

std::optional<RuleTypedTextTarget>
RuleTypedTextTarget::fromTriggerInstance(const RuleComponentInstance& instance) {
    if (instance.key.rawValue() != TriggerKeys::inputTextTyped) {
        return std::nullopt;
    }
    const auto& values = instance.configuration.values;
    const auto target = typedStringTarget(values);
    const QString* text = std::get_if<QString>(&target);
    if (!text) {
        return std::nullopt;
    }
    const bool ignoresCase = typedStringMatchCase(values) == TypedStringMatchCase::ignore;
    return RuleTypedTextTarget{*text, ignoresCase};
}

bool RuleTypedTextTarget::isProducedByKeyboardInput(const QList<RuleKeyboardInputItem>& items) const {
    std::vector<TypingStep> steps;
    for (const RuleKeyboardInputItem& item : items) {
        if (item.source == RuleKeyboardInputSource::text) {
            steps.push_back({item.text, false});
        } else if (item.keystroke && !item.keystroke->modifiers().isDisjoint(
                                         {RuleHotkey::Modifiers::command, RuleHotkey::Modifiers::control})) {
            steps.push_back({QString(), true});
        }
    }
    return isProducedBy(*this, steps);
}

bool RuleTypedTextTarget::isProducedByComposition(const std::vector<RuleTextFragment>& fragments) const {
    std::vector<TypingStep> steps;
    for (const RuleTextFragment& fragment : fragments) {
        if (fragment.source == RuleTextFragmentSource::customText) {
            steps.push_back({fragment.customText, false});
        } else {
            steps.push_back({QString(), true});
        }
    }
    return isProducedBy(*this, steps);
}

} // namespace mivo
