#include "model/configurations/rule_region_configuration.h"

#include "model/configurations/configuration_fields.h"
#include "model/schema/value_formatting.h"

#include <cmath>

namespace mivo {

namespace {

const QString kPositionMode = QStringLiteral("positionMode");
const QString kSizeMode = QStringLiteral("sizeMode");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");

// A mode text compared exactly: the case, or the fallback with the text held when it names none.
template <typename E>
std::pair<E, std::optional<QString>> readKeptOption(const detail::Dictionary& dictionary, const QString& key,
                                                    E fallback) {
    const std::optional<QString> text = detail::rawText(dictionary, key);
    if (!text) {
        return {fallback, std::nullopt};
    }
    if (const std::optional<E> mode = fromRawValue<E>(*text)) {
        return {*mode, std::nullopt};
    }
    return {fallback, text};
}

// Records built in code may hold a non-finite number, which a stored value cannot: such a
// number is left out rather than failing the write.
void insertNumber(detail::Dictionary& dictionary, const QString& key, const std::optional<double>& number) {
    if (number && std::isfinite(*number)) {
        dictionary.emplace(key, RuleComponentValue::number(*number));
    }
}

bool isFiniteAtLeastZero(const std::optional<double>& number) {
    return number && std::isfinite(*number) && *number >= 0;
}

bool isFinitePositive(const std::optional<double>& number) {
    return number && std::isfinite(*number) && *number > 0;
}

QString numberOrPlaceholder(const std::optional<double>& number, const char* placeholder) {
    return number ? regionNumberText(*number) : QString::fromLatin1(placeholder);
}

const QString kUnsupported = QStringLiteral("Unsupported");

} // namespace

RuleRegionPositionConfiguration
RuleRegionPositionConfiguration::fromComponentValue(const RuleComponentValue& value) {
    RuleRegionPositionConfiguration position;
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return position;
    }
    std::tie(position.mode, position.unsupportedModeRawValue) =
        readKeptOption(*dictionary, kPositionMode, RuleRegionPositionMode::center);
    position.x = detail::numberEntry(*dictionary, kX);
    position.y = detail::numberEntry(*dictionary, kY);
    return position;
}

RuleComponentValue RuleRegionPositionConfiguration::componentValue() const {
    detail::Dictionary entries{
        {kPositionMode, RuleComponentValue::string(unsupportedModeRawValue.value_or(rawValue(mode)))}};
    insertNumber(entries, kX, x);
    insertNumber(entries, kY, y);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleRegionPositionConfiguration::isValid() const {
    if (unsupportedModeRawValue) {
        return false;
    }
    switch (mode) {
    case RuleRegionPositionMode::center:
        return true;
    case RuleRegionPositionMode::coordinates:
        return isFiniteAtLeastZero(x) && isFiniteAtLeastZero(y);
    }
    return false;
}

QString RuleRegionPositionConfiguration::summary(const QString& unit) const {
    if (unsupportedModeRawValue) {
        return kUnsupported;
    }
    if (mode == RuleRegionPositionMode::center) {
        return QStringLiteral("Center");
    }
    return numberOrPlaceholder(x, "X") + u' ' + unit + QStringLiteral(", ") + numberOrPlaceholder(y, "Y") +
           u' ' + unit;
}

const RuleComponentValue& RuleRegionPositionConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleRegionPositionConfiguration{}.componentValue();
    return value;
}

RuleRegionSizeConfiguration RuleRegionSizeConfiguration::fromComponentValue(const RuleComponentValue& value) {
    RuleRegionSizeConfiguration size;
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return size;
    }
    std::tie(size.mode, size.unsupportedModeRawValue) =
        readKeptOption(*dictionary, kSizeMode, RuleRegionSizeMode::percentage);
    size.width = detail::numberEntry(*dictionary, kWidth);
    size.height = detail::numberEntry(*dictionary, kHeight);
    return size;
}

RuleComponentValue RuleRegionSizeConfiguration::componentValue() const {
    detail::Dictionary entries{
        {kSizeMode, RuleComponentValue::string(unsupportedModeRawValue.value_or(rawValue(mode)))}};
    insertNumber(entries, kWidth, width);
    insertNumber(entries, kHeight, height);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleRegionSizeConfiguration::isValid() const {
    return !unsupportedModeRawValue && isFinitePositive(width) && isFinitePositive(height);
}

QString RuleRegionSizeConfiguration::summary(const QString& unit) const {
    if (unsupportedModeRawValue) {
        return kUnsupported;
    }
    const QString suffix = mode == RuleRegionSizeMode::percentage ? QStringLiteral(" %") : u' ' + unit;
    return numberOrPlaceholder(width, "Width") + suffix + QStringLiteral(" × ") +
           numberOrPlaceholder(height, "Height") + suffix;
}

const RuleComponentValue& RuleRegionSizeConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleRegionSizeConfiguration{}.componentValue();
    return value;
}

std::optional<QRectF> regionFrame(const RuleRegionPositionConfiguration& position,
                                  const RuleRegionSizeConfiguration& size, double containerWidth,
                                  double containerHeight) {
    // The comparisons are written so that a NaN container fails them.
    if (!position.isValid() || !size.isValid() || !(containerWidth > 0) || !(containerHeight > 0)) {
        return std::nullopt;
    }
    double width = *size.width;
    double height = *size.height;
    if (size.mode == RuleRegionSizeMode::percentage) {
        width = containerWidth * width / 100;
        height = containerHeight * height / 100;
    }
    double originX = 0;
    double originY = 0;
    if (position.mode == RuleRegionPositionMode::center) {
        // From the unrounded size, so that the region stays centred as closely as whole numbers allow.
        originX = std::floor((containerWidth - width) / 2);
        originY = std::floor((containerHeight - height) / 2);
    } else {
        originX = std::floor(*position.x);
        originY = std::floor(*position.y);
    }
    const double roundedWidth = std::max(1.0, std::round(width));
    const double roundedHeight = std::max(1.0, std::round(height));
    if (!std::isfinite(originX) || !std::isfinite(originY) || !std::isfinite(roundedWidth) ||
        !std::isfinite(roundedHeight)) {
        return std::nullopt;
    }
    return QRectF(originX, originY, roundedWidth, roundedHeight);
}

QString regionNumberText(double value) { return localeNumberText(value, 2); }

} // namespace mivo
