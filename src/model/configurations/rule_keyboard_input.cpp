#include "model/configurations/rule_keyboard_input.h"

#include "model/configurations/configuration_fields.h"
#include "platform/input_sources.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kText = QStringLiteral("text");
const QString kKeystroke = QStringLiteral("keystroke");

} // namespace

RuleKeyboardInputItem RuleKeyboardInputItem::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleKeyboardInputItem item;
    const std::optional<QString> source = detail::rawText(*dictionary, kSource);
    item.source = source && *source == rawValue(RuleKeyboardInputSource::key) ? RuleKeyboardInputSource::key
                                                                              : RuleKeyboardInputSource::text;
    item.text = detail::rawText(*dictionary, kText).value_or(QString());
    if (const std::optional<QString> keystroke = detail::rawText(*dictionary, kKeystroke)) {
        // The reader refuses codes beyond 16 bits, so the narrowing below keeps the code.
        if (const std::optional<RuleHotkey> hotkey = RuleHotkey::fromText(*keystroke, false)) {
            item.keystroke.emplace(static_cast<quint16>(hotkey->keyCode), hotkey->modifiers,
                                   hotkey->keyDisplay);
        }
    }
    return item;
}

RuleComponentValue RuleKeyboardInputItem::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    switch (source) {
    case RuleKeyboardInputSource::text:
        entries.emplace(kText, RuleComponentValue::string(text));
        break;
    case RuleKeyboardInputSource::key:
        if (keystroke) {
            entries.emplace(kKeystroke, RuleComponentValue::string(keystroke->combination().textValue()));
        }
        break;
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

const RuleComponentValue& RuleKeyboardInputItem::defaultComponentValue() {
    static const RuleComponentValue value = RuleKeyboardInputItem{}.componentValue();
    return value;
}

QList<RuleKeyboardInputItem> RuleKeyboardInputSequence::fromComponentValue(const RuleComponentValue& value) {
    QList<RuleKeyboardInputItem> items;
    if (const RuleComponentValue::Array* elements = value.asArray()) {
        items.reserve(static_cast<qsizetype>(elements->size()));
        for (const RuleComponentValue& element : *elements) {
            items.append(RuleKeyboardInputItem::fromComponentValue(element));
        }
    }
    return items;
}

RuleComponentValue RuleKeyboardInputSequence::componentValue(const QList<RuleKeyboardInputItem>& items) {
    RuleComponentValue::Array elements;
    elements.reserve(static_cast<size_t>(items.size()));
    for (const RuleKeyboardInputItem& item : items) {
        elements.push_back(item.componentValue());
    }
    return RuleComponentValue::array(std::move(elements));
}

bool RuleKeyboardInputSequence::isWithinLimits(const QList<RuleKeyboardInputItem>& items) {
    if (items.isEmpty() || items.size() > maximumItemCount) {
        return false;
    }
    qsizetype total = 0;
    for (const RuleKeyboardInputItem& item : items) {
        switch (item.source) {
        case RuleKeyboardInputSource::text:
            if (item.text.isEmpty()) {
                return false;
            }
            // QString counts UTF-16 code units: a character outside the BMP counts 2.
            total += item.text.size();
            break;
        case RuleKeyboardInputSource::key:
            if (!item.keystroke) {
                return false;
            }
            break;
        }
    }
    return total <= maximumTextLength;
}

const RuleComponentValue& RuleKeyboardInputSequence::defaultComponentValue() {
    static const RuleComponentValue value = componentValue({RuleKeyboardInputItem{}});
    return value;
}

QCoro::Task<qint32> selectRuleInputSource(InputSources* sources, QString id) {
    if (!sources || id.isEmpty()) {
        co_return InputSources::sourceNotFound;
    }
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<InputSourceSelection> selection = sources->selectInputSource(std::move(id));
    const InputSourceSelection selected = co_await selection;
    co_return selected.status;
}

} // namespace mivo
