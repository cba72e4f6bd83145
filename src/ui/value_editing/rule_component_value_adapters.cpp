#include "ui/value_editing/rule_component_value_adapters.h"

#include "model/schema/schedule_value_texts.h"
#include "model/schema/value_formatting.h"
#include "shared/localization.h"

#include <QTime>

namespace mivo {

ValueBinding<std::optional<RuleApplicationReference>> applicationSelection(const RuleValueBinding& value) {
    return projected<std::optional<RuleApplicationReference>>(
        value,
        [](const RuleComponentValue& stored) -> std::optional<RuleApplicationReference> {
            const RuleApplicationReference* reference = stored.asApplication();
            if (reference && reference->isSpecified()) {
                return *reference;
            }
            return std::nullopt;
        },
        [](const RuleComponentValue&, const std::optional<RuleApplicationReference>& selection) {
            return RuleComponentValue::application(selection.value_or(RuleApplicationReference{}));
        });
}

QString applicationSelectionTitle(const std::optional<RuleApplicationReference>& selection) {
    if (!selection) {
        return localizedAppString(QStringLiteral("value.application"), QStringLiteral("Application"));
    }
    return applicationDisplayName(*selection, QStringLiteral("Application"));
}

ValueBinding<QString> booleanMenuSelection(const RuleValueBinding& value) {
    return projected<QString>(
        booleanValue(value), [](bool flag) { return flag ? QStringLiteral("on") : QStringLiteral("off"); },
        [](bool, const QString& id) { return id == QLatin1String("on"); });
}

QList<RuleValueMenuOption> booleanMenuOptions() {
    return {{QStringLiteral("off"), QStringLiteral("Off")}, {QStringLiteral("on"), QStringLiteral("On")}};
}

QString booleanMenuTitle(const RuleValueBinding& value) {
    return booleanValue(value).get() ? localizedAppString(QStringLiteral("value.on"), QStringLiteral("on"))
                                     : localizedAppString(QStringLiteral("value.off"), QStringLiteral("off"));
}

std::optional<QString> optionSentenceTitle(const RuleValueSchema& schema, const QString& key) {
    for (const RuleValueOption& option : schema.options) {
        if (option.key == key) {
            return option.localizedSentenceTitle();
        }
    }
    return std::nullopt;
}

QList<RuleValueMenuOption> optionMenuOptions(const RuleValueSchema& schema) {
    QList<RuleValueMenuOption> options;
    for (const RuleValueOption& option : schema.options) {
        options.append(
            {option.key, localizedAppString(QStringLiteral("option.") + option.key + QStringLiteral(".title"),
                                            option.title)});
    }
    return options;
}

QString enumStringTitle(const RuleValueSchema& schema, const RuleValueBinding& value) {
    return optionSentenceTitle(schema, stringValue(value).get())
        .value_or(localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value")));
}

ValueBinding<QString> timeText(const RuleValueBinding& value, RuleNowFunction now) {
    return projected<QString>(
        value,
        [](const RuleComponentValue& stored) {
            const QDateTime* time = stored.asTime();
            if (!time) {
                return QString();
            }
            const QTime local = time->toLocalTime().time();
            return QString::asprintf("%02d:%02d:%02d", local.hour(), local.minute(), local.second());
        },
        [now](const RuleComponentValue& stored, const QString& text) {
            const RuleTimeOfDay parts = parseTimeOfDay(text, 23);
            const QDateTime* time = stored.asTime();
            const QDateTime base = (time ? *time : now()).toLocalTime();
            // A wall time the clock skips comes out moved forward by the gap; an invalid result
            // keeps the base instant.
            QDateTime chosen(base.date(), QTime(parts.hour, parts.minute, parts.second), Qt::LocalTime);
            if (!chosen.isValid()) {
                chosen = base;
            }
            return RuleComponentValue::time(wholeSecondDate(chosen));
        });
}

QString structuredValueText() {
    return localizedAppString(QStringLiteral("value.structured"), QStringLiteral("Structured value"));
}

QString fieldLabel(const RuleValueField& field) {
    return localizedAppString(QStringLiteral("field.") + field.id + QStringLiteral(".title"), field.title);
}

} // namespace mivo
