#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_image_source_editor.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;
using Fragment = RuleImageSourceEditorFragment;
using FileSystemEditor = RuleInlineValueVariant::FileSystemEditor;
using TextEditor = RuleInlineValueVariant::TextEditor;
using VariableEditor = RuleInlineValueVariant::VariableEditor;

const RuleParameterDefinition source =
    parameterWith("sourceImage", RuleValueSchema::imageSource(), "Source Image");

QString describe(const QList<RuleComponentInlineEditorPart>& parts) {
    QStringList words;
    for (const RuleComponentInlineEditorPart& part : parts) {
        if (part.kind == Kind::text) {
            words.append(part.text);
        } else if (part.kind == Kind::imageSource) {
            static const QStringList names = {"[source]", "[selection]", "[name]", "[type]"};
            words.append(names[int(part.imageFragment)]);
        } else {
            words.append("[?]");
        }
    }
    return words.join(' ');
}

TEST(ImageSourceEditor, AFolderSourceSplitsTheSentenceIntoEightParts) {
    CompositeFixture fixture(RuleComponentValue::null());
    EXPECT_EQ(describe(imageSourceParts(source, fixture.context(), "the")), "[source]");
    auto variants = imageSourceValueEditor(source, fixture.context());
    EXPECT_EQ(variantIDs(variants), QStringList({"image", "folder", "variable"}));
    EXPECT_EQ(variants.selection.get(), "image");
    const auto& file = editorOf<FileSystemEditor>(variants, "image");
    EXPECT_EQ(file.placeholder, "Source Image");
    EXPECT_EQ(file.message, "Choose an image.");
    EXPECT_TRUE(file.allowedContentTypes.contains("image/png"));
    // HEIC is read by libheif, not by a Qt plugin.
    EXPECT_TRUE(file.allowedContentTypes.contains("image/heif"));
    EXPECT_EQ(editorOf<FileSystemEditor>(variants, "folder").selectionMode,
              RuleInlineFileSelectionMode::folder);

    variants.selection.set("folder");
    EXPECT_EQ(fixture.stored.value.asDictionary()->at("source"), text("folder"));
    EXPECT_EQ(describe(imageSourceParts(source, fixture.context(), "the")),
              "the [selection] image in [source] whose name contains [name] and type is [type]");
    EXPECT_EQ(imageFolderSelectionPicker(fixture.stored.binding()).configuration.title, "first");
    EXPECT_EQ(imageFolderTypePicker(fixture.stored.binding()).configuration.title, "any");

    const int writes = fixture.stored.writes.size();
    variants.selection.set("camera");
    EXPECT_EQ(fixture.stored.writes.size(), writes);
}

TEST(ImageSourceEditor, EachEditorChangesOnlyItsOwnFields) {
    CompositeFixture fixture(dictionary({{"source", text("folder")}, {"folderPath", text("/shots")}}));
    const auto before = RuleImageSourceConfiguration::fromComponentValue(fixture.stored.value);
    const auto selection = imageFolderSelectionPicker(fixture.stored.binding());
    EXPECT_EQ(selection.configuration.options.size(), 4);
    selection.selection.set("newest");
    auto after = RuleImageSourceConfiguration::fromComponentValue(fixture.stored.value);
    EXPECT_EQ(after.selection, RuleImageFolderSelection::newest);
    after.selection = before.selection;
    EXPECT_EQ(after, before);
    EXPECT_EQ(imageFolderSelectionPicker(fixture.stored.binding()).configuration.title, "newest");

    const auto filter = imageNameFilterVariants(fixture.stored.binding(), {});
    EXPECT_EQ(variantIDs(filter), QStringList({"any", "custom-text", "variable"}));
    editorOf<TextEditor>(filter, "custom-text").text.set("IMG");
    EXPECT_EQ(filter.selection.get(), "custom-text");
    filter.selection.set("any");
    EXPECT_EQ(filter.selection.get(), "any");
    const auto stored = RuleImageSourceConfiguration::fromComponentValue(fixture.stored.value);
    EXPECT_EQ(stored.nameFilter.customText, "IMG");
    EXPECT_EQ(stored.source, RuleImageSourceKind::folder);
    EXPECT_EQ(stored.folderPath, "/shots");
    EXPECT_EQ(std::get<RuleInlineValueVariant::LabelEditor>(variantOf(filter, "any").editor).title, "Any");

    const auto variables = variableOfEverySchema();
    EXPECT_EQ(
        offeredKeys(editorOf<VariableEditor>(imageSourceValueEditor(source, fixture.context()), "variable"),
                    variables),
        QStringList{"image"});
    const QStringList names = offeredKeys(editorOf<VariableEditor>(filter, "variable"), variables);
    EXPECT_TRUE(names.contains("text") && names.contains("number"));
    EXPECT_FALSE(names.contains("array") || names.contains("dictionary"));
}

TEST(ImageSourceEditor, AnUnknownTypeShowsAnyUntilTheFirstEditStoresIt) {
    CompositeFixture fixture(
        dictionary({{"source", text("folder")}, {"typeFilter", text("bmp")}, {"unknown", text("dropped")}}));
    const auto type = imageFolderTypePicker(fixture.stored.binding());
    EXPECT_EQ(type.configuration.title, "any");
    EXPECT_EQ(type.configuration.dividerAfterOptionID, "any");
    QStringList titles;
    for (const RuleValueMenuOption& option : type.configuration.options) {
        titles.append(option.title);
    }
    EXPECT_EQ(titles, QStringList({"Any", "PNG", "JPEG", "HEIC", "TIFF", "GIF", "WebP"}));

    imageFolderSelectionPicker(fixture.stored.binding()).selection.set("last");
    const RuleComponentValue::Dictionary& stored = *fixture.stored.value.asDictionary();
    EXPECT_EQ(stored.at("typeFilter"), text("any"));
    EXPECT_FALSE(stored.contains("unknown"));
    type.selection.set("webp");
    EXPECT_EQ(imageFolderTypePicker(fixture.stored.binding()).configuration.title, "WebP");
}

TEST(ImageSourceEditor, ChoosingAPathOrVariableSelectsItsSource) {
    CompositeFixture fixture(dictionary({{"source", text("folder")}, {"folderPath", text("/shots")}}));
    const auto variants = imageSourceValueEditor(source, fixture.context());
    editorOf<FileSystemEditor>(variants, "image").path.set("/shots/a.png");
    EXPECT_EQ(variants.selection.get(), "image");
    editorOf<VariableEditor>(variants, "variable").selection.set(commonReference("common.clipboard-image"));
    EXPECT_EQ(variants.selection.get(), "variable");
    variants.selection.set("folder");
    const auto stored = RuleImageSourceConfiguration::fromComponentValue(fixture.stored.value);
    EXPECT_EQ(stored.folderPath, "/shots");
    EXPECT_EQ(stored.path, "/shots/a.png");
}

} // namespace
} // namespace mivo
