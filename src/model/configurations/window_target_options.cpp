#include "model/configurations/window_target_options.h"

namespace mivo {

namespace {

RuleValueOption optionWith(QString key, const char* title, const char* sentenceTitle) {
    return {std::move(key), QString::fromLatin1(title), std::nullopt, QString::fromLatin1(sentenceTitle)};
}

} // namespace

RuleValueOption option(RuleWindowTargetScope scope) {
    switch (scope) {
    case RuleWindowTargetScope::lastUsed:
        return optionWith(rawValue(scope), "Last Used Window", "last used window");
    case RuleWindowTargetScope::all:
        return optionWith(rawValue(scope), "All Windows", "all windows");
    }
    Q_UNREACHABLE();
}

QList<RuleValueOption> ruleWindowTargetScopeOptions() {
    QList<RuleValueOption> options;
    for (RuleWindowTargetScope scope : allCases<RuleWindowTargetScope>()) {
        options.append(option(scope));
    }
    return options;
}

RuleValueOption option(RuleWindowPositionPreset preset) {
    switch (preset) {
    case RuleWindowPositionPreset::leftHalf:
        return optionWith(rawValue(preset), "Left Half", "left half");
    case RuleWindowPositionPreset::rightHalf:
        return optionWith(rawValue(preset), "Right Half", "right half");
    case RuleWindowPositionPreset::topHalf:
        return optionWith(rawValue(preset), "Top Half", "top half");
    case RuleWindowPositionPreset::bottomHalf:
        return optionWith(rawValue(preset), "Bottom Half", "bottom half");
    }
    Q_UNREACHABLE();
}

QList<RuleValueOption> ruleWindowPositionPresetOptions() {
    QList<RuleValueOption> options;
    for (RuleWindowPositionPreset preset : allCases<RuleWindowPositionPreset>()) {
        options.append(option(preset));
    }
    return options;
}

std::optional<RuleWindowPositionPreset>
ruleWindowPositionPresetFromComponentValue(const RuleComponentValue::Dictionary& entries) {
    const auto preset = entries.find(QStringLiteral("preset"));
    if (preset == entries.end() || !preset->second.asString()) {
        return std::nullopt;
    }
    return fromRawValue<RuleWindowPositionPreset>(*preset->second.asString());
}

} // namespace mivo
