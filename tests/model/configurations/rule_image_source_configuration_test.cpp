#include "model/configurations/rule_image_source_configuration.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
#define ACTION_KEYS                                                                                          \
    R"("variableSource": "action", "variableKey": "action.x.image", "producerNodeID": ")" NODE               \
    R"(", "producerInstanceID": ")" INSTANCE R"(")"

const RuleVariableReference kImageVariable{RuleVariableReference::Source::action, QUuid(QStringLiteral(NODE)),
                                           QUuid(QStringLiteral(INSTANCE)), QStringLiteral("action.x.image")};

RuleImageSourceConfiguration decode(const char* json) {
    return RuleImageSourceConfiguration::fromComponentValue(value(json));
}

} // namespace

TEST(RuleImageSourceConfigurationTest, DecodesEncodesAndChecksCompleteness) {
    struct Case {
        const char* stored;
        RuleImageSourceKind source;
        bool isConfigured;
        const char* encoded;
    };
    const Case cases[] = {
        // Not a dictionary: an empty one, so the selection is `first`, not the default's `newest`.
        {"null", RuleImageSourceKind::image, false,
         R"({"source": "image", "nameFilter": {"source": "any"}, "typeFilter": "any", "selection": "first"})"},
        {R"("/tmp/a.png")", RuleImageSourceKind::image, false,
         R"({"source": "image", "nameFilter": {"source": "any"}, "typeFilter": "any", "selection": "first"})"},
        // Paths are kept as stored; only completeness trims.
        {R"({"path": " ~/a.png "})", RuleImageSourceKind::image, true,
         R"({"source": "image", "path": " ~/a.png ", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "image", "path": " \n"})", RuleImageSourceKind::image, false,
         R"({"source": "image", "path": " \n", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        // Without a source, a reference makes a variable source.
        {R"({"path": "/a.png", )" ACTION_KEYS "}", RuleImageSourceKind::variable, true,
         R"({"source": "variable", "path": "/a.png", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first", )" ACTION_KEYS "}"},
        {R"({"source": "variable"})", RuleImageSourceKind::variable, false,
         R"({"source": "variable", "nameFilter": {"source": "any"}, "typeFilter": "any", "selection": "first"})"},
        // An unknown source text clears the flag whatever the path; it is written back as "image".
        {R"({"source": "Folder", "path": "/a.png", "folderPath": "/f"})", RuleImageSourceKind::image, false,
         R"({"source": "image", "path": "/a.png", "folderPath": "\/f", "nameFilter": {"source": "any"},
             "typeFilter": "any", "selection": "first"})"},
        // An image source keeps a reference it carries.
        {R"({"source": "image", "path": "/a.png", )" ACTION_KEYS "}", RuleImageSourceKind::image, true,
         R"({"source": "image", "path": "/a.png", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first", )" ACTION_KEYS "}"},
        {R"({"source": "folder", "folderPath": "~/Pictures", "typeFilter": "png", "selection": "newest"})",
         RuleImageSourceKind::folder, true,
         R"({"source": "folder", "folderPath": "~\/Pictures", "nameFilter": {"source": "any"},
             "typeFilter": "png", "selection": "newest"})"},
        {R"({"source": "folder", "folderPath": "  "})", RuleImageSourceKind::folder, false,
         R"({"source": "folder", "folderPath": "  ", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "selection": "latest"})", RuleImageSourceKind::folder,
         false,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "typeFilter": "jpg"})", RuleImageSourceKind::folder,
         false,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "nameFilter": {"source": "custom-text", "text": " "}})",
         RuleImageSourceKind::folder, false,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "custom-text", "text": " "},
             "typeFilter": "any", "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "nameFilter": {"source": "custom-text", "text": "shot"}})",
         RuleImageSourceKind::folder, true,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "custom-text", "text": "shot"},
             "typeFilter": "any", "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "nameFilter": {"source": "variable"}})",
         RuleImageSourceKind::folder, false,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "variable"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "nameFilter": {"source": "text"}})",
         RuleImageSourceKind::folder, false,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
        {R"({"source": "folder", "folderPath": "/f", "nameFilter": "any"})", RuleImageSourceKind::folder,
         true,
         R"({"source": "folder", "folderPath": "\/f", "nameFilter": {"source": "any"}, "typeFilter": "any",
             "selection": "first"})"},
    };
    for (const Case& c : cases) {
        const RuleImageSourceConfiguration configuration = decode(c.stored);
        EXPECT_EQ(configuration.source, c.source) << c.stored;
        EXPECT_EQ(configuration.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(configuration.componentValue(), value(c.encoded)) << c.stored;
        // Encoding normalises: the encoded form reads back equal, with every flag now valid.
        auto normalised = configuration;
        normalised.hasValidSource = normalised.hasValidType = normalised.hasValidSelection = true;
        normalised.nameFilter.hasValidSource = true;
        EXPECT_EQ(RuleImageSourceConfiguration::fromComponentValue(configuration.componentValue()),
                  normalised)
            << c.stored;
    }
}

TEST(RuleImageSourceConfigurationTest, FlagsAndVariableReferences) {
    const auto folder = decode(R"({"source": "folder", "folderPath": "/f", "typeFilter": "PNG",
                                   "selection": "Last", "nameFilter": {"source": "Any", )" ACTION_KEYS "}}");
    EXPECT_FALSE(folder.hasValidType);
    EXPECT_FALSE(folder.hasValidSelection);
    EXPECT_FALSE(folder.nameFilter.hasValidSource);
    EXPECT_EQ(folder.nameFilter.variable, kImageVariable); // read whatever the filter's source
    EXPECT_TRUE(folder.variableReferences().isEmpty());    // but reported only for a variable filter

    const auto filtered =
        decode(R"({"source": "folder", "folderPath": "/f", "nameFilter": {"source": "variable",
                                     )" ACTION_KEYS "}}");
    EXPECT_TRUE(filtered.isConfigured());
    EXPECT_EQ(filtered.variableReferences(), QList{kImageVariable});

    EXPECT_EQ(decode(R"({"source": "variable", )" ACTION_KEYS "}").variableReferences(),
              QList{kImageVariable});
    EXPECT_TRUE(
        decode(R"({"source": "image", "path": "/a", )" ACTION_KEYS "}").variableReferences().isEmpty());
}

TEST(RuleImageSourceConfigurationTest, DefaultValue) {
    EXPECT_EQ(RuleImageSourceConfiguration::defaultComponentValue(),
              value(R"({"source": "image", "nameFilter": {"source": "any"}, "typeFilter": "any",
                        "selection": "newest"})"));
    EXPECT_EQ(RuleImageSourceConfiguration::fromComponentValue(
                  RuleImageSourceConfiguration::defaultComponentValue()),
              RuleImageSourceConfiguration{});
    EXPECT_EQ(title(RuleImageFolderType::webp), "WebP");
    EXPECT_EQ(title(RuleImageFolderType::any), "any");
}

TEST(RuleImageSourceConfigurationTest, ResizeOptionsAndConversionFormat) {
    struct ResizeCase {
        const char* stored;
        RuleImageResizeOptions options;
        bool isConfigured;
    };
    const ResizeCase resizeCases[] = {
        {"null", {}, true},
        {R"({"resizeMode": "fit-within", "maximumWidth": 1920, "maximumHeight": 1080, "scale": 50})",
         {},
         true},
        {R"({"resizeMode": "percentage", "scale": 12.5})",
         {RuleImageResizeMode::percentage, 1920, 1080, 50, true},
         true},
        {R"({"resizeMode": "percentage", "scale": {"$number": 1000}})",
         {RuleImageResizeMode::percentage, 1920, 1080, 1000, true},
         true},
        {R"({"resizeMode": "percentage", "scale": 1001})",
         {RuleImageResizeMode::percentage, 1920, 1080, 1001, true},
         false},
        {R"({"maximumWidth": 32769, "maximumHeight": "9"})",
         {RuleImageResizeMode::fitWithin, 32769, 1080, 50, true},
         false},
        {R"({"maximumWidth": 0})", {RuleImageResizeMode::fitWithin, 0, 1080, 50, true}, false},
        {R"({"resizeMode": "Percentage", "scale": 10})",
         {RuleImageResizeMode::fitWithin, 1920, 1080, 10, false},
         false},
    };
    for (const ResizeCase& c : resizeCases) {
        const RuleImageResizeOptions options = imageResizeOptions(value(c.stored));
        EXPECT_EQ(options, c.options) << c.stored;
        EXPECT_EQ(options.isConfigured(), c.isConfigured) << c.stored;
    }

    struct FormatCase {
        const char* stored;
        RuleImageConversionFormatSelection selection;
    };
    const FormatCase formatCases[] = {
        {"null", {RuleImageConversionFormat::png, true}},
        {R"("jpeg")", {RuleImageConversionFormat::png, true}},
        {"{}", {RuleImageConversionFormat::png, true}},
        {R"({"format": 3})", {RuleImageConversionFormat::png, true}},
        {R"({"format": "tiff"})", {RuleImageConversionFormat::tiff, true}},
        {R"({"format": "JPEG"})", {RuleImageConversionFormat::png, false}},
    };
    for (const FormatCase& c : formatCases) {
        EXPECT_EQ(imageConversionFormat(value(c.stored)), c.selection) << c.stored;
    }
}
