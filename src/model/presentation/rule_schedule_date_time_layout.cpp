#include "model/presentation/rule_schedule_date_time_layout.h"

#include "model/schema/value_formatting.h"
#include "shared/localization.h"

#include <QHash>
#include <QSet>

namespace mivo {

namespace {

using Fragment = RuleScheduleDateTimeLayout::Fragment;
using Part = RuleComponentDescriptionPart;

constexpr double kTimeFieldWidth = 58;
constexpr double kDateFieldWidth = 145;

} // namespace

QString Fragment::identity() const {
    if (const QString* words = asText()) {
        return QStringLiteral("text:") + *words;
    }
    const Parameter* field = asParameter();
    const QString width = field->width ? QString::number(*field->width, 'f', 1) : QStringLiteral("automatic");
    return QStringLiteral("parameter:") + field->id + u':' + width;
}

RuleScheduleDateTimeLayout RuleScheduleDateTimeLayout::forRepeat(const QString& repeat) {
    const auto text = [](const char* words) {
        return Fragment::text(QString::fromUtf8(words));
    };
    const auto field = [](const char* id, std::optional<double> width) {
        return Fragment::parameter(QString::fromUtf8(id), width);
    };
    if (repeat == u"daily") {
        return {repeat, {text("at"), field("dailyTime", kTimeFieldWidth)}};
    }
    if (repeat == u"weekly") {
        return {repeat,
                {text("on"), field("weeklyWeekdays", std::nullopt), text("at"),
                 field("weeklyTime", kTimeFieldWidth)}};
    }
    if (repeat == u"monthly") {
        return {repeat,
                {text("on days"), field("monthlyDays", std::nullopt), text("at"),
                 field("monthlyTime", kTimeFieldWidth)}};
    }
    if (repeat == u"yearly") {
        return {repeat,
                {text("on"), field("yearlyDates", std::nullopt), text("at"),
                 field("yearlyTime", kTimeFieldWidth)}};
    }
    return {QStringLiteral("once"), {text("at"), field("onceDate", kDateFieldWidth)}};
}

QString RuleScheduleDateTimeLayout::defaultTemplate(const QList<Fragment>& fragments) {
    QStringList pieces{u'{' + kFrequencyParameterID + u'}'};
    for (const Fragment& fragment : fragments) {
        if (const QString* words = fragment.asText()) {
            pieces.append(*words);
        } else {
            pieces.append(u'{' + fragment.asParameter()->id + u'}');
        }
    }
    return pieces.join(u' ');
}

std::optional<QList<Fragment>>
RuleScheduleDateTimeLayout::templateFragments(const QString& text, const QList<Fragment>& defaults) {
    QHash<QString, std::optional<double>> widths;
    for (const Fragment& fragment : defaults) {
        if (const Fragment::Parameter* field = fragment.asParameter()) {
            widths.insert(field->id, field->width);
        }
    }
    widths.insert(kFrequencyParameterID, kFrequencyFieldWidth);
    const QList<QString> names = widths.keys();
    const auto segments = RuleSentenceTemplateSegment::parse(text, QSet<QString>(names.begin(), names.end()));
    if (!segments) {
        return std::nullopt;
    }
    QList<Fragment> fragments;
    for (const RuleSentenceTemplateSegment& segment : *segments) {
        fragments.append(segment.kind == RuleSentenceTemplateSegment::Kind::text
                             ? Fragment::text(segment.value)
                             : Fragment::parameter(segment.value, widths.value(segment.value)));
    }
    return fragments;
}

QList<Fragment> RuleScheduleDateTimeLayout::localizedFragments(const QString& mode,
                                                               const QList<Fragment>& defaults) {
    const QString english = defaultTemplate(defaults);
    const QString localized = localizedAppString(QStringLiteral("component.trigger.schedule.date-time.") +
                                                     mode + QStringLiteral(".template"),
                                                 english);
    const QString chosen = placeholdersMatch(localized, english) ? localized : english;
    if (auto fragments = templateFragments(chosen, defaults)) {
        return *fragments;
    }
    if (auto fragments = templateFragments(english, defaults)) {
        return *fragments;
    }
    return defaults;
}

RuleRenderedParameter scheduleDateTimeDescription(const RuleParameterDefinition& parameter,
                                                  const RuleComponentValue& value,
                                                  const RuleComponentInstance& instance,
                                                  const QList<RuleParameterDefinition>& parameters,
                                                  const RuleParameterConfiguredCheck& hasConfiguredValue,
                                                  bool redactsText) {
    QString repeat = QStringLiteral("once");
    if (const QString* text = value.asString()) {
        repeat = *text;
    } else if (parameter.defaultValue && parameter.defaultValue->asString()) {
        repeat = *parameter.defaultValue->asString();
    }
    const RuleScheduleDateTimeLayout layout = RuleScheduleDateTimeLayout::forRepeat(repeat);
    QList<Part> parts;
    for (const Fragment& fragment :
         RuleScheduleDateTimeLayout::localizedFragments(layout.mode, layout.fragments)) {
        if (const QString* words = fragment.asText()) {
            for (const QString& word : sentenceWords(*words)) {
                parts.append(Part::text(word));
            }
            continue;
        }
        const QString& id = fragment.asParameter()->id;
        const auto field =
            std::find_if(parameters.begin(), parameters.end(),
                         [&](const RuleParameterDefinition& candidate) { return candidate.id == id; });
        if (field == parameters.end()) {
            continue;
        }
        const auto& values = instance.configuration.values;
        const auto stored = values.find(id);
        const RuleComponentValue fieldValue = stored != values.end() ? stored->second
                                              : field->defaultValue  ? *field->defaultValue
                                                                     : RuleComponentValue::null();
        const RulePreviewText shown =
            previewText(field->schema, fieldValue, localizedParameterTitle(*field),
                        hasConfiguredValue && hasConfiguredValue(*field), redactsText);
        parts.append(Part::tag(shown.text, shown.isConfigured));
    }
    return {parts, Part::plainText(parts)};
}

} // namespace mivo
