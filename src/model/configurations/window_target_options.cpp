#include "model/configurations/window_target_options.h"

namespace mivo {

namespace {

struct ScopeEntry {
    RuleWindowTargetScope scope;
    const char* key;
    const char* title;
    const char* sentenceTitle;
};

constexpr ScopeEntry kScopes[] = {
    {RuleWindowTargetScope::lastUsed, "last-used", "Last Used Window", "last used window"},
    {RuleWindowTargetScope::all, "all-windows", "All Windows", "all windows"},
};

struct PresetEntry {
    RuleWindowPositionPreset preset;
    const char* key;
    const char* title;
    const char* sentenceTitle;
};

constexpr PresetEntry kPresets[] = {
    {RuleWindowPositionPreset::leftHalf, "left-half", "Left Half", "left half"},
    {RuleWindowPositionPreset::rightHalf, "right-half", "Right Half", "right half"},
    {RuleWindowPositionPreset::topHalf, "top-half", "Top Half", "top half"},
    {RuleWindowPositionPreset::bottomHalf, "bottom-half", "Bottom Half", "bottom half"},
};

template <typename Entry> RuleValueOption optionOf(const Entry& entry) {
    return {QString::fromLatin1(entry.key), QString::fromLatin1(entry.title), std::nullopt,
            QString::fromLatin1(entry.sentenceTitle)};
}

const ScopeEntry& entryOf(RuleWindowTargetScope scope) { return kScopes[static_cast<int>(scope)]; }

const PresetEntry& entryOf(RuleWindowPositionPreset preset) { return kPresets[static_cast<int>(preset)]; }

} // namespace

QString rawValue(RuleWindowTargetScope scope) { return QString::fromLatin1(entryOf(scope).key); }

std::optional<RuleWindowTargetScope> ruleWindowTargetScopeFromRawValue(const QString& text) {
    for (const auto& entry : kScopes) {
        if (text == QLatin1String(entry.key)) {
            return entry.scope;
        }
    }
    return std::nullopt;
}

RuleValueOption option(RuleWindowTargetScope scope) { return optionOf(entryOf(scope)); }

QList<RuleValueOption> ruleWindowTargetScopeOptions() {
    return {option(RuleWindowTargetScope::lastUsed), option(RuleWindowTargetScope::all)};
}

QString rawValue(RuleWindowPositionPreset preset) { return QString::fromLatin1(entryOf(preset).key); }

std::optional<RuleWindowPositionPreset> ruleWindowPositionPresetFromRawValue(const QString& text) {
    for (const auto& entry : kPresets) {
        if (text == QLatin1String(entry.key)) {
            return entry.preset;
        }
    }
    return std::nullopt;
}

RuleValueOption option(RuleWindowPositionPreset preset) { return optionOf(entryOf(preset)); }

QList<RuleValueOption> ruleWindowPositionPresetOptions() {
    QList<RuleValueOption> options;
    for (const auto& entry : kPresets) {
        options.append(optionOf(entry));
    }
    return options;
}

std::optional<RuleWindowPositionPreset>
ruleWindowPositionPresetFromComponentValue(const RuleComponentValue::Dictionary& entries) {
    const auto preset = entries.find(QStringLiteral("preset"));
    if (preset == entries.end() || !preset->second.asString()) {
        return std::nullopt;
    }
    return ruleWindowPositionPresetFromRawValue(*preset->second.asString());
}

} // namespace mivo
