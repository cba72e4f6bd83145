#include "model/validation/rule_self_triggering.h"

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
    if (instance.key.rawValue() != QLatin1String("trigger.input.text-typed")) {
        return std::nullopt;
    }
    const auto& values = instance.configuration.values;
    const auto strings = values.find(QStringLiteral("strings"));
    if (strings == values.end() || strings->second.asString() == nullptr) {
        return std::nullopt;
    }
    const QString text = strings->second.asString()->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const auto matchCase = values.find(QStringLiteral("matchCase"));
    const bool ignoresCase = matchCase != values.end() && matchCase->second.asString() != nullptr &&
                             *matchCase->second.asString() == QLatin1String("ignore");
    return RuleTypedTextTarget{text, ignoresCase};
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
