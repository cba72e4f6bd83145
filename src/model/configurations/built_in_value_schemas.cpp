// The built-in schemas. Each accessor builds its schema on first use, exactly once (a
// function-local static, so concurrent first calls wait for the one build), and returns the
// same value ever after. A schema that holds another built-in one takes it through its accessor.

#include "model/configurations/keyboard_input_options.h"
#include "model/configurations/text_transform_options.h"
#include "model/configurations/window_target_options.h"
#include "model/schema/condition_phrases_basic.h"
#include "model/schema/rule_value_schema.h"
#include "shared/localization.h"

namespace mivo {

namespace {

using Op = RuleValueOperator;
using Display = RuleValueDisplay;
using Type = RuleValueType;
using Init = RuleValueSchema::Init;

// Operator lists, as functions so that no schema depends on the order of static initialisation.
QList<Op> textOperators() {
    return {Op::equals,     Op::notEquals, Op::contains,     Op::doesNotContain,
            Op::startsWith, Op::endsWith,  Op::matchesRegex, Op::isEmpty};
}
QList<Op> numberOperators() {
    return {Op::equals,          Op::notEquals,   Op::lessThan,
            Op::lessThanOrEqual, Op::greaterThan, Op::greaterThanOrEqual};
}
QList<Op> pathOperators() { return {Op::equals, Op::notEquals, Op::isEmpty}; }
QList<Op> choiceOperators() { return {Op::equals, Op::notEquals}; }
QList<Op> isOperators() { return {Op::isApplication, Op::isNotApplication}; }
QList<Op> noOperators() { return {}; }

// An option with a title and a sentence title, no description.
RuleValueOption choice(const char* key, const char* title, const char* sentenceTitle) {
    return {QString::fromUtf8(key), QString::fromUtf8(title), std::nullopt, QString::fromUtf8(sentenceTitle)};
}

// An option with a title alone.
RuleValueOption plainChoice(const char* key, const char* title) {
    return {QString::fromUtf8(key), QString::fromUtf8(title), std::nullopt, std::nullopt};
}

RuleValueField field(const char* id, const char* title, const RuleValueSchema& schema,
                     std::optional<RuleComponentValue> defaultValue = std::nullopt) {
    return {QString::fromUtf8(id), QString::fromUtf8(title), schema, std::move(defaultValue)};
}

RuleComponentValue stringValue(const char* value) {
    return RuleComponentValue::string(QString::fromUtf8(value));
}

// The members through which a structured value takes its content from a variable: the flat
// form of a variable reference.
QList<RuleValueField> variableReferenceFields() {
    const RuleValueSchema& text = RuleValueSchema::text();
    return {
        field("variableSource", "Variable Source", text),
        field("producerNodeID", "Producer Node ID", text),
        field("producerInstanceID", "Producer Instance ID", text),
        field("variableKey", "Variable Key", text),
    };
}

RuleValueSchema stringSchema(Display display, QList<Op> operators) {
    return RuleValueSchema(
        Init{.valueType = Type::string, .operators = std::move(operators), .display = display});
}

RuleValueSchema optionSchema(QList<RuleValueOption> options, std::optional<QList<Op>> operators,
                             std::optional<Display> display) {
    return RuleValueSchema(Init{.valueType = Type::string,
                                .options = std::move(options),
                                .operators = std::move(operators),
                                .display = display});
}

RuleValueSchema numberSchema(QList<Op> operators, Display display, std::optional<RuleValueUnit> unit,
                             std::optional<RuleValueRange> range, RuleValueNumberInput input,
                             bool isNullable = false) {
    return RuleValueSchema(Init{.valueType = Type::number,
                                .operators = std::move(operators),
                                .display = display,
                                .unit = std::move(unit),
                                .range = range,
                                .numberInput = input,
                                .isNullable = isNullable});
}

RuleValueSchema structured(Display display, QList<RuleValueField> fields,
                           RuleValueCardinality cardinality = RuleValueCardinality::single,
                           Type type = Type::dictionary) {
    return RuleValueSchema(Init{.valueType = type,
                                .cardinality = cardinality,
                                .fields = std::move(fields),
                                .operators = noOperators(),
                                .display = display});
}

RuleValueRange wholeFrom(double minimum) { return {minimum, std::nullopt, 1}; }

RuleValueUnit pointsUnit() {
    return {QStringLiteral("points"), QStringLiteral("Points"), QStringLiteral("pt")};
}

RuleValueUnit percentUnit() {
    return {QStringLiteral("percent"), QStringLiteral("Percent"), QStringLiteral("%")};
}

QList<RuleValueOption> timeUnitOptions() {
    return {choice("seconds", "Seconds", "seconds"), choice("minutes", "Minutes", "minutes"),
            choice("hours", "Hours", "hours")};
}

QList<RuleValueOption> connectionOptions() {
    return {choice("connected", "Connected", "connected"),
            choice("disconnected", "Disconnected", "disconnected")};
}

} // namespace

// Applications, truth values, texts and paths

const RuleValueSchema& RuleValueSchema::application() {
    static const RuleValueSchema schema(Type::application);
    return schema;
}

const RuleValueSchema& RuleValueSchema::applicationList() {
    static const RuleValueSchema schema(Init{.valueType = Type::array,
                                             .cardinality = RuleValueCardinality::multiple,
                                             .operators = noOperators(),
                                             .display = Display::applicationList});
    return schema;
}

const RuleValueSchema& RuleValueSchema::runningApplication() {
    static const RuleValueSchema schema(Init{.valueType = Type::application,
                                             .operators = QList<Op>{Op::isRunning},
                                             .display = Display::appPicker});
    return schema;
}

const RuleValueSchema& RuleValueSchema::urlApplication() {
    static const RuleValueSchema schema(Init{.valueType = Type::application,
                                             .operators = noOperators(),
                                             .display = Display::urlApplicationPicker});
    return schema;
}

const RuleValueSchema& RuleValueSchema::boolean() {
    static const RuleValueSchema schema(Type::boolean);
    return schema;
}

const RuleValueSchema& RuleValueSchema::text() {
    static const RuleValueSchema schema(Type::string);
    return schema;
}

const RuleValueSchema& RuleValueSchema::textList() {
    static const RuleValueSchema schema(Type::stringList);
    return schema;
}

const RuleValueSchema& RuleValueSchema::typedString() {
    static const RuleValueSchema schema = stringSchema(Display::typedString, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::hotKey() {
    static const RuleValueSchema schema = stringSchema(Display::shortcut, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::shortcutsAppShortcut() {
    static const RuleValueSchema schema = stringSchema(Display::shortcutPicker, noOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::screen() {
    static const RuleValueSchema schema = stringSchema(Display::screenPicker, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::filePath() {
    static const RuleValueSchema schema = stringSchema(Display::filePath, pathOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::fileOrFolderPath() {
    static const RuleValueSchema schema = stringSchema(Display::fileOrFolderPath, pathOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::folderPath() {
    static const RuleValueSchema schema = stringSchema(Display::folderPicker, pathOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::imageFilePath() {
    static const RuleValueSchema schema = stringSchema(Display::imageFilePath, pathOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::appleScript() {
    static const RuleValueSchema schema(Init{.valueType = Type::dictionary,
                                             .operators = QList<Op>{Op::exists},
                                             .display = Display::appleScriptEditor});
    return schema;
}

const RuleValueSchema& RuleValueSchema::shellScript() {
    static const RuleValueSchema schema(Init{.valueType = Type::dictionary,
                                             .operators = QList<Op>{Op::exists},
                                             .display = Display::shellScriptEditor});
    return schema;
}

const RuleValueSchema& RuleValueSchema::captureTarget() {
    // Lists no fields: its members are those of the capture target configuration.
    static const RuleValueSchema schema(
        Init{.valueType = Type::dictionary, .operators = noOperators(), .display = Display::captureTarget});
    return schema;
}

// Numbers

const RuleValueSchema& RuleValueSchema::number() {
    static const RuleValueSchema schema = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                       std::nullopt, RuleValueNumberInput::decimal);
    return schema;
}

const RuleValueSchema& RuleValueSchema::points() {
    static const RuleValueSchema schema = numberSchema(numberOperators(), Display::numberField, pointsUnit(),
                                                       std::nullopt, RuleValueNumberInput::decimal);
    return schema;
}

const RuleValueSchema& RuleValueSchema::processIdentifier() {
    static const RuleValueSchema schema = numberSchema(choiceOperators(), Display::numberField, std::nullopt,
                                                       std::nullopt, RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::coordinate() {
    static const RuleValueSchema schema = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                       wholeFrom(0), RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::count() {
    static const RuleValueSchema schema = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                       wholeFrom(0), RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::compactCount() {
    static const RuleValueSchema schema =
        numberSchema(numberOperators(), Display::compactNumberField, std::nullopt, wholeFrom(0),
                     RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::positiveCount() {
    static const RuleValueSchema schema = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                       wholeFrom(1), RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::percentage() {
    static const RuleValueSchema schema =
        numberSchema(numberOperators(), Display::numberField, percentUnit(), RuleValueRange{0, 100, 1},
                     RuleValueNumberInput::integer);
    return schema;
}

const RuleValueSchema& RuleValueSchema::seconds() {
    static const RuleValueSchema schema =
        numberSchema(numberOperators(), Display::numberField,
                     RuleValueUnit{QStringLiteral("seconds"), QStringLiteral("Seconds"), QStringLiteral("s")},
                     RuleValueRange{0, std::nullopt, std::nullopt}, RuleValueNumberInput::decimal);
    return schema;
}

// Dates, times and schedule fields

const RuleValueSchema& RuleValueSchema::date() {
    static const RuleValueSchema schema(Type::date);
    return schema;
}

const RuleValueSchema& RuleValueSchema::dateTime() {
    static const RuleValueSchema schema(
        Init{.valueType = Type::date, .operators = numberOperators(), .display = Display::dateTimePicker});
    return schema;
}

const RuleValueSchema& RuleValueSchema::time() {
    static const RuleValueSchema schema(Type::time);
    return schema;
}

const RuleValueSchema& RuleValueSchema::scheduleTime() {
    static const RuleValueSchema schema = stringSchema(Display::scheduleTime, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::scheduleStartTime() {
    static const RuleValueSchema schema = stringSchema(Display::scheduleBoundaryTime, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::scheduleEndTime() {
    static const RuleValueSchema schema = stringSchema(Display::scheduleEndBoundaryTime, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::weekdays() {
    static const RuleValueSchema schema = stringSchema(Display::weekdayPicker, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::monthDays() {
    static const RuleValueSchema schema = stringSchema(Display::monthDaysPicker, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::yearlyDates() {
    static const RuleValueSchema schema = stringSchema(Display::yearlyDatesPicker, textOperators());
    return schema;
}

const RuleValueSchema& RuleValueSchema::weekdaySet() {
    static const RuleValueSchema schema = stringSchema(Display::weekdayPicker, {Op::isAnyOf});
    return schema;
}

const RuleValueSchema& RuleValueSchema::monthSet() {
    static const RuleValueSchema schema = stringSchema(Display::monthPicker, {Op::isAnyOf});
    return schema;
}

// Option lists

const RuleValueSchema& RuleValueSchema::colorFormat() {
    static const RuleValueSchema schema = optionSchema(
        {choice("hex", "HEX", "HEX"), choice("rgb", "RGB", "RGB")}, choiceOperators(), Display::compactMenu);
    return schema;
}

RuleValueSchema RuleValueSchema::inputSource(const InputSources* sources) {
    // Operators are derived: choices when sources were found, text operators when none were.
    return RuleValueSchema(Init{.valueType = Type::string,
                                .options = RuleInputSource::options(sources),
                                .display = Display::compactMenu});
}

const RuleValueSchema& RuleValueSchema::imageResizeMode() {
    static const RuleValueSchema schema = optionSchema(
        {choice("fit-within", "Fit Within", "fit within"), choice("percentage", "Percentage", "percentage")},
        noOperators(), Display::segmented);
    return schema;
}

const RuleValueSchema& RuleValueSchema::imageFormat() {
    static const RuleValueSchema schema =
        optionSchema({choice("png", "PNG", "PNG"), choice("jpeg", "JPEG", "JPEG"),
                      choice("heic", "HEIC", "HEIC"), choice("tiff", "TIFF", "TIFF")},
                     noOperators(), Display::segmented);
    return schema;
}

const RuleValueSchema& RuleValueSchema::caseMatching() {
    static const RuleValueSchema schema =
        optionSchema({choice("exact", "Match Case", "with matching case"),
                      choice("ignore", "Ignore Case", "regardless of case")},
                     noOperators(), Display::segmented);
    return schema;
}

const RuleValueSchema& RuleValueSchema::scheduleFrequency() {
    static const RuleValueSchema schema =
        optionSchema({choice("once", "Once", "once"), choice("daily", "Daily", "daily"),
                      choice("weekly", "Weekly", "weekly"), choice("monthly", "Monthly", "monthly"),
                      choice("yearly", "Yearly", "yearly")},
                     noOperators(), Display::scheduleDateTime);
    return schema;
}

const RuleValueSchema& RuleValueSchema::intervalUnit() {
    static const RuleValueSchema schema =
        optionSchema(timeUnitOptions(), noOperators(), Display::compactMenu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::durationUnit() {
    static const RuleValueSchema schema = optionSchema(timeUnitOptions(), noOperators(), Display::menu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::appearance() {
    static const RuleValueSchema schema =
        optionSchema({choice("light", "Light", "light"), choice("dark", "Dark", "dark")}, choiceOperators(),
                     Display::menu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::contentKind() {
    static const RuleValueSchema schema = optionSchema(
        {choice("text", "Text", "text"), choice("file", "File", "file"), choice("image", "Image", "image"),
         choice("url", "URL", "URL"), choice("unknown", "Unknown", "unknown")},
        std::nullopt, std::nullopt);
    return schema;
}

const RuleValueSchema& RuleValueSchema::textTransform() {
    static const RuleValueSchema schema = [] {
        QList<RuleValueOption> options;
        for (RuleTextTransform transform : allCases<RuleTextTransform>()) {
            options.append(textTransformOptions(transform));
        }
        return optionSchema(std::move(options), choiceOperators(), Display::menu);
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::language() {
    static const RuleValueSchema schema = [] {
        static const struct {
            const char* key;
            const char* title;
        } kLanguages[] = {
            {"en", "English"},
            {"zh-Hans", "Chinese (Simplified)"},
            {"zh-Hant", "Chinese (Traditional)"},
            {"ja", "Japanese"},
            {"ko", "Korean"},
            {"es", "Spanish"},
            {"fr", "French"},
            {"de", "German"},
            {"it", "Italian"},
            {"pt", "Portuguese (Brazil)"},
            {"ru", "Russian"},
            {"th", "Thai"},
            {"tr", "Turkish"},
            {"uk", "Ukrainian"},
            {"vi", "Vietnamese"},
        };
        QList<RuleValueOption> options;
        for (const auto& entry : kLanguages) {
            options.append(choice(entry.key, entry.title, entry.title));
        }
        return optionSchema(std::move(options), std::nullopt, std::nullopt);
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::folderChange() {
    static const RuleValueSchema schema =
        optionSchema({choice("added", "Added", "added"), choice("removed", "Removed", "removed"),
                      choice("renamed", "Renamed", "renamed")},
                     std::nullopt, std::nullopt);
    return schema;
}

const RuleValueSchema& RuleValueSchema::itemKind() {
    static const RuleValueSchema schema =
        optionSchema({choice("file", "File", "file"), choice("folder", "Folder", "folder")},
                     choiceOperators(), Display::menu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::networkConnectionState() {
    static const RuleValueSchema schema = optionSchema(connectionOptions(), choiceOperators(), Display::menu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::networkInterfaceKind() {
    static const RuleValueSchema schema =
        optionSchema({choice("wifi", "Wi-Fi", "Wi-Fi"), choice("ethernet", "Ethernet", "ethernet"),
                      choice("other", "Other", "other"), choice("unknown", "Unknown", "unknown")},
                     std::nullopt, std::nullopt);
    return schema;
}

const RuleValueSchema& RuleValueSchema::bluetoothConnectionState() {
    static const RuleValueSchema schema = optionSchema(connectionOptions(), choiceOperators(), Display::menu);
    return schema;
}

const RuleValueSchema& RuleValueSchema::powerSource() {
    // A condition on the power source reads "is" or "is not", as on an application.
    static const RuleValueSchema schema = optionSchema(
        {choice("battery", "Battery", "battery"), choice("powerAdapter", "Power Adapter", "power adapter"),
         choice("unknown", "Unknown", "unknown")},
        isOperators(), std::nullopt);
    return schema;
}

const RuleValueSchema& RuleValueSchema::chargingState() {
    static const RuleValueSchema schema =
        optionSchema({choice("charging", "Charging", "starts charging"),
                      choice("notCharging", "Not Charging", "stops charging"),
                      choice("fullyCharged", "Fully Charged", "becomes fully charged")},
                     std::nullopt, std::nullopt);
    return schema;
}

const RuleValueSchema& RuleValueSchema::onOff() {
    static const RuleValueSchema schema = optionSchema(
        {choice("on", "On", "on"), choice("off", "Off", "off")}, choiceOperators(), Display::segmented);
    return schema;
}

const RuleValueSchema& RuleValueSchema::batteryLevelOperator() {
    static const RuleValueSchema schema = [] {
        QList<RuleValueOption> options;
        for (const char* key :
             {"changes", "fallsBelow", "fallsToOrBelow", "reaches", "risesToOrAbove", "risesAbove"}) {
            const QString mode = QString::fromLatin1(key);
            const QString phrase = localizedAppString(QStringLiteral("battery-level.operator.") + mode +
                                                          QStringLiteral(".sentence"),
                                                      numberThresholdModeTitle(mode));
            options.append({mode, capitalizingFirstLetter(phrase), std::nullopt, std::nullopt});
        }
        return optionSchema(std::move(options), noOperators(), Display::menu);
    }();
    return schema;
}

// Structured values

const RuleValueSchema& RuleValueSchema::windowTarget() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema source = optionSchema(
            {
                {QStringLiteral("specific-app"), QStringLiteral("Specific Application"),
                 QStringLiteral(
                     "Choose an application, then choose its last used window or all of its windows."),
                 QStringLiteral("the specified application")},
                {QStringLiteral("all-applications"), QStringLiteral("All Applications"),
                 QStringLiteral("Cycle or arrange windows across all visible applications."),
                 QStringLiteral("all applications")},
                choice("specific-window", "Specific Window", "the specified window"),
            },
            noOperators(), Display::menu);
        const RuleValueSchema scope =
            optionSchema(ruleWindowTargetScopeOptions(), noOperators(), Display::menu);
        QList<RuleValueField> fields{
            field("source", "Source", source, stringValue("specific-app")),
            field("application", "Application", RuleValueSchema::application()),
            field("scope", "Window Scope", scope, stringValue("last-used")),
        };
        fields.append(variableReferenceFields());
        return structured(Display::windowTarget, std::move(fields));
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::window() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema& text = RuleValueSchema::text();
        const RuleValueSchema& points = RuleValueSchema::points();
        return structured(Display::unsupported,
                          {
                              field("application", "Application", RuleValueSchema::application()),
                              field("appName", "App Name", text),
                              field("bundleID", "Bundle ID", text),
                              field("processID", "Process ID", RuleValueSchema::processIdentifier()),
                              field("windowTitle", "Window Title", text),
                              field("windowID", "Window ID", text),
                              field("windowX", "Window X", points),
                              field("windowY", "Window Y", points),
                              field("windowWidth", "Window Width", points),
                              field("windowHeight", "Window Height", points),
                              field("isMinimized", "Is Minimized", RuleValueSchema::boolean()),
                          });
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::windowPosition() {
    static const RuleValueSchema schema =
        structured(Display::windowPosition,
                   {field("preset", "Preset",
                          optionSchema(ruleWindowPositionPresetOptions(), noOperators(), Display::menu),
                          stringValue("left-half"))});
    return schema;
}

const RuleValueSchema& RuleValueSchema::windowSize() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema dimension = numberSchema(numberOperators(), Display::numberField, pointsUnit(),
                                                       wholeFrom(1), RuleValueNumberInput::integer);
        return structured(Display::windowSize,
                          {field("width", "Width", dimension), field("height", "Height", dimension)});
    }();
    return schema;
}

RuleValueSchema RuleValueSchema::makeFileResource(const QString& pathTitle,
                                                  const RuleValueSchema& pathSchema) {
    QList<RuleValueField> fields{
        field("source", "Source", RuleValueSchema::text()),
        {QStringLiteral("path"), pathTitle, pathSchema, std::nullopt},
    };
    fields.append(variableReferenceFields());
    return structured(Display::fileResource, std::move(fields));
}

const RuleValueSchema& RuleValueSchema::fileResource() {
    static const RuleValueSchema schema =
        makeFileResource(QStringLiteral("File"), RuleValueSchema::filePath());
    return schema;
}

const RuleValueSchema& RuleValueSchema::folderResource() {
    static const RuleValueSchema schema =
        makeFileResource(QStringLiteral("Folder"), RuleValueSchema::folderPath());
    return schema;
}

const RuleValueSchema& RuleValueSchema::fileOrFolderResource() {
    static const RuleValueSchema schema =
        makeFileResource(QStringLiteral("File or Folder"), RuleValueSchema::fileOrFolderPath());
    return schema;
}

const RuleValueSchema& RuleValueSchema::openApplication() {
    static const RuleValueSchema schema = [] {
        QList<RuleValueField> fields{
            field("source", "Source", RuleValueSchema::text()),
            field("application", "Application", RuleValueSchema::application()),
        };
        fields.append(variableReferenceFields());
        return structured(Display::openApplication, std::move(fields));
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::imageSource() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema& text = RuleValueSchema::text();
        QList<RuleValueField> fields{
            field("source", "Source", text),
            field("path", "Image", text),
            field("folderPath", "Folder", text),
            field("nameFilter", "Name", RuleValueSchema(Type::dictionary)),
            field("typeFilter", "Type", text),
        };
        fields.append(variableReferenceFields());
        return structured(Display::imageSource, std::move(fields));
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::audioOutputDevice() {
    static const RuleValueSchema schema =
        structured(Display::audioOutputDevicePicker, {field("uid", "Device UID", RuleValueSchema::text()),
                                                      field("name", "Device Name", RuleValueSchema::text())});
    return schema;
}

const RuleValueSchema& RuleValueSchema::imageResize() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema dimension =
            numberSchema(numberOperators(), Display::numberField, std::nullopt, RuleValueRange{1, 32768, 1},
                         RuleValueNumberInput::integer);
        const RuleValueSchema scale = numberSchema(numberOperators(), Display::numberField, percentUnit(),
                                                   RuleValueRange{1, 1000, 1}, RuleValueNumberInput::integer);
        // The numeric defaults are numbers, not integers.
        return structured(
            Display::imageResize,
            {
                field("resizeMode", "Resize Mode", RuleValueSchema::imageResizeMode(),
                      stringValue("fit-within")),
                field("maximumWidth", "Maximum Width", dimension, RuleComponentValue::number(1920)),
                field("maximumHeight", "Maximum Height", dimension, RuleComponentValue::number(1080)),
                field("scale", "Scale", scale, RuleComponentValue::number(50)),
            });
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::imageConversion() {
    static const RuleValueSchema schema =
        structured(Display::imageConversion,
                   {field("format", "Format", RuleValueSchema::imageFormat(), stringValue("png"))});
    return schema;
}

const RuleValueSchema& RuleValueSchema::regionPosition() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema mode =
            optionSchema({plainChoice("center", "Center"), plainChoice("coordinates", "Coordinates")},
                         noOperators(), Display::menu);
        const RuleValueSchema coordinate = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                        wholeFrom(0), RuleValueNumberInput::integer, true);
        return structured(Display::regionPosition,
                          {field("positionMode", "Position", mode), field("x", "X", coordinate),
                           field("y", "Y", coordinate)});
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::regionSize() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema mode =
            optionSchema({plainChoice("fixed", "Fixed"), plainChoice("percentage", "Percentage")},
                         noOperators(), Display::menu);
        const RuleValueSchema dimension = numberSchema(numberOperators(), Display::numberField, std::nullopt,
                                                       wholeFrom(1), RuleValueNumberInput::integer);
        return structured(Display::regionSize,
                          {field("sizeMode", "Size", mode), field("width", "Width", dimension),
                           field("height", "Height", dimension)});
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::pointTarget() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema kind =
            optionSchema({choice("screen", "Screen", "screen"), choice("window", "Window", "window")},
                         noOperators(), Display::menu);
        const RuleValueSchema unit = optionSchema(
            {choice("fixed", "Fixed (pt)", "points"), choice("percentage", "Percentage (%)", "percent")},
            noOperators(), Display::menu);
        const RuleValueSchema window(
            Init{.valueType = Type::dictionary, .operators = noOperators(), .display = Display::unsupported});
        return structured(Display::pointTarget, {
                                                    field("kind", "Target", kind),
                                                    field("coordinateMode", "Unit", unit),
                                                    field("screen", "Screen", RuleValueSchema::screen()),
                                                    field("window", "Window", window),
                                                    field("x", "X", RuleValueSchema::coordinate()),
                                                    field("y", "Y", RuleValueSchema::coordinate()),
                                                });
    }();
    return schema;
}

const RuleValueSchema& RuleValueSchema::keyboardInputSequence() {
    static const RuleValueSchema schema = [] {
        const RuleValueSchema source =
            optionSchema({choice("text", "Text", "text"), choice("key", "Record Keystroke", "key")},
                         choiceOperators(), Display::menu);
        return structured(Display::keyboardInputSequence,
                          {
                              field("source", "Source", source, stringValue("text")),
                              field("text", "Text", RuleValueSchema::text()),
                              field("keystroke", "Keystroke", RuleValueSchema::text()),
                          },
                          RuleValueCardinality::multiple, Type::array);
    }();
    return schema;
}

namespace {

QList<RuleValueField> textOrVariableFields() {
    const RuleValueSchema source = optionSchema(
        {choice("custom-text", "Text", "custom text"), choice("variable", "Choose Variable", "variable")},
        choiceOperators(), Display::menu);
    QList<RuleValueField> fields{
        field("source", "Source", source, stringValue("custom-text")),
        field("text", "Text", RuleValueSchema::text()),
    };
    fields.append(variableReferenceFields());
    return fields;
}

} // namespace

RuleValueSchema RuleValueSchema::textOrVariableSource(RuleValueCardinality cardinality) {
    return structured(Display::textComposition, textOrVariableFields(), cardinality, Type::array);
}

const RuleValueSchema& RuleValueSchema::stringComposition() {
    static const RuleValueSchema schema = structured(Display::stringComposition, textOrVariableFields(),
                                                     RuleValueCardinality::single, Type::array);
    return schema;
}

const RuleValueSchema& RuleValueSchema::batteryLevelCondition() {
    static const RuleValueSchema schema = structured(
        Display::numberCondition,
        {
            field("operator", "Operator", RuleValueSchema::batteryLevelOperator(), stringValue("changes")),
            {QStringLiteral("value"),
             localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value")),
             RuleValueSchema::percentage(), std::nullopt},
        });
    return schema;
}

} // namespace mivo
