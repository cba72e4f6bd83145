#include "model/schema/rule_value_schema.h"

#include "model/json/json_coding.h"
#include "shared/localization.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <cmath>
#include <unicode/uchar.h>

namespace mivo {

namespace {

template <typename Enum> struct RawName {
    Enum value;
    const char* name;
};

constexpr RawName<RuleValueOperator> kOperatorNames[] = {
    {RuleValueOperator::equals, "equals"},
    {RuleValueOperator::notEquals, "notEquals"},
    {RuleValueOperator::isApplication, "is"},
    {RuleValueOperator::isNotApplication, "is_not"},
    {RuleValueOperator::contains, "contains"},
    {RuleValueOperator::doesNotContain, "doesNotContain"},
    {RuleValueOperator::startsWith, "startsWith"},
    {RuleValueOperator::endsWith, "endsWith"},
    {RuleValueOperator::matchesRegex, "matchesRegex"},
    {RuleValueOperator::lessThan, "lessThan"},
    {RuleValueOperator::lessThanOrEqual, "lessThanOrEqual"},
    {RuleValueOperator::greaterThan, "greaterThan"},
    {RuleValueOperator::greaterThanOrEqual, "greaterThanOrEqual"},
    {RuleValueOperator::isTrue, "isTrue"},
    {RuleValueOperator::isFalse, "isFalse"},
    {RuleValueOperator::exists, "exists"},
    {RuleValueOperator::isEmpty, "isEmpty"},
    {RuleValueOperator::isRunning, "isRunning"},
    {RuleValueOperator::isAnyOf, "isAnyOf"},
};

constexpr RawName<RuleValueDisplay> kDisplayNames[] = {
    {RuleValueDisplay::appPicker, "appPicker"},
    {RuleValueDisplay::applicationList, "applicationList"},
    {RuleValueDisplay::audioOutputDevicePicker, "audioOutputDevicePicker"},
    {RuleValueDisplay::urlApplicationPicker, "urlApplicationPicker"},
    {RuleValueDisplay::openApplication, "openApplication"},
    {RuleValueDisplay::appleScriptEditor, "appleScriptEditor"},
    {RuleValueDisplay::shellScriptEditor, "shellScriptEditor"},
    {RuleValueDisplay::checkbox, "checkbox"},
    {RuleValueDisplay::compactMenu, "compactMenu"},
    {RuleValueDisplay::compactNumberField, "compactNumberField"},
    {RuleValueDisplay::customVariableValue, "customVariableValue"},
    {RuleValueDisplay::datePicker, "datePicker"},
    {RuleValueDisplay::dateTimePicker, "dateTimePicker"},
    {RuleValueDisplay::timePicker, "timePicker"},
    {RuleValueDisplay::filePath, "filePath"},
    {RuleValueDisplay::fileOrFolderPath, "fileOrFolderPath"},
    {RuleValueDisplay::fileResource, "fileResource"},
    {RuleValueDisplay::folderPicker, "folderPicker"},
    {RuleValueDisplay::menu, "menu"},
    {RuleValueDisplay::imageConversion, "imageConversion"},
    {RuleValueDisplay::imageFilePath, "imageFilePath"},
    {RuleValueDisplay::imageResize, "imageResize"},
    {RuleValueDisplay::imageSource, "imageSource"},
    {RuleValueDisplay::keyboardInputSequence, "keyboardInputSequence"},
    {RuleValueDisplay::regionPosition, "regionPosition"},
    {RuleValueDisplay::regionSize, "regionSize"},
    {RuleValueDisplay::monthDaysPicker, "monthDaysPicker"},
    {RuleValueDisplay::modifierPicker, "modifierPicker"},
    {RuleValueDisplay::monthPicker, "monthPicker"},
    {RuleValueDisplay::numberCondition, "numberCondition"},
    {RuleValueDisplay::numberField, "numberField"},
    {RuleValueDisplay::scheduleBoundaryTime, "scheduleBoundaryTime"},
    {RuleValueDisplay::scheduleDateTime, "scheduleDateTime"},
    {RuleValueDisplay::scheduleEndBoundaryTime, "scheduleEndBoundaryTime"},
    {RuleValueDisplay::scheduleTime, "scheduleTime"},
    {RuleValueDisplay::showContent, "showContent"},
    {RuleValueDisplay::screenPicker, "screenPicker"},
    {RuleValueDisplay::captureTarget, "captureTarget"},
    {RuleValueDisplay::pointTarget, "pointTarget"},
    {RuleValueDisplay::segmented, "segmented"},
    {RuleValueDisplay::shortcut, "shortcut"},
    {RuleValueDisplay::shortcutPicker, "shortcutPicker"},
    {RuleValueDisplay::textField, "textField"},
    {RuleValueDisplay::textComposition, "textComposition"},
    {RuleValueDisplay::stringComposition, "stringComposition"},
    {RuleValueDisplay::tokenList, "tokenList"},
    {RuleValueDisplay::typedString, "typedString"},
    {RuleValueDisplay::unsupported, "unsupported"},
    {RuleValueDisplay::weekdayPicker, "weekdayPicker"},
    {RuleValueDisplay::windowPosition, "windowPosition"},
    {RuleValueDisplay::windowSize, "windowSize"},
    {RuleValueDisplay::windowTarget, "windowTarget"},
    {RuleValueDisplay::yearlyDatesPicker, "yearlyDatesPicker"},
};

constexpr RawName<RuleValueCardinality> kCardinalityNames[] = {
    {RuleValueCardinality::single, "single"},
    {RuleValueCardinality::multiple, "multiple"},
};

constexpr RawName<RuleValueNumberInput> kNumberInputNames[] = {
    {RuleValueNumberInput::decimal, "decimal"},
    {RuleValueNumberInput::integer, "integer"},
};

template <typename Enum, std::size_t N> QString nameOf(const RawName<Enum> (&table)[N], Enum value) {
    for (const auto& entry : table) {
        if (entry.value == value) {
            return QString::fromLatin1(entry.name);
        }
    }
    Q_UNREACHABLE();
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueNamed(const RawName<Enum> (&table)[N], const QString& text) {
    for (const auto& entry : table) {
        if (text == QLatin1String(entry.name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// Reads an enumeration from its raw value; anything else fails the read.
template <typename Enum, std::size_t N>
Enum enumFromJson(const RawName<Enum> (&table)[N], const QJsonValue& json, const char* what) {
    const QString text = stringFromJson(json);
    if (const auto value = valueNamed(table, text)) {
        return *value;
    }
    throw RuleDecodingError(QString(), QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), text));
}

template <typename Read> auto listFromJson(const QJsonValue& json, Read read) {
    const QJsonArray elements = arrayFromJson(json);
    QList<decltype(read(QJsonValue()))> values;
    values.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        values.append(readAtIndex(i, [&] { return read(elements.at(i)); }));
    }
    return values;
}

template <typename T> QJsonArray arrayOf(const QList<T>& values) {
    QJsonArray array;
    for (const T& value : values) {
        array.append(value.toJson());
    }
    return array;
}

// One user-perceived character of a word.
struct Grapheme {
    QString text;
    char32_t first;
};

QList<Grapheme> graphemes(const QString& word) {
    QList<Grapheme> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString piece = word.mid(start, end - start);
        result.append({piece, piece.toUcs4().value(0)});
        start = end;
    }
    return result;
}

bool isLetter(const Grapheme& character) { return QChar::isLetter(character.first); }

bool isSingleScalar(const Grapheme& character) { return character.text.toUcs4().size() == 1; }

bool isUppercase(const Grapheme& character) {
    if (isSingleScalar(character) && u_hasBinaryProperty(UChar32(character.first), UCHAR_UPPERCASE)) {
        return true;
    }
    const bool hasCase =
        (isSingleScalar(character) && u_hasBinaryProperty(UChar32(character.first), UCHAR_CASED)) ||
        character.text.toLower() != character.text;
    return hasCase && character.text.toUpper() == character.text;
}

QString sentenceCasedWord(const QString& word) {
    const QList<Grapheme> characters = graphemes(word);
    bool hasLetter = false;
    bool allLettersUppercase = true;
    bool innerCapital = false;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (!isLetter(characters[i])) {
            continue;
        }
        hasLetter = true;
        const bool upper = isUppercase(characters[i]);
        allLettersUppercase = allLettersUppercase && upper;
        innerCapital = innerCapital || (i > 0 && upper);
    }
    if (!hasLetter || allLettersUppercase || innerCapital) {
        return word;
    }
    return word.toLower();
}

} // namespace

QString rawValue(RuleValueCardinality cardinality) { return nameOf(kCardinalityNames, cardinality); }
QString rawValue(RuleValueNumberInput input) { return nameOf(kNumberInputNames, input); }
QString rawValue(RuleValueOperator op) { return nameOf(kOperatorNames, op); }
QString rawValue(RuleValueDisplay display) { return nameOf(kDisplayNames, display); }

std::optional<RuleValueCardinality> ruleValueCardinalityFromRawValue(const QString& text) {
    return valueNamed(kCardinalityNames, text);
}
std::optional<RuleValueNumberInput> ruleValueNumberInputFromRawValue(const QString& text) {
    return valueNamed(kNumberInputNames, text);
}
std::optional<RuleValueOperator> ruleValueOperatorFromRawValue(const QString& text) {
    return valueNamed(kOperatorNames, text);
}
std::optional<RuleValueDisplay> ruleValueDisplayFromRawValue(const QString& text) {
    return valueNamed(kDisplayNames, text);
}

const QList<RuleValueOperator>& allRuleValueOperators() {
    static const QList<RuleValueOperator> all = [] {
        QList<RuleValueOperator> list;
        for (const auto& entry : kOperatorNames) {
            list.append(entry.value);
        }
        return list;
    }();
    return all;
}

const QList<RuleValueDisplay>& allRuleValueDisplays() {
    static const QList<RuleValueDisplay> all = [] {
        QList<RuleValueDisplay> list;
        for (const auto& entry : kDisplayNames) {
            list.append(entry.value);
        }
        return list;
    }();
    return all;
}

// Options

QString RuleValueOption::localizedSentenceTitle() const {
    const QString prefix = QStringLiteral("option.") + key;
    const QString localizedTitle = localizedAppString(prefix + QStringLiteral(".title"), title);
    const QString fallback =
        (localizedTitle == title && sentenceTitle) ? *sentenceTitle : sentenceCased(localizedTitle);
    return localizedAppString(prefix + QStringLiteral(".sentence"), fallback);
}

QJsonObject RuleValueOption::toJson() const {
    QJsonObject object{{QStringLiteral("key"), key}, {QStringLiteral("title"), title}};
    if (description) {
        object.insert(QStringLiteral("description"), *description);
    }
    if (sentenceTitle) {
        object.insert(QStringLiteral("sentenceTitle"), *sentenceTitle);
    }
    return object;
}

RuleValueOption RuleValueOption::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return {
        reader.read(QStringLiteral("key"), stringFromJson),
        reader.read(QStringLiteral("title"), stringFromJson),
        reader.readOptional(QStringLiteral("description"), stringFromJson),
        reader.readOptional(QStringLiteral("sentenceTitle"), stringFromJson),
    };
}

QString sentenceCased(const QString& text) {
    QStringList words;
    QString word;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) {
            if (!word.isEmpty()) {
                words.append(sentenceCasedWord(word));
                word.clear();
            }
        } else {
            word.append(QString::fromUcs4(&c, 1));
        }
    }
    if (!word.isEmpty()) {
        words.append(sentenceCasedWord(word));
    }
    return words.join(u' ');
}

// Units and ranges

QJsonObject RuleValueUnit::toJson() const {
    QJsonObject object{{QStringLiteral("key"), key}, {QStringLiteral("title"), title}};
    if (symbol) {
        object.insert(QStringLiteral("symbol"), *symbol);
    }
    return object;
}

RuleValueUnit RuleValueUnit::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return {
        reader.read(QStringLiteral("key"), stringFromJson),
        reader.read(QStringLiteral("title"), stringFromJson),
        reader.readOptional(QStringLiteral("symbol"), stringFromJson),
    };
}

bool RuleValueRange::accepts(double value) const {
    if (!std::isfinite(value)) {
        return false;
    }
    if ((minimum && value < *minimum) || (maximum && value > *maximum)) {
        return false;
    }
    if (!step || !(*step > 0)) {
        return true;
    }
    const double quotient = (value - minimum.value_or(0)) / *step;
    // The tolerance is in steps, so 0.3 counts as three steps of 0.1.
    return std::abs(std::round(quotient) - quotient) < 1e-6;
}

QJsonObject RuleValueRange::toJson() const {
    QJsonObject object;
    if (minimum) {
        object.insert(QStringLiteral("minimum"), *minimum);
    }
    if (maximum) {
        object.insert(QStringLiteral("maximum"), *maximum);
    }
    if (step) {
        object.insert(QStringLiteral("step"), *step);
    }
    return object;
}

RuleValueRange RuleValueRange::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return {
        reader.readOptional(QStringLiteral("minimum"), numberFromJson),
        reader.readOptional(QStringLiteral("maximum"), numberFromJson),
        reader.readOptional(QStringLiteral("step"), numberFromJson),
    };
}

// Fields

QJsonObject RuleValueField::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("schema"), schema.toJson()},
    };
    if (defaultValue) {
        object.insert(QStringLiteral("defaultValue"), defaultValue->toJson());
    }
    return object;
}

RuleValueField RuleValueField::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return {
        reader.read(QStringLiteral("id"), stringFromJson),
        reader.read(QStringLiteral("title"), stringFromJson),
        reader.read(QStringLiteral("schema"),
                    [](const QJsonValue& member) { return RuleValueSchema::fromJson(member); }),
        reader.readOptional(QStringLiteral("defaultValue"),
                            [](const QJsonValue& member) { return RuleComponentValue::fromJson(member); }),
    };
}

// Schemas

RuleValueSchema::RuleValueSchema(Init init)
    : valueType(init.valueType)
    , cardinality(init.cardinality)
    , options(std::move(init.options))
    , fields(std::move(init.fields))
    , operators(init.operators ? std::move(*init.operators) : defaultOperators(valueType, !options.isEmpty()))
    , display(init.display.value_or(defaultDisplay(valueType, !options.isEmpty())))
    , unit(std::move(init.unit))
    , range(init.range)
    , numberInput(init.numberInput)
    , isNullable(init.isNullable) {}

RuleValueSchema::RuleValueSchema(RuleValueType type)
    : RuleValueSchema(Init{type}) {}

QList<RuleValueOperator> RuleValueSchema::defaultOperators(RuleValueType type, bool hasOptions) {
    using Op = RuleValueOperator;
    if (hasOptions) {
        return {Op::equals, Op::notEquals};
    }
    switch (type) {
    case RuleValueType::application:
        return {Op::isApplication, Op::isNotApplication};
    case RuleValueType::array:
        return {};
    case RuleValueType::boolean:
        return {Op::isTrue, Op::isFalse};
    case RuleValueType::integer:
    case RuleValueType::number:
    case RuleValueType::date:
    case RuleValueType::time:
        return {Op::equals,          Op::notEquals,   Op::lessThan,
                Op::lessThanOrEqual, Op::greaterThan, Op::greaterThanOrEqual};
    case RuleValueType::string:
        return {Op::equals,     Op::notEquals, Op::contains,     Op::doesNotContain,
                Op::startsWith, Op::endsWith,  Op::matchesRegex, Op::isEmpty};
    case RuleValueType::stringList:
        return {Op::contains, Op::doesNotContain, Op::isEmpty};
    case RuleValueType::dictionary:
        return {Op::exists};
    }
    Q_UNREACHABLE();
}

RuleValueDisplay RuleValueSchema::defaultDisplay(RuleValueType type, bool hasOptions) {
    if (hasOptions) {
        return RuleValueDisplay::menu;
    }
    switch (type) {
    case RuleValueType::application:
        return RuleValueDisplay::appPicker;
    case RuleValueType::array:
    case RuleValueType::dictionary:
        return RuleValueDisplay::unsupported;
    case RuleValueType::boolean:
        return RuleValueDisplay::checkbox;
    case RuleValueType::integer:
    case RuleValueType::number:
        return RuleValueDisplay::numberField;
    case RuleValueType::string:
        return RuleValueDisplay::textField;
    case RuleValueType::stringList:
        return RuleValueDisplay::tokenList;
    case RuleValueType::date:
        return RuleValueDisplay::datePicker;
    case RuleValueType::time:
        return RuleValueDisplay::timePicker;
    }
    Q_UNREACHABLE();
}

QJsonObject RuleValueSchema::toJson() const {
    QJsonArray operatorNames;
    for (RuleValueOperator op : operators) {
        operatorNames.append(rawValue(op));
    }
    QJsonObject object{
        {QStringLiteral("valueType"), rawName(valueType)},
        {QStringLiteral("cardinality"), rawValue(cardinality)},
        {QStringLiteral("options"), arrayOf(options)},
        {QStringLiteral("operators"), operatorNames},
        {QStringLiteral("display"), rawValue(display)},
        {QStringLiteral("numberInput"), rawValue(numberInput)},
        {QStringLiteral("isNullable"), isNullable},
    };
    if (fields) {
        object.insert(QStringLiteral("fields"), arrayOf(*fields));
    }
    if (unit) {
        object.insert(QStringLiteral("unit"), unit->toJson());
    }
    if (range) {
        object.insert(QStringLiteral("range"), range->toJson());
    }
    return object;
}

RuleValueSchema RuleValueSchema::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    Init init{reader.read(QStringLiteral("valueType"), ruleValueTypeFromJson)};
    init.cardinality = reader
                           .readOptional(QStringLiteral("cardinality"),
                                         [](const QJsonValue& v) {
                                             return enumFromJson(kCardinalityNames, v, "cardinality");
                                         })
                           .value_or(RuleValueCardinality::single);
    init.options =
        reader
            .readOptional(QStringLiteral("options"),
                          [](const QJsonValue& v) { return listFromJson(v, RuleValueOption::fromJson); })
            .value_or(QList<RuleValueOption>());
    init.fields = reader.readOptional(QStringLiteral("fields"), [](const QJsonValue& v) {
        return listFromJson(v, RuleValueField::fromJson);
    });
    init.operators = reader.readOptional(QStringLiteral("operators"), [](const QJsonValue& v) {
        return listFromJson(v,
                            [](const QJsonValue& e) { return enumFromJson(kOperatorNames, e, "operator"); });
    });
    init.display = reader.readOptional(QStringLiteral("display"), [](const QJsonValue& v) {
        return enumFromJson(kDisplayNames, v, "display");
    });
    init.unit = reader.readOptional(QStringLiteral("unit"), RuleValueUnit::fromJson);
    init.range = reader.readOptional(QStringLiteral("range"), RuleValueRange::fromJson);
    init.numberInput = reader
                           .readOptional(QStringLiteral("numberInput"),
                                         [](const QJsonValue& v) {
                                             return enumFromJson(kNumberInputNames, v, "number input");
                                         })
                           .value_or(RuleValueNumberInput::decimal);
    init.isNullable = reader.readOptional(QStringLiteral("isNullable"), boolFromJson).value_or(false);
    return RuleValueSchema(std::move(init));
}

bool operator==(const RuleValueSchema& left, const RuleValueSchema& right) {
    return left.valueType == right.valueType && left.cardinality == right.cardinality &&
           left.options == right.options && left.fields == right.fields &&
           left.operators == right.operators && left.display == right.display && left.unit == right.unit &&
           left.range == right.range && left.numberInput == right.numberInput &&
           left.isNullable == right.isNullable;
}

} // namespace mivo
