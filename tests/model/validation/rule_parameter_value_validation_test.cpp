#include "model/configurations/rule_window_target.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleComponentValue;

RuleParameterDefinition parameter(const QString& id, const QString& title, const RuleValueSchema& schema,
                                  bool isRequired = true) {
    RuleParameterDefinition result;
    result.id = id;
    result.title = title;
    result.valueType = schema.valueType;
    result.schema = schema;
    result.isRequired = isRequired;
    return result;
}

std::optional<QString> check(const QList<RuleParameterDefinition>& parameters,
                             const Value::Dictionary& values,
                             const RuleShortcutCatalogSnapshot& shortcuts = {}) {
    return RuleDraftValidator::validateParameterValues(values, parameters, std::nullopt, std::nullopt,
                                                       shortcuts);
}

TEST(ParameterValueValidationTest, MissingValueMessagesFollowTheEditorAndTitle) {
    struct Case {
        RuleParameterDefinition parameter;
        QString expected;
    };
    const RuleValueSchema menu(RuleValueSchema::Init{
        .valueType = RuleValueType::string,
        .options = {{QStringLiteral("a"), QStringLiteral("A"), std::nullopt, std::nullopt}},
        .display = RuleValueDisplay::menu});
    const std::vector<Case> cases{
        {parameter(QStringLiteral("title"), QStringLiteral("Window Title"), RuleValueSchema::text()),
         QStringLiteral("Enter the window title.")},
        {parameter(QStringLiteral("url"), QStringLiteral("URL"), RuleValueSchema::text()),
         QStringLiteral("Enter the URL.")},
        {parameter(QStringLiteral("text"), QStringLiteral(" Text "), RuleValueSchema::text()),
         QStringLiteral("Enter text.")},
        {parameter(QStringLiteral("mode"), QStringLiteral(" Value "), menu),
         QStringLiteral("Choose an option.")},
        {parameter(QStringLiteral("sound"), QStringLiteral("Choose a Sound"), menu),
         QStringLiteral("Choose a Sound.")},
        {parameter(QStringLiteral("ssid"), QStringLiteral("Wi-Fi  Network"), menu),
         QStringLiteral("Choose the Wi-Fi network.")},
        {parameter(QStringLiteral("file"), QStringLiteral("File"), RuleValueSchema::filePath()),
         QStringLiteral("Choose a file.")},
        // A file resource asks for the kind of item its path picker chooses.
        {parameter(QStringLiteral("file"), QStringLiteral("File"), RuleValueSchema::fileResource()),
         QStringLiteral("Choose a file.")},
        {parameter(QStringLiteral("destinationFolder"), QStringLiteral("Destination Folder"),
                   RuleValueSchema::folderResource()),
         QStringLiteral("Choose a folder.")},
        {parameter(QStringLiteral("fileOrFolder"), QStringLiteral("File or Folder"),
                   RuleValueSchema::fileOrFolderResource()),
         QStringLiteral("Choose a file or folder.")},
        {parameter(QStringLiteral("count"), QStringLiteral("Count"), RuleValueSchema::count()),
         QStringLiteral("Enter the count.")},
        {parameter(QStringLiteral("days"), QStringLiteral("Days"), RuleValueSchema::weekdays()),
         QStringLiteral("Choose at least one day of the week.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter.id.toStdString());
        EXPECT_EQ(check({c.parameter}, {}), c.expected);
    }
}

TEST(ParameterValueValidationTest, WalkStopsAtTheFirstProblemAndSkipsOptionalEmptyValues) {
    const QList<RuleParameterDefinition> parameters{
        parameter(QStringLiteral("note"), QStringLiteral("Note"), RuleValueSchema::text(), false),
        parameter(QStringLiteral("name"), QStringLiteral("Name"), RuleValueSchema::text()),
        parameter(QStringLiteral("file"), QStringLiteral("File"), RuleValueSchema::filePath()),
    };
    EXPECT_EQ(check(parameters, {}), QStringLiteral("Enter the name."));
    EXPECT_EQ(check(parameters, {{QStringLiteral("name"), Value::string(QStringLiteral("x"))}}),
              QStringLiteral("Choose a file."));
    // A value that is there but not usable counts, even for an optional parameter.
    EXPECT_EQ(check(parameters, {{QStringLiteral("note"), Value::integer(3)}}),
              QStringLiteral("Enter the note."));
    EXPECT_EQ(check(parameters, {{QStringLiteral("name"), Value::string(QStringLiteral("x"))},
                                 {QStringLiteral("file"), Value::string(QStringLiteral("/tmp/a"))}}),
              std::nullopt);
}

TEST(ParameterValueValidationTest, ListCountsFollowCardinality) {
    RuleParameterDefinition single =
        parameter(QStringLiteral("apps"), QStringLiteral("Apps"),
                  RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::array}));
    single.acceptsAnyValueType = true;
    const QString message = RuleDraftValidator::missingValueMessage(single);
    EXPECT_EQ(check({single}, {{QStringLiteral("apps"), Value::array({})}}), message);
    EXPECT_EQ(
        check({single}, {{QStringLiteral("apps"), Value::array({Value::integer(1), Value::integer(2)})}}),
        message);
    EXPECT_EQ(check({single}, {{QStringLiteral("apps"), Value::string(QStringLiteral("x"))}}), message);
}

TEST(ParameterValueValidationTest, ScriptFilesGetPreciseMessages) {
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    const RuleParameterDefinition script =
        parameter(QStringLiteral("script"), QStringLiteral("Script"), RuleValueSchema::shellScript());
    const auto fileScript = [](const QString& path) {
        return Value::Dictionary{
            {QStringLiteral("script"),
             Value::dictionary({{QStringLiteral("mode"), Value::string(QStringLiteral("script-file"))},
                                {QStringLiteral("text"), Value::string(QString())},
                                {QStringLiteral("filePath"), Value::string(path)}})}};
    };
    EXPECT_EQ(check({script}, fileScript(text.fileName())),
              QStringLiteral("Choose a shell script file with the .sh extension."));
    EXPECT_EQ(check({script}, fileScript(QString())),
              QStringLiteral("Enter a script file path or choose a file."));
    EXPECT_EQ(check({script}, fileScript(folder.filePath(QStringLiteral("gone.sh")))),
              QStringLiteral("The script file is unavailable. Choose another file or edit the path."));
    const RuleParameterDefinition appleScript =
        parameter(QStringLiteral("script"), QStringLiteral("Script"), RuleValueSchema::appleScript());
    EXPECT_EQ(check({appleScript}, fileScript(text.fileName())),
              QStringLiteral("Choose an AppleScript file with the .applescript extension."));
    // A script typed in place has no file to name; it gets the message of its editor.
    const Value::Dictionary emptyText{
        {QStringLiteral("script"),
         Value::dictionary({{QStringLiteral("mode"), Value::string(QStringLiteral("text-script"))},
                            {QStringLiteral("text"), Value::string(QStringLiteral("  "))}})}};
    EXPECT_EQ(check({script}, emptyText), QStringLiteral("Finish configuring this input."));
}

TEST(ParameterValueValidationTest, UnsupportedRegionModesAreNamedBeforeAnyGenericMessage) {
    const QString position = QStringLiteral("This position mode is unsupported. Choose another option.");
    const QString size = QStringLiteral("This size mode is unsupported. Choose another option.");
    const auto capture = [](const char* positionMode, const char* sizeMode) {
        return Value::dictionary(
            {{QStringLiteral("kind"), Value::string(QStringLiteral("screen"))},
             {QStringLiteral("screenMode"), Value::string(QStringLiteral("specified-area"))},
             {QStringLiteral("positionMode"), Value::string(QString::fromLatin1(positionMode))},
             {QStringLiteral("sizeMode"), Value::string(QString::fromLatin1(sizeMode))},
             {QStringLiteral("x"), Value::integer(1)},
             {QStringLiteral("y"), Value::integer(2)},
             {QStringLiteral("width"), Value::integer(3)},
             {QStringLiteral("height"), Value::integer(4)}});
    };
    struct Case {
        const char* name;
        RuleValueSchema schema;
        Value value;
        QString expected;
    };
    const std::vector<Case> cases{
        {"position", RuleValueSchema::regionPosition(),
         Value::dictionary({{QStringLiteral("positionMode"), Value::string(QStringLiteral("corner"))}}),
         position},
        {"size", RuleValueSchema::regionSize(),
         Value::dictionary({{QStringLiteral("sizeMode"), Value::string(QStringLiteral("ratio"))}}), size},
        {"capture, both held: position first", RuleValueSchema::captureTarget(), capture("corner", "ratio"),
         position},
        {"capture, size held", RuleValueSchema::captureTarget(), capture("coordinates", "ratio"), size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check({parameter(QStringLiteral("region"), QStringLiteral("Region"), c.schema)},
                        {{QStringLiteral("region"), c.value}}),
                  c.expected);
    }
}

TEST(ParameterValueValidationTest, ShortcutMustBeInAListThatWasRead) {
    const RuleParameterDefinition shortcut = parameter(QStringLiteral("shortcut"), QStringLiteral("Shortcut"),
                                                       RuleValueSchema::shortcutsAppShortcut());
    ASSERT_EQ(shortcut.schema.display, RuleValueDisplay::shortcutPicker);
    const Value::Dictionary values{{QStringLiteral("shortcut"), Value::string(QStringLiteral(" Backup "))}};
    RuleShortcutCatalogSnapshot listed;
    listed.state = RuleShortcutCatalogSnapshot::State::available();
    listed.names = {QStringLiteral("Other")};
    EXPECT_EQ(check({shortcut}, values, listed), QStringLiteral("Choose an available Shortcut."));
    listed.names.append(QStringLiteral("Backup"));
    EXPECT_EQ(check({shortcut}, values, listed), std::nullopt);
    EXPECT_EQ(check({shortcut}, values, RuleShortcutCatalogSnapshot{}), std::nullopt);
    EXPECT_EQ(check({shortcut}, values, RuleShortcutCatalogSnapshot::fromListing(std::nullopt)),
              std::nullopt);
}

TEST(ParameterValueValidationTest, WindowVariablesMustBeVisibleWindowsTheActionCanUse) {
    const RuleVariableReference focused{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                        QStringLiteral("common.focused-window")};
    const RuleVariableReference text{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                     QStringLiteral("common.clipboard-text")};
    RuleVariableScope scope;
    RuleAvailableVariable window;
    window.reference = focused;
    window.schema = RuleValueSchema::window();
    RuleAvailableVariable clipboard;
    clipboard.reference = text;
    scope.commonVariables = {window, clipboard};

    const RuleParameterDefinition target =
        parameter(QStringLiteral("window"), QStringLiteral("Window"), RuleValueSchema::windowTarget());
    const auto bound = [&](const RuleVariableReference& reference) {
        RuleWindowTarget value;
        value.source = RuleWindowTargetSource::variable;
        value.variable = reference;
        return Value::Dictionary{{QStringLiteral("window"), value.componentValue()}};
    };
    const auto checkIn = [&](const std::optional<RuleVariableScope>& inScope,
                             const RuleVariableReference& reference, const QString& key) {
        return RuleDraftValidator::validateParameterValues(
            bound(reference), {target}, inScope, RuleComponentKey(key), RuleShortcutCatalogSnapshot{});
    };
    const QString activate = QStringLiteral("action.window.activate");
    const QString close = QStringLiteral("action.window.close");
    EXPECT_EQ(checkIn(scope, focused, close), std::nullopt);
    EXPECT_EQ(checkIn(scope, focused, activate), unavailableVariableIncompleteMessage(focused));
    EXPECT_EQ(checkIn(std::nullopt, focused, close), unavailableVariableIncompleteMessage(focused));
    EXPECT_EQ(checkIn(scope, text, close), unavailableVariableIncompleteMessage(text));
}

TEST(ParameterValueValidationTest, TitlePhrasesSpellAcronyms) {
    EXPECT_EQ(parameterTitlePhrase(QStringLiteral("  JSON  Body URL ids ")),
              QStringLiteral("JSON body URL IDs"));
    EXPECT_EQ(acronymSpelling(QStringLiteral("APPLESCRIPT")), QStringLiteral("AppleScript"));
    EXPECT_EQ(acronymSpelling(QStringLiteral("Folder")), QStringLiteral("folder"));
}

} // namespace
} // namespace mivo
