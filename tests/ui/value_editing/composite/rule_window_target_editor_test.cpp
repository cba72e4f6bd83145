#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_window_target_editor.h"

namespace mivo {
namespace {

using namespace test;

RuleWindowTargetInlineEditor editorOver(RecordedValue& stored,
                                        const QString& componentKey = "action.window.close") {
    return {.schema = RuleValueSchema::windowTarget(),
            .value = stored.binding(),
            .scope = {},
            .pickerParameterID = {},
            .pickerID = "id:window",
            .restrictsToLastUsedWindow = componentKey == "action.window.set-full-screen",
            .componentKey = componentKey};
}

QStringList optionIDs(const RuleInlineEnumPickerConfiguration& configuration) {
    QStringList ids;
    for (const RuleValueMenuOption& option : configuration.options) {
        ids.append(option.id);
    }
    return ids;
}

TEST(WindowTargetEditor, ShowsTheDecodedTargetWithoutWriting) {
    struct Case {
        const char* name;
        RuleComponentValue stored;
        QString source;
        QStringList sources;
        QString application;
        std::optional<QString> scope;
    };
    const QStringList appAndWindow{"specific-app", "specific-window"};
    const Case cases[] = {
        {"empty", {}, "the specified application", appAndWindow, "Application", "last used window"},
        {"not a dictionary", text("x"), "the specified application", appAndWindow, "Application",
         "last used window"},
        {"unknown source", dictionary({{"source", text("every-window")}}), "the specified application",
         appAndWindow, "Application", "last used window"},
        {"all windows of an application",
         dictionary({{"source", text("specific-app")}, {"scope", text("all-windows")}}),
         "the specified application", appAndWindow, "Application", "all windows"},
        {"all applications",
         dictionary({{"source", text("all-applications")}}),
         "all applications",
         {"specific-app", "all-applications", "specific-window"},
         "Application",
         std::nullopt},
        {"a window", dictionary({{"source", text("specific-window")}}), "the specified window", appAndWindow,
         "Application", std::nullopt},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.stored);
        const RuleWindowTargetInlineEditor editor = editorOver(stored);
        EXPECT_EQ(editor.sourcePicker().title, c.source) << c.name;
        EXPECT_EQ(optionIDs(editor.sourcePicker()), c.sources) << c.name;
        EXPECT_EQ(editor.applicationTitle(), c.application) << c.name;
        const auto scope = editor.scopePicker();
        EXPECT_EQ(scope ? std::optional(scope->title) : std::nullopt, c.scope) << c.name;
        editor.normalizeScope();
        EXPECT_TRUE(stored.writes.isEmpty()) << c.name;
    }
}

TEST(WindowTargetEditor, SwitchingTheSourceDropsTheEarlierChoice) {
    RuleApplicationReference editorApp;
    editorApp.name = QStringLiteral("Text Editor");
    editorApp.path = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");
    RecordedValue stored(dictionary({{"source", text("all-applications")}}));
    const RuleWindowTargetInlineEditor editor = editorOver(stored);

    editor.source().set("specific-window");
    EXPECT_EQ(stored.value, dictionary({{"source", text("specific-window")}}));
    EXPECT_EQ(optionIDs(editor.sourcePicker()), QStringList({"specific-app", "specific-window"}));

    editor.source().set("specific-app");
    editor.application().set(editorApp);
    EXPECT_EQ(editor.applicationTitle(), "Text Editor");
    editor.scopeSelection().set("all-windows");
    EXPECT_EQ(editor.target().scope, RuleWindowTargetScope::all);
    editor.source().set("specific-window");
    editor.source().set("specific-app");
    EXPECT_EQ(editor.target().application, std::nullopt) << "switching away and back forgets the application";

    const qsizetype writes = stored.writes.size();
    editor.source().set("nowhere");
    editor.scopeSelection().set("some-windows");
    EXPECT_EQ(stored.writes.size(), writes) << "unknown keys write nothing";
}

TEST(WindowTargetEditor, TheActionDecidesScopesAndWindowVariables) {
    // Full screen takes only the last used window, and rewrites an all-windows scope.
    RecordedValue fullScreen(dictionary({{"source", text("specific-app")}, {"scope", text("all-windows")}}));
    const RuleWindowTargetInlineEditor restricted = editorOver(fullScreen, "action.window.set-full-screen");
    EXPECT_EQ(optionIDs(*restricted.scopePicker()), QStringList({"last-used"}));
    restricted.normalizeScope();
    EXPECT_EQ(fullScreen.value, dictionary({{"source", text("specific-app")}, {"scope", text("last-used")}}));
    RecordedValue otherAction(dictionary({{"source", text("specific-app")}, {"scope", text("all-windows")}}));
    const RuleWindowTargetInlineEditor free = editorOver(otherAction);
    EXPECT_EQ(optionIDs(*free.scopePicker()), QStringList({"last-used", "all-windows"}));
    free.normalizeScope();
    EXPECT_TRUE(otherAction.writes.isEmpty());

    struct Case {
        const char* componentKey;
        RuleAvailableVariable variable;
        bool offered;
    };
    const Case cases[] = {
        {"action.window.activate", variableWith("common.focused-window", RuleValueSchema::window()), false},
        {"action.window.activate", variableWith("common.frontmost-window", RuleValueSchema::window()), true},
        {"action.window.close", variableWith("common.focused-window", RuleValueSchema::window()), true},
        {"action.window.close", variableWith("common.focused-window", RuleValueSchema::text()), false},
    };
    for (const Case& c : cases) {
        RecordedValue stored;
        EXPECT_EQ(editorOver(stored, c.componentKey).supportsVariable(c.variable), c.offered)
            << c.componentKey << " " << c.variable.reference.key.toStdString();
    }

    RecordedValue window(dictionary({{"source", text("specific-window")}}));
    editorOver(window).variable().set(commonReference("common.focused-window"));
    EXPECT_EQ(editorOver(window).target().variable, commonReference("common.focused-window"));
}

} // namespace
} // namespace mivo
