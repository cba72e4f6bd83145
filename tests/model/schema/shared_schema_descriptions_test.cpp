// The catalogue describes the shared schemas it copies under names of its own (weekdaySet is
// its "anyOfWeekdays", hotKey its "hotkey", ...). Built-in schemas are recognised by equality,
// so every shared schema is rebuilt here, field by field, from the catalogue's description and
// compared with the accessor. Nothing below is derived: every field is spelled out.

#include "model/qt_printers.h"
#include "model/schema/rule_value_schema.h"
#include "platform/sim/simulated_input_sources.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

using Op = RuleValueOperator;
using D = RuleValueDisplay;
using T = RuleValueType;
using S = RuleValueSchema;
using Card = RuleValueCardinality;
using Input = RuleValueNumberInput;

const QList<Op> kText{Op::equals,     Op::notEquals, Op::contains,     Op::doesNotContain,
                      Op::startsWith, Op::endsWith,  Op::matchesRegex, Op::isEmpty};
const QList<Op> kCompare{Op::equals,          Op::notEquals,   Op::lessThan,
                         Op::lessThanOrEqual, Op::greaterThan, Op::greaterThanOrEqual};
const QList<Op> kChoice{Op::equals, Op::notEquals};
const QList<Op> kNone{};

// Every field given; nothing left to derive.
S full(T type, Card cardinality, QList<RuleValueOption> options, std::optional<QList<RuleValueField>> fields,
       QList<Op> operators, D display, std::optional<RuleValueUnit> unit = std::nullopt,
       std::optional<RuleValueRange> range = std::nullopt, Input input = Input::decimal,
       bool nullable = false) {
    return S(S::Init{type, cardinality, std::move(options), std::move(fields), std::move(operators), display,
                     std::move(unit), range, input, nullable});
}

S plain(T type, QList<Op> operators, D display) {
    return full(type, Card::single, {}, std::nullopt, std::move(operators), display);
}

S menuOf(QList<RuleValueOption> options, QList<Op> operators, D display) {
    return full(T::string, Card::single, std::move(options), std::nullopt, std::move(operators), display);
}

S dictionaryOf(D display, QList<RuleValueField> fields) {
    return full(T::dictionary, Card::single, {}, std::move(fields), kNone, display);
}

RuleValueOption opt(const char* key, const char* title, std::optional<QString> sentence = std::nullopt,
                    std::optional<QString> description = std::nullopt) {
    return {key, title, std::move(description), std::move(sentence)};
}

RuleValueField member(const char* id, const char* title, S schema,
                      std::optional<RuleComponentValue> value = {}) {
    return {id, title, std::move(schema), std::move(value)};
}

RuleComponentValue str(const char* text) { return RuleComponentValue::string(text); }

// The catalogue's own descriptions of the plain schemas that others are built from.
S text() { return plain(T::string, kText, D::textField); }
S application() { return plain(T::application, {Op::isApplication, Op::isNotApplication}, D::appPicker); }
S boolean() { return plain(T::boolean, {Op::isTrue, Op::isFalse}, D::checkbox); }
S points() {
    return full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField,
                RuleValueUnit{"points", "Points", QStringLiteral("pt")});
}
S processIdentifier() {
    return full(T::number, Card::single, {}, std::nullopt, kChoice, D::numberField, {}, {}, Input::integer);
}
S percentage() {
    return full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField,
                RuleValueUnit{"percent", "Percent", QStringLiteral("%")}, RuleValueRange{0, 100, 1},
                Input::integer);
}
S fromZero(D display) {
    return full(T::number, Card::single, {}, std::nullopt, kCompare, display, {}, RuleValueRange{0, {}, 1},
                Input::integer);
}
S screen() { return plain(T::string, kText, D::screenPicker); }
S pathSchema(D display) { return plain(T::string, {Op::equals, Op::notEquals, Op::isEmpty}, display); }

QList<RuleValueField> referenceMembers() {
    return {member("variableSource", "Variable Source", text()),
            member("producerNodeID", "Producer Node ID", text()),
            member("producerInstanceID", "Producer Instance ID", text()),
            member("variableKey", "Variable Key", text())};
}

QList<RuleValueField> withReferences(QList<RuleValueField> fields) {
    fields.append(referenceMembers());
    return fields;
}

S fileResourceShape(const char* title, S path) {
    return dictionaryOf(D::fileResource, withReferences({member("source", "Source", text()),
                                                         member("path", title, std::move(path))}));
}

QList<RuleValueField> compositionMembers() {
    const S source =
        menuOf({opt("custom-text", "Text", "custom text"), opt("variable", "Choose Variable", "variable")},
               kChoice, D::menu);
    return withReferences(
        {member("source", "Source", source, str("custom-text")), member("text", "Text", text())});
}

QList<RuleValueOption> timeUnits() {
    return {opt("seconds", "Seconds", "seconds"), opt("minutes", "Minutes", "minutes"),
            opt("hours", "Hours", "hours")};
}

S batteryLevelOperator() {
    return menuOf({opt("changes", "Changes"), opt("fallsBelow", "Falls below"),
                   opt("fallsToOrBelow", "Falls to or below"), opt("reaches", "Reaches"),
                   opt("risesToOrAbove", "Rises to or above"), opt("risesAbove", "Rises above")},
                  kNone, D::menu);
}

struct Described {
    const char* catalogueName;
    const S& accessor;
    S described;
};

std::vector<Described> describedSchemas() {
    const S region = full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField, {},
                          RuleValueRange{0, {}, 1}, Input::integer, true);
    const S regionSide = full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField, {},
                              RuleValueRange{1, {}, 1}, Input::integer);
    const S resizeSide = full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField, {},
                              RuleValueRange{1, 32768, 1}, Input::integer);
    const S resizeScale = full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField,
                               RuleValueUnit{"percent", "Percent", QStringLiteral("%")},
                               RuleValueRange{1, 1000, 1}, Input::integer);
    const S resizeMode =
        menuOf({opt("fit-within", "Fit Within", "fit within"), opt("percentage", "Percentage", "percentage")},
               kNone, D::segmented);
    const S imageFormat = menuOf({opt("png", "PNG", "PNG"), opt("jpeg", "JPEG", "JPEG"),
                                  opt("heic", "HEIC", "HEIC"), opt("tiff", "TIFF", "TIFF")},
                                 kNone, D::segmented);
    const QList<RuleValueOption> connection{opt("connected", "Connected", "connected"),
                                            opt("disconnected", "Disconnected", "disconnected")};

    return {
        {"anyOfMonths", S::monthSet(), plain(T::string, {Op::isAnyOf}, D::monthPicker)},
        {"anyOfWeekdays", S::weekdaySet(), plain(T::string, {Op::isAnyOf}, D::weekdayPicker)},
        {"appearance", S::appearance(),
         menuOf({opt("light", "Light", "light"), opt("dark", "Dark", "dark")}, kChoice, D::menu)},
        {"appleScriptSource", S::appleScript(), plain(T::dictionary, {Op::exists}, D::appleScriptEditor)},
        {"application", S::application(), application()},
        {"applicationList", S::applicationList(),
         full(T::array, Card::multiple, {}, std::nullopt, kNone, D::applicationList)},
        {"audioOutputDevice", S::audioOutputDevice(),
         dictionaryOf(D::audioOutputDevicePicker,
                      {member("uid", "Device UID", text()), member("name", "Device Name", text())})},
        {"batteryLevelCondition", S::batteryLevelCondition(),
         dictionaryOf(D::numberCondition,
                      {member("operator", "Operator", batteryLevelOperator(), str("changes")),
                       member("value", "Value", percentage())})},
        {"batteryLevelOperator", S::batteryLevelOperator(), batteryLevelOperator()},
        {"boolean", S::boolean(), boolean()},
        {"captureTarget", S::captureTarget(), plain(T::dictionary, kNone, D::captureTarget)},
        {"caseMode", S::caseMatching(),
         menuOf({opt("exact", "Match Case", "with matching case"),
                 opt("ignore", "Ignore Case", "regardless of case")},
                kNone, D::segmented)},
        {"chargingState", S::chargingState(),
         menuOf({opt("charging", "Charging", "starts charging"),
                 opt("notCharging", "Not Charging", "stops charging"),
                 opt("fullyCharged", "Fully Charged", "becomes fully charged")},
                kChoice, D::menu)},
        {"clipboardContentType", S::contentKind(),
         menuOf({opt("text", "Text", "text"), opt("file", "File", "file"), opt("image", "Image", "image"),
                 opt("url", "URL", "URL"), opt("unknown", "Unknown", "unknown")},
                kChoice, D::menu)},
        {"colorFormat", S::colorFormat(),
         menuOf({opt("hex", "HEX", "HEX"), opt("rgb", "RGB", "RGB")}, kChoice, D::compactMenu)},
        {"connectionStatus (network)", S::networkConnectionState(), menuOf(connection, kChoice, D::menu)},
        {"connectionStatus (Bluetooth)", S::bluetoothConnectionState(), menuOf(connection, kChoice, D::menu)},
        {"count", S::count(), fromZero(D::numberField)},
        {"date", S::date(), plain(T::date, kCompare, D::datePicker)},
        {"dateTime", S::dateTime(), plain(T::date, kCompare, D::dateTimePicker)},
        {"durationUnit", S::durationUnit(), menuOf(timeUnits(), kNone, D::menu)},
        {"fileItemKind", S::itemKind(),
         menuOf({opt("file", "File", "file"), opt("folder", "Folder", "folder")}, kChoice, D::menu)},
        {"fileOrFolderPath", S::fileOrFolderPath(), pathSchema(D::fileOrFolderPath)},
        {"fileResource", S::fileResource(), fileResourceShape("File", pathSchema(D::filePath))},
        {"fileOrFolderResource", S::fileOrFolderResource(),
         fileResourceShape("File or Folder", pathSchema(D::fileOrFolderPath))},
        {"folderResource", S::folderResource(), fileResourceShape("Folder", pathSchema(D::folderPicker))},
        {"filePath", S::filePath(), pathSchema(D::filePath)},
        {"folderChange", S::folderChange(),
         menuOf({opt("added", "Added", "added"), opt("removed", "Removed", "removed"),
                 opt("renamed", "Renamed", "renamed")},
                kChoice, D::menu)},
        {"folderPath", S::folderPath(), pathSchema(D::folderPicker)},
        {"hotkey", S::hotKey(), plain(T::string, kText, D::shortcut)},
        {"imageConversion", S::imageConversion(),
         dictionaryOf(D::imageConversion, {member("format", "Format", imageFormat, str("png"))})},
        {"imageFilePath", S::imageFilePath(), pathSchema(D::imageFilePath)},
        {"imageFormat", S::imageFormat(), imageFormat},
        {"imageResize", S::imageResize(),
         dictionaryOf(
             D::imageResize,
             {member("resizeMode", "Resize Mode", resizeMode, str("fit-within")),
              member("maximumWidth", "Maximum Width", resizeSide, RuleComponentValue::number(1920)),
              member("maximumHeight", "Maximum Height", resizeSide, RuleComponentValue::number(1080)),
              member("scale", "Scale", resizeScale, RuleComponentValue::number(50))})},
        {"imageSource", S::imageSource(),
         dictionaryOf(
             D::imageSource,
             withReferences({member("source", "Source", text()), member("path", "Image", text()),
                             member("folderPath", "Folder", text()),
                             member("nameFilter", "Name", plain(T::dictionary, {Op::exists}, D::unsupported)),
                             member("typeFilter", "Type", text())}))},
        {"intervalUnit", S::intervalUnit(), menuOf(timeUnits(), kNone, D::compactMenu)},
        {"intervalValue", S::compactCount(), fromZero(D::compactNumberField)},
        {"keyboardInputSequence", S::keyboardInputSequence(),
         full(T::array, Card::multiple, {},
              QList<RuleValueField>{
                  member("source", "Source",
                         menuOf({opt("text", "Text", "text"), opt("key", "Record Keystroke", "key")}, kChoice,
                                D::menu),
                         str("text")),
                  member("text", "Text", text()), member("keystroke", "Keystroke", text())},
              kNone, D::keyboardInputSequence)},
        {"monthDays", S::monthDays(), plain(T::string, kText, D::monthDaysPicker)},
        {"networkInterfaceType", S::networkInterfaceKind(),
         menuOf({opt("wifi", "Wi-Fi", "Wi-Fi"), opt("ethernet", "Ethernet", "ethernet"),
                 opt("other", "Other", "other"), opt("unknown", "Unknown", "unknown")},
                kChoice, D::menu)},
        {"number", S::number(), plain(T::number, kCompare, D::numberField)},
        {"onOff", S::onOff(),
         menuOf({opt("on", "On", "on"), opt("off", "Off", "off")}, kChoice, D::segmented)},
        {"openApplication", S::openApplication(),
         dictionaryOf(D::openApplication,
                      withReferences({member("source", "Source", text()),
                                      member("application", "Application", application())}))},
        {"percentage", S::percentage(), percentage()},
        {"pointCoordinate", S::coordinate(), fromZero(D::numberField)},
        {"points", S::points(), points()},
        {"pointTarget", S::pointTarget(),
         dictionaryOf(D::pointTarget,
                      {member("kind", "Target",
                              menuOf({opt("screen", "Screen", "screen"), opt("window", "Window", "window")},
                                     kNone, D::menu)),
                       member("coordinateMode", "Unit",
                              menuOf({opt("fixed", "Fixed (pt)", "points"),
                                      opt("percentage", "Percentage (%)", "percent")},
                                     kNone, D::menu)),
                       member("screen", "Screen", screen()),
                       member("window", "Window", plain(T::dictionary, kNone, D::unsupported)),
                       member("x", "X", fromZero(D::numberField)),
                       member("y", "Y", fromZero(D::numberField))})},
        {"powerSource", S::powerSource(),
         menuOf({opt("battery", "Battery", "battery"), opt("powerAdapter", "Power Adapter", "power adapter"),
                 opt("unknown", "Unknown", "unknown")},
                {Op::isApplication, Op::isNotApplication}, D::menu)},
        {"processIdentifier", S::processIdentifier(), processIdentifier()},
        {"regionPosition", S::regionPosition(),
         dictionaryOf(
             D::regionPosition,
             {member("positionMode", "Position",
                     menuOf({opt("center", "Center"), opt("coordinates", "Coordinates")}, kNone, D::menu)),
              member("x", "X", region), member("y", "Y", region)})},
        {"regionSize", S::regionSize(),
         dictionaryOf(
             D::regionSize,
             {member("sizeMode", "Size",
                     menuOf({opt("fixed", "Fixed"), opt("percentage", "Percentage")}, kNone, D::menu)),
              member("width", "Width", regionSide), member("height", "Height", regionSide)})},
        {"resizeMode", S::imageResizeMode(), resizeMode},
        {"runningApplication", S::runningApplication(), plain(T::application, {Op::isRunning}, D::appPicker)},
        {"scheduleEndTime", S::scheduleEndTime(), plain(T::string, kText, D::scheduleEndBoundaryTime)},
        {"scheduleFrequency", S::scheduleFrequency(),
         menuOf({opt("once", "Once", "once"), opt("daily", "Daily", "daily"),
                 opt("weekly", "Weekly", "weekly"), opt("monthly", "Monthly", "monthly"),
                 opt("yearly", "Yearly", "yearly")},
                kNone, D::scheduleDateTime)},
        {"scheduleStartTime", S::scheduleStartTime(), plain(T::string, kText, D::scheduleBoundaryTime)},
        {"scheduleTime", S::scheduleTime(), plain(T::string, kText, D::scheduleTime)},
        {"screen", S::screen(), screen()},
        {"seconds", S::seconds(),
         full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField,
              RuleValueUnit{"seconds", "Seconds", QStringLiteral("s")}, RuleValueRange{0, {}, {}})},
        {"shellScriptSource", S::shellScript(), plain(T::dictionary, {Op::exists}, D::shellScriptEditor)},
        {"shortcut", S::shortcutsAppShortcut(), plain(T::string, kNone, D::shortcutPicker)},
        {"stringComposition", S::stringComposition(),
         full(T::array, Card::single, {}, compositionMembers(), kNone, D::stringComposition)},
        {"text", S::text(), text()},
        {"textList", S::textList(),
         plain(T::stringList, {Op::contains, Op::doesNotContain, Op::isEmpty}, D::tokenList)},
        {"textTransform", S::textTransform(),
         menuOf({opt("trim", "Trim Whitespace", "trim whitespace"),
                 opt("uppercase", "Uppercase", "uppercase"), opt("lowercase", "Lowercase", "lowercase"),
                 opt("capitalizeWords", "Capitalize Words", "capitalize words"),
                 opt("normalizeLineEndings", "Normalize Line Endings", "normalize line endings"),
                 opt("base64Encode", "Base64 Encode", "Base64 encode"),
                 opt("base64Decode", "Base64 Decode", "Base64 decode"),
                 opt("urlEncode", "URL Encode", "URL encode"), opt("urlDecode", "URL Decode", "URL decode")},
                kChoice, D::menu)},
        {"time", S::time(), plain(T::time, kCompare, D::timePicker)},
        {"translationLanguage", S::language(),
         menuOf(
             {opt("en", "English", "English"), opt("zh-Hans", "Chinese (Simplified)", "Chinese (Simplified)"),
              opt("zh-Hant", "Chinese (Traditional)", "Chinese (Traditional)"),
              opt("ja", "Japanese", "Japanese"), opt("ko", "Korean", "Korean"),
              opt("es", "Spanish", "Spanish"), opt("fr", "French", "French"), opt("de", "German", "German"),
              opt("it", "Italian", "Italian"), opt("pt", "Portuguese (Brazil)", "Portuguese (Brazil)"),
              opt("ru", "Russian", "Russian"), opt("th", "Thai", "Thai"), opt("tr", "Turkish", "Turkish"),
              opt("uk", "Ukrainian", "Ukrainian"), opt("vi", "Vietnamese", "Vietnamese")},
             kChoice, D::menu)},
        {"typedString", S::typedString(), plain(T::string, kText, D::typedString)},
        {"urlApplication", S::urlApplication(), plain(T::application, kNone, D::urlApplicationPicker)},
        {"weekdays", S::weekdays(), plain(T::string, kText, D::weekdayPicker)},
        {"wholeNumberFromOne", S::positiveCount(),
         full(T::number, Card::single, {}, std::nullopt, kCompare, D::numberField, {},
              RuleValueRange{1, {}, 1}, Input::integer)},
        {"windowSnapshot", S::window(),
         dictionaryOf(D::unsupported,
                      {member("application", "Application", application()),
                       member("appName", "App Name", text()), member("bundleID", "Bundle ID", text()),
                       member("processID", "Process ID", processIdentifier()),
                       member("windowTitle", "Window Title", text()), member("windowID", "Window ID", text()),
                       member("windowX", "Window X", points()), member("windowY", "Window Y", points()),
                       member("windowWidth", "Window Width", points()),
                       member("windowHeight", "Window Height", points()),
                       member("isMinimized", "Is Minimized", boolean())})},
        {"windowTarget", S::windowTarget(),
         dictionaryOf(
             D::windowTarget,
             withReferences(
                 {member(
                      "source", "Source",
                      menuOf(
                          {opt("specific-app", "Specific Application",
                               QStringLiteral("the specified application"),
                               QStringLiteral(
                                   "Choose an application, then choose its last used window or all "
                                   "of its windows.")),
                           opt("all-applications", "All Applications", QStringLiteral("all applications"),
                               QStringLiteral("Cycle or arrange windows across all visible applications.")),
                           opt("specific-window", "Specific Window", "the specified window")},
                          kNone, D::menu),
                      str("specific-app")),
                  member("application", "Application", application()),
                  member("scope", "Window Scope",
                         menuOf({opt("last-used", "Last Used Window", "last used window"),
                                 opt("all-windows", "All Windows", "all windows")},
                                kNone, D::menu),
                         str("last-used"))}))},
        {"yearlyDates", S::yearlyDates(), plain(T::string, kText, D::yearlyDatesPicker)},
    };
}

} // namespace

TEST(SharedSchemaDescriptionsTest, CatalogueDescriptionsEqualTheBuiltInSchemas) {
    installLocalizationSettings(nullptr);
    for (const Described& d : describedSchemas()) {
        EXPECT_EQ(d.accessor, d.described) << d.catalogueName;
    }
}

TEST(SharedSchemaDescriptionsTest, BuiltSchemasEqualTheirDescriptions) {
    for (Card cardinality : {Card::single, Card::multiple}) {
        EXPECT_EQ(S::textOrVariableSource(cardinality),
                  full(T::array, cardinality, {}, compositionMembers(), kNone, D::textComposition));
    }
    const SimulatedInputSources sources(QList<InputSourceDescription>{{"xkb:us::eng", "English (US)"}});
    EXPECT_EQ(S::inputSource(&sources),
              menuOf({opt("xkb:us::eng", "English (US)", "English (US)")}, kChoice, D::compactMenu));
    EXPECT_EQ(S::inputSource(nullptr), plain(T::string, kText, D::compactMenu));
}
