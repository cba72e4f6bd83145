#include "model/configurations/rule_point_target.h"

#include "model/configurations/configuration_fields.h"
#include "model/configurations/rule_sourced_value.h"

#include <cmath>

namespace mivo {

namespace {

const QString kKind = QStringLiteral("kind");
const QString kCoordinateMode = QStringLiteral("coordinateMode");
const QString kScreen = QStringLiteral("screen");
const QString kWindow = QStringLiteral("window");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");

RuleComponentValue storedOrNull(const detail::Dictionary& dictionary, const QString& key) {
    const RuleComponentValue* value = detail::entry(dictionary, key);
    return value ? *value : RuleComponentValue::null();
}

} // namespace

RulePointTarget RulePointTarget::defaultTarget() {
    RulePointTarget target;
    target.window = RuleVariableReference{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                          QStringLiteral("common.focused-window")};
    target.xValue = RuleComponentValue::number(0);
    target.yValue = RuleComponentValue::number(0);
    return target;
}

RulePointTarget RulePointTarget::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return defaultTarget();
    }
    RulePointTarget target;
    const std::optional<QString> kind = detail::trimmedText(*dictionary, kKind);
    target.kind = kind ? fromRawValue<RuleSpatialTargetKind>(*kind).value_or(RuleSpatialTargetKind::screen)
                       : RuleSpatialTargetKind::screen;
    const std::optional<QString> mode = detail::trimmedText(*dictionary, kCoordinateMode);
    target.coordinateMode =
        mode ? fromRawValue<RulePointCoordinateMode>(*mode).value_or(RulePointCoordinateMode::fixed)
             : RulePointCoordinateMode::fixed;
    target.screenIdentifier = detail::trimmedText(*dictionary, kScreen);
    if (const RuleComponentValue* window = detail::entry(*dictionary, kWindow)) {
        target.window = RuleVariableReference::fromComponentValue(*window);
    }
    target.xValue = storedOrNull(*dictionary, kX);
    target.yValue = storedOrNull(*dictionary, kY);
    return target;
}

RuleComponentValue RulePointTarget::componentValue() const {
    detail::Dictionary entries{
        {kKind, RuleComponentValue::string(rawValue(kind))},
        {kCoordinateMode, RuleComponentValue::string(rawValue(coordinateMode))},
        {kX, xValue},
        {kY, yValue},
    };
    if (screenIdentifier) {
        entries.emplace(kScreen, RuleComponentValue::string(*screenIdentifier));
    }
    if (window) {
        entries.emplace(kWindow, RuleVariableReference::componentValue(window));
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RulePointTarget::isCoordinateValid(const RuleComponentValue& coordinate, RulePointCoordinateMode mode) {
    if (const std::optional<double> number = sourcedNumber(coordinate)) {
        const double n = *number;
        return std::isfinite(n) && n >= 0 && (mode != RulePointCoordinateMode::percentage || n <= 100);
    }
    return sourcedVariableReference(coordinate).has_value();
}

bool RulePointTarget::isConfigured() const {
    if (!isCoordinateValid(xValue, coordinateMode) || !isCoordinateValid(yValue, coordinateMode)) {
        return false;
    }
    switch (kind) {
    case RuleSpatialTargetKind::screen:
        return screenIdentifier.has_value();
    case RuleSpatialTargetKind::window:
        return window && detail::referenceIsComplete(*window);
    }
    return false;
}

QSet<RuleVariableReference> RulePointTarget::referencedVariables() const {
    QSet<RuleVariableReference> result;
    for (const RuleComponentValue* coordinate : {&xValue, &yValue}) {
        if (std::optional<RuleVariableReference> reference = sourcedVariableReference(*coordinate)) {
            result.insert(std::move(*reference));
        }
    }
    if (kind == RuleSpatialTargetKind::window && window) {
        result.insert(*window);
    }
    return result;
}

const RuleComponentValue& RulePointTarget::defaultComponentValue() {
    static const RuleComponentValue value = defaultTarget().componentValue();
    return value;
}

} // namespace mivo
