#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

// Producer ids of a trigger reference, as stored.
#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
#define TRIGGER_KEYS                                                                                         \
    R"("variableSource": "trigger", "variableKey": "trigger.x.file", "producerNodeID": ")" NODE              \
    R"(", "producerInstanceID": ")" INSTANCE R"(")"

struct Case {
    const char* stored; // JSON; "null" for a parameter without a value
    bool hasValidSource;
    bool isConfigured;
    const char* encoded;
};

} // namespace

TEST(RuleFileResourceConfigurationTest, DecodesEncodesAndChecksCompleteness) {
    const Case cases[] = {
        {"null", true, false, R"({"source":"selected"})"},
        {R"("a path")", true, false, R"({"source":"selected"})"},
        {"{}", false, false, R"({"source":"selected"})"},
        {R"({"source": "selected", "path": "/tmp/a.txt", "extra": 1})", true, true,
         R"({"path":"\/tmp\/a.txt","source":"selected"})"},
        // The source is not trimmed; the path is written back as stored.
        {R"({"source": " selected", "path": "/tmp/a.txt"})", false, false,
         R"({"path":"\/tmp\/a.txt","source":"selected"})"},
        {R"({"source": "Variable", "path": "/tmp/a.txt"})", false, false,
         R"({"path":"\/tmp\/a.txt","source":"selected"})"},
        {R"({"source": 3, "path": "/tmp/a.txt"})", false, false,
         R"({"path":"\/tmp\/a.txt","source":"selected"})"},
        {R"({"source": "selected", "path": "  \n"})", true, false, R"({"path":"  \n","source":"selected"})"},
        {R"({"source": "selected", "path": 5})", true, false, R"({"source":"selected"})"},
        {R"({"source": "variable"})", true, false, R"({"source":"variable"})"},
        {R"({"source": "variable", "path": "/a", )" TRIGGER_KEYS "}", true, true,
         R"({"path":"\/a","producerInstanceID":")" INSTANCE R"(","producerNodeID":")" NODE
         R"(","source":"variable","variableKey":"trigger.x.file","variableSource":"trigger"})"},
        // A trigger reference without its producer ids is no reference.
        {R"({"source": "variable", "variableSource": "trigger", "variableKey": "trigger.x.file"})", true,
         false, R"({"source":"variable"})"},
        {R"({"source": "variable", "variableSource": "trigger", "variableKey": "k", "producerNodeID": "nope",
             "producerInstanceID": ")" INSTANCE R"("})",
         true, false, R"({"source":"variable"})"},
        {R"({"source": "variable", "variableSource": "common", "variableKey": " \n common.clipboard-text\n"})",
         true, true,
         R"({"source":"variable","variableKey":"common.clipboard-text","variableSource":"common"})"},
        // Keys are case-sensitive.
        {R"({"Source": "selected", "Path": "/a"})", false, false, R"({"source":"selected"})"},
    };
    for (const Case& c : cases) {
        const auto configuration = RuleFileResourceConfiguration::fromComponentValue(value(c.stored));
        EXPECT_EQ(configuration.hasValidSource, c.hasValidSource) << c.stored;
        EXPECT_EQ(configuration.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(test::text(configuration.componentValue()), c.encoded) << c.stored;
        // Encoding normalises: reading the encoded form back gives the same record, with the
        // fallback source now valid.
        auto normalised = configuration;
        normalised.hasValidSource = true;
        EXPECT_EQ(RuleFileResourceConfiguration::fromComponentValue(configuration.componentValue()),
                  normalised)
            << c.stored;
    }
}

TEST(RuleFileResourceConfigurationTest, DecodedFields) {
    const auto configuration = RuleFileResourceConfiguration::fromComponentValue(
        value(R"({"source": "variable", "path": " x ", )" TRIGGER_KEYS "}"));
    EXPECT_EQ(configuration.source, RuleFileResourceSource::variable);
    EXPECT_EQ(configuration.path, " x ");
    ASSERT_TRUE(configuration.variable);
    EXPECT_EQ(configuration.variable->source, RuleVariableReference::Source::trigger);
    EXPECT_EQ(configuration.variable->producerNodeID, QUuid(QStringLiteral(NODE)));
    EXPECT_EQ(configuration.variable->key, "trigger.x.file");

    EXPECT_EQ(test::text(RuleFileResourceConfiguration::defaultComponentValue()), R"({"source":"selected"})");
    EXPECT_EQ(&RuleFileResourceConfiguration::defaultComponentValue(),
              &RuleFileResourceConfiguration::defaultComponentValue());
}

TEST(RuleOpenApplicationConfigurationTest, DecodesEncodesAndChecksCompleteness) {
    const Case cases[] = {
        {"null", true, true, R"({"source":"default"})"},
        {"[]", true, true, R"({"source":"default"})"},
        {"{}", false, false, R"({"source":"default"})"},
        {R"({"source": "default"})", true, true, R"({"source":"default"})"},
        {R"({"source": "selected"})", true, false, R"({"source":"selected"})"},
        // An application entry of kind string is ignored.
        {R"({"source": "selected", "application": "org.gnome.Terminal"})", true, false,
         R"({"source":"selected"})"},
        {R"({"source": "selected", "application": {"$app": {"name": " ", "path": ""}}})", true, false,
         R"({"application":{"$app":{"name":" ","path":""}},"source":"selected"})"},
        {R"({"source": "selected", "application": {"$app": {"bundleIdentifier": "org.gnome.Terminal"}}})",
         true, true,
         R"({"application":{"$app":{"bundleIdentifier":"org.gnome.Terminal"}},"source":"selected"})"},
        {R"({"source": "selected ", "application": {"$app": {"bundleIdentifier": "org.gnome.Terminal"}}})",
         false, false,
         R"({"application":{"$app":{"bundleIdentifier":"org.gnome.Terminal"}},"source":"default"})"},
        {R"({"source": "variable"})", true, false, R"({"source":"variable"})"},
        {R"({"source": "variable", "variableSource": "common", "variableKey": "common.frontmost-application"})",
         true, true,
         R"({"source":"variable","variableKey":"common.frontmost-application","variableSource":"common"})"},
    };
    for (const Case& c : cases) {
        const auto configuration = RuleOpenApplicationConfiguration::fromComponentValue(value(c.stored));
        EXPECT_EQ(configuration.hasValidSource, c.hasValidSource) << c.stored;
        EXPECT_EQ(configuration.isConfigured(), c.isConfigured) << c.stored;
        EXPECT_EQ(test::text(configuration.componentValue()), c.encoded) << c.stored;
    }
    EXPECT_EQ(test::text(RuleOpenApplicationConfiguration::defaultComponentValue()),
              R"({"source":"default"})");
}

TEST(RuleFileOptionsTest, RawValuesMatchExactly) {
    EXPECT_EQ(fromRawValue<RuleFilesystemNameConflictPolicy>(u"use-numbered-name"),
              RuleFilesystemNameConflictPolicy::useNumberedName);
    EXPECT_EQ(fromRawValue<RuleFilesystemNameConflictPolicy>(u"Use-Existing"), std::nullopt);
    EXPECT_EQ(fromRawValue<RuleFilesystemNameConflictPolicy>(u" stop-with-error"), std::nullopt);
    EXPECT_EQ(rawValue(RuleFilesystemNameConflictPolicy::stopWithError), "stop-with-error");
    EXPECT_EQ(fromRawValue<RuleFileWritingMode>(u"append-to-end"), RuleFileWritingMode::appendToEnd);
    EXPECT_EQ(rawValue(RuleFileWritingMode::overwriteAllContents), "overwrite-all-contents");
    EXPECT_EQ(allCases<RuleFileWritingMode>().size(), 2u);
}

TEST(RuleFileResourceRequirementTest, ParameterSchemasAndVariableSchemas) {
    using Requirement = RuleFileResourceRequirement;
    EXPECT_EQ(ruleFileResourceRequirementFromParameterSchema(RuleValueSchema::fileResource()),
              Requirement::file);
    EXPECT_EQ(ruleFileResourceRequirementFromParameterSchema(RuleValueSchema::folderResource()),
              Requirement::folder);
    EXPECT_EQ(ruleFileResourceRequirementFromParameterSchema(RuleValueSchema::fileOrFolderResource()),
              Requirement::fileOrFolder);
    EXPECT_EQ(ruleFileResourceRequirementFromParameterSchema(RuleValueSchema::filePath()), std::nullopt);
    // Equality of the whole schema decides: another title for the path is another schema.
    EXPECT_EQ(ruleFileResourceRequirementFromParameterSchema(
                  RuleValueSchema::makeFileResource(QStringLiteral("Document"), RuleValueSchema::filePath())),
              std::nullopt);

    const struct {
        const RuleValueSchema& schema;
        bool file;
        bool folder;
        bool fileOrFolder;
    } cases[] = {
        {RuleValueSchema::filePath(), true, false, true},
        {RuleValueSchema::imageFilePath(), true, false, true},
        {RuleValueSchema::folderPath(), false, true, true},
        {RuleValueSchema::fileOrFolderPath(), false, false, true},
        {RuleValueSchema::text(), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleFileResourceConfiguration::acceptsVariableSchema(c.schema, Requirement::file), c.file);
        EXPECT_EQ(RuleFileResourceConfiguration::acceptsVariableSchema(c.schema, Requirement::folder),
                  c.folder);
        EXPECT_EQ(RuleFileResourceConfiguration::acceptsVariableSchema(c.schema, Requirement::fileOrFolder),
                  c.fileOrFolder);
    }
}
