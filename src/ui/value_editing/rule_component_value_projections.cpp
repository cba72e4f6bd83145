#include "ui/value_editing/rule_component_value_projections.h"

#include "model/schema/schedule_value_texts.h"

namespace mivo {

ValueBinding<QString> stringValue(const RuleValueBinding& value) {
    return projected<QString>(
        value,
        [](const RuleComponentValue& stored) {
            const QString* text = stored.asString();
            return text ? *text : QString();
        },
        [](const RuleComponentValue&, const QString& text) { return RuleComponentValue::string(text); });
}

ValueBinding<bool> booleanValue(const RuleValueBinding& value) {
    return projected<bool>(
        value,
        [](const RuleComponentValue& stored) {
            const bool* flag = stored.asBoolean();
            return flag && *flag;
        },
        [](const RuleComponentValue&, const bool& flag) { return RuleComponentValue::boolean(flag); });
}

ValueBinding<QStringList> stringListValue(const RuleValueBinding& value) {
    return projected<QStringList>(
        value,
        [](const RuleComponentValue& stored) {
            const QStringList* list = stored.asStringList();
            return list ? *list : QStringList();
        },
        [](const RuleComponentValue&, const QStringList& list) {
            return RuleComponentValue::stringList(list);
        });
}

ValueBinding<RuleApplicationReference> applicationValue(const RuleValueBinding& value) {
    return projected<RuleApplicationReference>(
        value,
        [](const RuleComponentValue& stored) {
            const RuleApplicationReference* reference = stored.asApplication();
            return reference ? *reference : RuleApplicationReference{};
        },
        [](const RuleComponentValue&, const RuleApplicationReference& reference) {
            return RuleComponentValue::application(reference);
        });
}

ValueBinding<std::optional<RuleHotkey>> hotkeyValue(const RuleValueBinding& value) {
    return projected<std::optional<RuleHotkey>>(
        value,
        [](const RuleComponentValue& stored) -> std::optional<RuleHotkey> {
            const QString* text = stored.asString();
            return text ? RuleHotkey::fromText(*text, true) : std::nullopt;
        },
        [](const RuleComponentValue&, const std::optional<RuleHotkey>& hotkey) {
            return hotkey ? RuleComponentValue::string(hotkey->textValue()) : RuleComponentValue::null();
        });
}

RuleValueBinding fieldValue(const RuleValueBinding& value, const RuleValueField& field) {
    return projected<RuleComponentValue>(
        value,
        [field](const RuleComponentValue& stored) {
            if (const RuleComponentValue::Dictionary* entries = stored.asDictionary()) {
                if (auto entry = entries->find(field.id); entry != entries->end()) {
                    return entry->second;
                }
            }
            return field.defaultValue.value_or(RuleComponentValue::null());
        },
        [id = field.id](const RuleComponentValue& stored, const RuleComponentValue& next) {
            const RuleComponentValue::Dictionary* entries = stored.asDictionary();
            RuleComponentValue::Dictionary updated = entries ? *entries : RuleComponentValue::Dictionary{};
            updated[id] = next;
            return RuleComponentValue::dictionary(std::move(updated));
        });
}

QDateTime dateForDisplay(const QDateTime& date, RuleValueDisplay display) {
    const QDateTime local = date.toLocalTime();
    if (display == RuleValueDisplay::dateTimePicker) {
        return wholeSecondDate(local);
    }
    return local.date().startOfDay();
}

ValueBinding<QDateTime> dateValue(const RuleValueBinding& value, RuleValueDisplay display,
                                  RuleNowFunction now) {
    return projected<QDateTime>(
        value,
        [display, now](const RuleComponentValue& stored) {
            const QDateTime* date = stored.asDate();
            return dateForDisplay(date ? *date : now(), display);
        },
        [display](const RuleComponentValue&, const QDateTime& date) {
            return RuleComponentValue::date(dateForDisplay(date, display));
        });
}

} // namespace mivo
