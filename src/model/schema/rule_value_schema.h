#pragma once

#include "model/document/rule_component_value.h"
#include "model/document/rule_value_type.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace mivo {

class InputSources;

enum class RuleValueCardinality { single, multiple };
enum class RuleValueNumberInput { decimal, integer };

/// The comparisons a condition may apply to a value. Stored by raw value: the case name,
/// except the two application operators, stored as "is" and "is_not".
enum class RuleValueOperator {
    equals,
    notEquals,
    isApplication,
    isNotApplication,
    contains,
    doesNotContain,
    startsWith,
    endsWith,
    matchesRegex,
    lessThan,
    lessThanOrEqual,
    greaterThan,
    greaterThanOrEqual,
    isTrue,
    isFalse,
    exists,
    isEmpty,
    isRunning,
    isAnyOf,
};

/// The editor control of a value; stored under its case name.
enum class RuleValueDisplay {
    appPicker,
    applicationList,
    audioOutputDevicePicker,
    urlApplicationPicker,
    openApplication,
    appleScriptEditor,
    shellScriptEditor,
    checkbox,
    compactMenu,
    compactNumberField,
    customVariableValue,
    datePicker,
    dateTimePicker,
    timePicker,
    filePath,
    fileOrFolderPath,
    fileResource,
    folderPicker,
    menu,
    imageConversion,
    imageFilePath,
    imageResize,
    imageSource,
    keyboardInputSequence,
    regionPosition,
    regionSize,
    monthDaysPicker,
    modifierPicker,
    monthPicker,
    numberCondition,
    numberField,
    scheduleBoundaryTime,
    scheduleDateTime,
    scheduleEndBoundaryTime,
    scheduleTime,
    showContent,
    screenPicker,
    captureTarget,
    pointTarget,
    segmented,
    shortcut,
    shortcutPicker,
    textField,
    textComposition,
    stringComposition,
    tokenList,
    typedString,
    unsupported,
    weekdayPicker,
    windowPosition,
    windowSize,
    windowTarget,
    yearlyDatesPicker,
};

QString rawValue(RuleValueCardinality cardinality);
QString rawValue(RuleValueNumberInput input);
QString rawValue(RuleValueOperator op);
QString rawValue(RuleValueDisplay display);

// Exact, case-sensitive matches of the raw values; anything else gives no case.
std::optional<RuleValueCardinality> ruleValueCardinalityFromRawValue(const QString& text);
std::optional<RuleValueNumberInput> ruleValueNumberInputFromRawValue(const QString& text);
std::optional<RuleValueOperator> ruleValueOperatorFromRawValue(const QString& text);
std::optional<RuleValueDisplay> ruleValueDisplayFromRawValue(const QString& text);

/// Every operator, in case order.
const QList<RuleValueOperator>& allRuleValueOperators();
/// Every display, in case order.
const QList<RuleValueDisplay>& allRuleValueDisplays();

/// One choice of a closed list; stored by its key.
struct RuleValueOption {
    QString key;
    /// English menu title.
    QString title;
    std::optional<QString> description;
    /// English form used inside a sentence ("the specified application").
    std::optional<QString> sentenceTitle;

    /// What stands for the option inside a sentence, in the current language. A translated
    /// title never falls back to the English sentence title.
    QString localizedSentenceTitle() const;

    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleValueOption fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValueOption&, const RuleValueOption&) = default;
};

struct RuleValueUnit {
    QString key;
    QString title;
    std::optional<QString> symbol;

    QJsonObject toJson() const;
    static RuleValueUnit fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValueUnit&, const RuleValueUnit&) = default;
};

/// Inclusive bounds and a step, each optional. Compared by numeric value, so a range holding
/// NaN is unequal to itself.
struct RuleValueRange {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> step;

    /// Finite, within the bounds, and a whole number of steps from the minimum (or from 0
    /// without one), within a millionth of a step. A missing or non-positive step only checks
    /// the bounds.
    bool accepts(double value) const;

    QJsonObject toJson() const;
    static RuleValueRange fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValueRange&, const RuleValueRange&) = default;
};

struct RuleValueField;

/// The description of a parameter's or variable's value: type, cardinality, choices, members,
/// comparison operators, editor control, unit, range and number input. Pure data, compared
/// field by field; built-in schemas are recognised by that equality, so every field matters.
struct RuleValueSchema {
    /// The construction arguments, in field order. Only `valueType` is required; an omitted
    /// `operators` or `display` is derived from the type and the options. A supplied operator
    /// list, even an empty one, is kept.
    struct Init {
        RuleValueType valueType;
        RuleValueCardinality cardinality = RuleValueCardinality::single;
        QList<RuleValueOption> options = {};
        std::optional<QList<RuleValueField>> fields = std::nullopt;
        std::optional<QList<RuleValueOperator>> operators = std::nullopt;
        std::optional<RuleValueDisplay> display = std::nullopt;
        std::optional<RuleValueUnit> unit = std::nullopt;
        std::optional<RuleValueRange> range = std::nullopt;
        RuleValueNumberInput numberInput = RuleValueNumberInput::decimal;
        bool isNullable = false;
    };

    explicit RuleValueSchema(Init init);
    explicit RuleValueSchema(RuleValueType type);

    RuleValueType valueType;
    RuleValueCardinality cardinality;
    QList<RuleValueOption> options;
    /// Absent and empty are different values.
    std::optional<QList<RuleValueField>> fields;
    QList<RuleValueOperator> operators;
    RuleValueDisplay display;
    std::optional<RuleValueUnit> unit;
    std::optional<RuleValueRange> range;
    RuleValueNumberInput numberInput;
    bool isNullable;

    /// The operators and display a schema gets when it names none.
    static QList<RuleValueOperator> defaultOperators(RuleValueType type, bool hasOptions);
    static RuleValueDisplay defaultDisplay(RuleValueType type, bool hasOptions);

    QJsonObject toJson() const;
    /// Missing optional keys take their defaults (operators and display derived). Throws
    /// RuleDecodingError naming the key path; one bad nested field or option fails the whole.
    static RuleValueSchema fromJson(const QJsonValue& json);

    /// The text of `value` under this schema inside a sentence, or `fallback` when the value
    /// has nothing to show. Uses the current locale, time zone and language.
    QString displayText(const RuleComponentValue& value, const QString& fallback) const;

    friend bool operator==(const RuleValueSchema& left, const RuleValueSchema& right);

    // Built-in schemas. Each is built once, on first use, and then shared; callers compare
    // variables' schemas with them by equality.

    // Applications, truth values, texts and paths.
    static const RuleValueSchema& application();
    static const RuleValueSchema& applicationList();
    static const RuleValueSchema& runningApplication();
    static const RuleValueSchema& urlApplication();
    static const RuleValueSchema& boolean();
    static const RuleValueSchema& text();
    static const RuleValueSchema& textList();
    static const RuleValueSchema& typedString();
    static const RuleValueSchema& hotKey();
    static const RuleValueSchema& shortcutsAppShortcut();
    static const RuleValueSchema& screen();
    static const RuleValueSchema& filePath();
    static const RuleValueSchema& fileOrFolderPath();
    static const RuleValueSchema& folderPath();
    static const RuleValueSchema& imageFilePath();
    static const RuleValueSchema& appleScript();
    static const RuleValueSchema& shellScript();
    static const RuleValueSchema& captureTarget();

    // Numbers.
    static const RuleValueSchema& number();
    static const RuleValueSchema& points();
    static const RuleValueSchema& processIdentifier();
    static const RuleValueSchema& coordinate();
    static const RuleValueSchema& count();
    static const RuleValueSchema& compactCount();
    static const RuleValueSchema& positiveCount();
    static const RuleValueSchema& percentage();
    static const RuleValueSchema& seconds();

    // Dates, times and schedule fields.
    static const RuleValueSchema& date();
    static const RuleValueSchema& dateTime();
    static const RuleValueSchema& time();
    static const RuleValueSchema& scheduleTime();
    static const RuleValueSchema& scheduleStartTime();
    static const RuleValueSchema& scheduleEndTime();
    static const RuleValueSchema& weekdays();
    static const RuleValueSchema& monthDays();
    static const RuleValueSchema& yearlyDates();
    static const RuleValueSchema& weekdaySet();
    static const RuleValueSchema& monthSet();

    // Option lists.
    static const RuleValueSchema& colorFormat();
    /// The desktop's keyboard input sources as they are now. Not shared: the catalogue builds it
    /// once, with the platform, and keeps it (it is never refreshed, since schemas are
    /// recognised by equality). A null service counts as no input sources.
    static RuleValueSchema inputSource(const InputSources* sources);
    static const RuleValueSchema& imageResizeMode();
    static const RuleValueSchema& imageFormat();
    static const RuleValueSchema& caseMatching();
    static const RuleValueSchema& scheduleFrequency();
    static const RuleValueSchema& intervalUnit();
    static const RuleValueSchema& durationUnit();
    static const RuleValueSchema& appearance();
    static const RuleValueSchema& contentKind();
    static const RuleValueSchema& textTransform();
    static const RuleValueSchema& language();
    static const RuleValueSchema& folderChange();
    static const RuleValueSchema& itemKind();
    static const RuleValueSchema& networkConnectionState();
    static const RuleValueSchema& networkInterfaceKind();
    static const RuleValueSchema& bluetoothConnectionState();
    static const RuleValueSchema& powerSource();
    static const RuleValueSchema& chargingState();
    static const RuleValueSchema& onOff();
    /// Titles in the language chosen at first use, kept for the life of the process.
    static const RuleValueSchema& batteryLevelOperator();

    // Structured values.
    static const RuleValueSchema& windowTarget();
    static const RuleValueSchema& window();
    static const RuleValueSchema& windowPosition();
    static const RuleValueSchema& windowSize();
    static RuleValueSchema makeFileResource(const QString& pathTitle, const RuleValueSchema& pathSchema);
    static const RuleValueSchema& fileResource();
    static const RuleValueSchema& folderResource();
    static const RuleValueSchema& fileOrFolderResource();
    static const RuleValueSchema& openApplication();
    static const RuleValueSchema& imageSource();
    static const RuleValueSchema& audioOutputDevice();
    static const RuleValueSchema& imageResize();
    static const RuleValueSchema& imageConversion();
    static const RuleValueSchema& regionPosition();
    static const RuleValueSchema& regionSize();
    static const RuleValueSchema& pointTarget();
    static const RuleValueSchema& keyboardInputSequence();
    static RuleValueSchema textOrVariableSource(RuleValueCardinality cardinality);
    static const RuleValueSchema& stringComposition();
    /// The "value" member's title is in the language chosen at first use.
    static const RuleValueSchema& batteryLevelCondition();
};

/// One member of a structured value.
struct RuleValueField {
    /// The member's key inside the dictionary value.
    QString id;
    QString title;
    RuleValueSchema schema;
    std::optional<RuleComponentValue> defaultValue;

    QJsonObject toJson() const;
    static RuleValueField fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValueField&, const RuleValueField&) = default;
};

/// Words lower-cased for use inside a sentence, except words without letters, acronyms
/// ("URL") and words with an inner capital ("iPhone", "Wi-Fi"); whitespace collapses to one
/// space.
QString sentenceCased(const QString& text);

} // namespace mivo
