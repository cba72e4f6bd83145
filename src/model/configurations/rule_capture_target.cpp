#include "model/configurations/rule_capture_target.h"

#include "model/configurations/configuration_fields.h"

#include <cmath>

namespace mivo {

namespace {

const QString kKind = QStringLiteral("kind");
const QString kScreen = QStringLiteral("screen");
const QString kScreenMode = QStringLiteral("screenMode");
const QString kPositionMode = QStringLiteral("positionMode");
const QString kSizeMode = QStringLiteral("sizeMode");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");

RuleVariableReference focusedWindow() {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt,
            QStringLiteral("common.focused-window")};
}

// Records built in code may hold a non-finite number; it is left out rather than failing the write.
void insertNumber(detail::Dictionary& dictionary, const QString& key, const std::optional<double>& number) {
    if (number && std::isfinite(*number)) {
        dictionary.emplace(key, RuleComponentValue::number(*number));
    }
}

// A trimmed option text: the case, the fallback when missing, or the fallback with the text held
// when it names no case.
template <typename E>
std::pair<std::optional<E>, std::optional<QString>>
readTrimmedKeptOption(const detail::Dictionary& dictionary, const QString& key) {
    const std::optional<QString> text = detail::trimmedText(dictionary, key);
    if (!text) {
        return {std::nullopt, std::nullopt};
    }
    if (const std::optional<E> mode = fromRawValue<E>(*text)) {
        return {mode, std::nullopt};
    }
    return {std::nullopt, text};
}

} // namespace

RuleValueOption option(RuleCaptureScreenMode mode) {
    switch (mode) {
    case RuleCaptureScreenMode::fullScreen:
        return {rawValue(mode), QStringLiteral("Full Screen"), std::nullopt, QStringLiteral("full screen")};
    case RuleCaptureScreenMode::specifiedArea:
        return {rawValue(mode), QStringLiteral("Specified Area"), std::nullopt,
                QStringLiteral("specified area")};
    case RuleCaptureScreenMode::captureOnRun:
        return {rawValue(mode), QStringLiteral("Capture on Run"), std::nullopt,
                QStringLiteral("capture on run")};
    }
    return {};
}

RuleCaptureTarget RuleCaptureTarget::defaultTarget() {
    RuleCaptureTarget target;
    target.variable = focusedWindow();
    return target;
}

RuleCaptureTarget RuleCaptureTarget::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return defaultTarget();
    }
    RuleCaptureTarget target;
    // Stored numbers are finite by construction of the values.
    target.x = detail::numberEntry(*dictionary, kX);
    target.y = detail::numberEntry(*dictionary, kY);
    target.width = detail::numberEntry(*dictionary, kWidth);
    target.height = detail::numberEntry(*dictionary, kHeight);

    const std::optional<QString> kind = detail::trimmedText(*dictionary, kKind);
    target.kind = kind && *kind == rawValue(RuleSpatialTargetKind::window) ? RuleSpatialTargetKind::window
                                                                           : RuleSpatialTargetKind::screen;
    target.screenIdentifier = detail::trimmedText(*dictionary, kScreen);
    const std::optional<QString> screenMode = detail::trimmedText(*dictionary, kScreenMode);
    target.screenMode =
        screenMode
            ? fromRawValue<RuleCaptureScreenMode>(*screenMode).value_or(RuleCaptureScreenMode::fullScreen)
            : RuleCaptureScreenMode::fullScreen;

    // Without a usable mode, the numbers that are present tell which mode was meant.
    const auto [positionMode, heldPosition] =
        readTrimmedKeptOption<RuleRegionPositionMode>(*dictionary, kPositionMode);
    target.positionMode = positionMode.value_or(target.x || target.y ? RuleRegionPositionMode::coordinates
                                                                     : RuleRegionPositionMode::center);
    target.unsupportedPositionModeRawValue = heldPosition;
    const auto [sizeMode, heldSize] = readTrimmedKeptOption<RuleRegionSizeMode>(*dictionary, kSizeMode);
    target.sizeMode = sizeMode.value_or(target.width || target.height ? RuleRegionSizeMode::fixed
                                                                      : RuleRegionSizeMode::percentage);
    target.unsupportedSizeModeRawValue = heldSize;

    target.variable = RuleVariableReference::fromComponentValue(value);
    if (!target.variable) {
        target.variable = focusedWindow();
    }
    return target;
}

RuleComponentValue RuleCaptureTarget::componentValue() const {
    detail::Dictionary entries{
        {kKind, RuleComponentValue::string(rawValue(kind))},
        {kScreenMode, RuleComponentValue::string(rawValue(screenMode))},
        {kPositionMode,
         RuleComponentValue::string(unsupportedPositionModeRawValue.value_or(rawValue(positionMode)))},
        {kSizeMode, RuleComponentValue::string(unsupportedSizeModeRawValue.value_or(rawValue(sizeMode)))},
    };
    if (screenIdentifier) {
        entries.emplace(kScreen, RuleComponentValue::string(*screenIdentifier));
    }
    insertNumber(entries, kX, x);
    insertNumber(entries, kY, y);
    insertNumber(entries, kWidth, width);
    insertNumber(entries, kHeight, height);
    detail::insertReference(entries, variable);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleCaptureTarget::isConfigured() const {
    if (kind == RuleSpatialTargetKind::window) {
        return variable && detail::referenceIsComplete(*variable);
    }
    if (screenMode == RuleCaptureScreenMode::captureOnRun) {
        return true;
    }
    if (!screenIdentifier || screenIdentifier->trimmed().isEmpty()) {
        return false;
    }
    switch (screenMode) {
    case RuleCaptureScreenMode::fullScreen:
    case RuleCaptureScreenMode::captureOnRun:
        return true;
    case RuleCaptureScreenMode::specifiedArea:
        return regionPosition().isValid() && regionSize().isValid();
    }
    return false;
}

RuleRegionPositionConfiguration RuleCaptureTarget::regionPosition() const {
    detail::Dictionary entries{
        {kPositionMode,
         RuleComponentValue::string(unsupportedPositionModeRawValue.value_or(rawValue(positionMode)))}};
    insertNumber(entries, kX, x);
    insertNumber(entries, kY, y);
    return RuleRegionPositionConfiguration::fromComponentValue(
        RuleComponentValue::dictionary(std::move(entries)));
}

RuleRegionSizeConfiguration RuleCaptureTarget::regionSize() const {
    detail::Dictionary entries{
        {kSizeMode, RuleComponentValue::string(unsupportedSizeModeRawValue.value_or(rawValue(sizeMode)))}};
    insertNumber(entries, kWidth, width);
    insertNumber(entries, kHeight, height);
    return RuleRegionSizeConfiguration::fromComponentValue(
        RuleComponentValue::dictionary(std::move(entries)));
}

const RuleComponentValue& RuleCaptureTarget::defaultComponentValue() {
    static const RuleComponentValue value = defaultTarget().componentValue();
    return value;
}

} // namespace mivo
