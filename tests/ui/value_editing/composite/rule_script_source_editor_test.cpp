#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_script_source_editor.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleScriptSourceValueEditor::Kind;

const RuleParameterDefinition shell = parameterWith("script", RuleValueSchema::shellScript(), "Script");

RuleComponentValue stored(const QString& mode, const QString& script, const QString& path) {
    return dictionary({{"mode", text(mode)}, {"text", text(script)}, {"filePath", text(path)}});
}

TEST(ScriptSourceEditor, ANonDictionaryReadsAsTextAndTheFirstEditStoresAllKeys) {
    CompositeFixture fixture(text("echo"));
    const auto picker = scriptSourceModePicker(shell, fixture.context());
    EXPECT_EQ(picker.configuration.title, "text script");
    EXPECT_EQ(picker.selection.get(), "text-script");
    const auto editor = scriptFileValueEditor(shell, fixture.context());
    EXPECT_EQ(editor.kind, Kind::script);
    EXPECT_EQ(editor.title, "Script");
    EXPECT_EQ(editor.languageTitle, "Shell Script");
    EXPECT_EQ(editor.text.get(), "");
    editor.text.set("ls");
    EXPECT_EQ(fixture.stored.value, stored("text-script", "ls", ""));
}

TEST(ScriptSourceEditor, AnUnknownModeShowsTheScriptAndBecomesTextScriptAtTheFirstEdit) {
    CompositeFixture fixture(stored("remote", "a", "/x.sh"));
    EXPECT_EQ(scriptSourceModePicker(shell, fixture.context()).selection.get(), "text-script");
    const auto editor = scriptFileValueEditor(shell, fixture.context());
    EXPECT_EQ(editor.kind, Kind::script);
    editor.text.set("ab");
    EXPECT_EQ(fixture.stored.value, stored("text-script", "ab", "/x.sh"));
}

TEST(ScriptSourceEditor, SwitchingModesBringsThePathBack) {
    CompositeFixture fixture(stored("script-file", "echo", "/tmp/run.sh"));
    auto picker = scriptSourceModePicker(shell, fixture.context());
    EXPECT_EQ(picker.configuration.title, "script file");
    EXPECT_EQ(picker.configuration.options,
              QList<RuleValueMenuOption>({{"text-script", "Text script"}, {"script-file", "Script file"}}));
    auto editor = scriptFileValueEditor(shell, fixture.context());
    EXPECT_EQ(editor.kind, Kind::file);
    EXPECT_EQ(editor.text.get(), "/tmp/run.sh");
    EXPECT_EQ(editor.fileOptions.panelMessage, "Choose a .sh file.");
    EXPECT_EQ(editor.fileOptions.nameFilters, QStringList{"*.sh"});
    EXPECT_EQ(editor.fileOptions.placeholder, "Enter or choose file");

    picker.selection.set("text-script");
    EXPECT_EQ(fixture.stored.value, stored("text-script", "echo", "/tmp/run.sh"));
    picker.selection.set("neither");
    EXPECT_EQ(fixture.stored.writes.size(), 1);
    picker.selection.set("script-file");
    EXPECT_EQ(scriptFileValueEditor(shell, fixture.context()).text.get(), "/tmp/run.sh");

    const RuleParameterDefinition apple = parameterWith("script", RuleValueSchema::appleScript());
    editor = scriptFileValueEditor(apple, fixture.context());
    EXPECT_EQ(editor.fileOptions.panelMessage, "Choose an .applescript file.");
    EXPECT_EQ(editor.languageTitle, "AppleScript");
}

} // namespace
} // namespace mivo
