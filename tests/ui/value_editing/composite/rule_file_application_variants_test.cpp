#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_file_application_variants.h"

namespace mivo {
namespace {

using namespace test;
using FileSystemEditor = RuleInlineValueVariant::FileSystemEditor;
using VariableEditor = RuleInlineValueVariant::VariableEditor;
using ApplicationEditor = RuleInlineValueVariant::ApplicationEditor;

const RuleParameterDefinition fileParameter = parameterWith("file", RuleValueSchema::fileResource());

TEST(FileResourceVariants, PathsAreWrittenWholeAndSurviveSwitchingToAVariable) {
    CompositeFixture fixture;
    auto variants = fileResourceValueVariants(fileParameter, fixture.context());
    EXPECT_EQ(variantIDs(variants), QStringList({"selected", "variable"}));
    EXPECT_EQ(variants.selection.get(), "selected");
    EXPECT_EQ(variantOf(variants, "selected").title, "Enter File Path");
    EXPECT_EQ(editorOf<FileSystemEditor>(variants, "selected").path.get(), "");

    editorOf<FileSystemEditor>(variants, "selected").path.set("/tmp/report.txt");
    EXPECT_EQ(fixture.stored.value,
              dictionary({{"source", text("selected")}, {"path", text("/tmp/report.txt")}}));

    variants.selection.set("variable");
    EXPECT_EQ(fixture.stored.value,
              dictionary({{"source", text("variable")}, {"path", text("/tmp/report.txt")}}));
    variants.selection.set("selected");
    EXPECT_EQ(editorOf<FileSystemEditor>(variants, "selected").path.get(), "/tmp/report.txt");

    const int writes = fixture.stored.writes.size();
    variants.selection.set("elsewhere");
    EXPECT_EQ(fixture.stored.writes.size(), writes);

    editorOf<FileSystemEditor>(variants, "selected").path.set("");
    EXPECT_EQ(fixture.stored.value, dictionary({{"source", text("selected")}}));
}

TEST(FileResourceVariants, ExtraKeysGoAtTheFirstEditAndTheVariableKeepsThePath) {
    CompositeFixture fixture(
        dictionary({{"source", text("selected")}, {"path", text("/a")}, {"extra", text("x")}}));
    const auto variants = fileResourceValueVariants(fileParameter, fixture.context());
    editorOf<VariableEditor>(variants, "variable").selection.set(commonReference("common.clipboard"));
    const RuleComponentValue::Dictionary& stored = *fixture.stored.value.asDictionary();
    EXPECT_FALSE(stored.contains("extra"));
    EXPECT_EQ(stored.at("path"), text("/a"));
    EXPECT_EQ(editorOf<VariableEditor>(variants, "variable").selection.get(),
              commonReference("common.clipboard"));
}

TEST(FileResourceVariants, TextsAndVariablesFollowWhatTheParameterWants) {
    struct Case {
        RuleValueSchema schema;
        QString firstTitle;
        QString placeholder;
        QString message;
        QString variableTitle;
        RuleInlineFileSelectionMode mode;
        QStringList offered;
    };
    const QList<Case> cases = {
        {RuleValueSchema::fileResource(),
         "Enter File Path",
         "File Path",
         "Choose a file.",
         "File Variable",
         RuleInlineFileSelectionMode::file,
         {"file", "image"}},
        {RuleValueSchema::folderResource(),
         "Enter Folder Path",
         "Folder Path",
         "Choose a folder.",
         "Folder Variable",
         RuleInlineFileSelectionMode::folder,
         {"folder"}},
        {RuleValueSchema::fileOrFolderResource(),
         "Enter File or Folder Path",
         "File or Folder Path",
         "Choose a file or folder.",
         "File or Folder Variable",
         RuleInlineFileSelectionMode::fileOrFolder,
         {"file", "image", "folder", "either"}},
        {RuleValueSchema::text(),
         "Enter File or Folder Path",
         "File or Folder Path",
         "Choose a file or folder.",
         "File or Folder Variable",
         RuleInlineFileSelectionMode::fileOrFolder,
         {"file", "image", "folder", "either"}},
    };
    for (const Case& c : cases) {
        CompositeFixture fixture;
        const auto variants = fileResourceValueVariants(parameterWith("p", c.schema), fixture.context());
        const auto& path = editorOf<FileSystemEditor>(variants, "selected");
        const auto& variable = editorOf<VariableEditor>(variants, "variable");
        EXPECT_EQ(variantOf(variants, "selected").title, c.firstTitle);
        EXPECT_EQ(path.placeholder, c.placeholder);
        EXPECT_EQ(path.message, c.message);
        EXPECT_EQ(path.selectionMode, c.mode);
        EXPECT_TRUE(path.allowedContentTypes.isEmpty());
        EXPECT_EQ(variantOf(variants, "variable").title, c.variableTitle);
        EXPECT_EQ(variable.placeholder, c.variableTitle);
        EXPECT_EQ(offeredKeys(variable, variableOfEverySchema()), c.offered) << c.firstTitle.toStdString();
        ASSERT_TRUE(variable.fileSystemReplacement);
        EXPECT_EQ(variable.fileSystemReplacement->variantID, "selected");
    }
}

TEST(OpenApplicationVariants, SwitchingKeepsTheChosenApplication) {
    const RuleParameterDefinition parameter = parameterWith("openWith", RuleValueSchema::openApplication());
    CompositeFixture fixture(dictionary({{"source", text("default")}, {"extra", text("x")}}));
    auto variants = openApplicationValueVariants(parameter, fixture.context());
    EXPECT_EQ(variantIDs(variants), QStringList({"default", "selected", "variable"}));
    EXPECT_EQ(variants.selection.get(), "default");
    EXPECT_EQ(std::get<RuleInlineValueVariant::LabelEditor>(variantOf(variants, "default").editor).title,
              "Default Application");

    variants.selection.set("selected");
    EXPECT_EQ(fixture.stored.value, dictionary({{"source", text("selected")}}));
    variants = openApplicationValueVariants(parameter, fixture.context());
    const auto& chip = editorOf<ApplicationEditor>(variants, "selected");
    EXPECT_EQ(chip.selectionTitle, "Application");
    EXPECT_EQ(chip.pickerID, "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0:openWith:application");
    EXPECT_EQ(chip.mode, RuleApplicationPickerMode::openingApplication);
    EXPECT_TRUE(chip.showsRecents);

    const RuleApplicationReference notes{"Notes", "org.example.Notes", std::nullopt};
    chip.selection.set(notes);
    variants.selection.set("variable");
    variants.selection.set("selected");
    EXPECT_EQ(fixture.stored.value, dictionary({{"source", text("selected")},
                                                {"application", RuleComponentValue::application(notes)}}));
    variants = openApplicationValueVariants(parameter, fixture.context());
    EXPECT_EQ(editorOf<ApplicationEditor>(variants, "selected").selectionTitle, "Notes");

    EXPECT_EQ(offeredKeys(editorOf<VariableEditor>(variants, "variable"), variableOfEverySchema()),
              QStringList({"application"}));
}

} // namespace
} // namespace mivo
