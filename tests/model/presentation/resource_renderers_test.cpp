#include "model/pinned_locale.h"
#include "model/presentation/resource_renderers.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "shared/localization.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;

Value json(const QJsonObject& object) {
    return value(QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
}

class ResourceRenderersTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
        ASSERT_TRUE(dir.isValid());
        scope.variables.insert(QStringLiteral("folder"),
                               {QStringLiteral("Downloads"), RuleValueSchema::folderPath()});
        scope.variables.insert(QStringLiteral("shot"),
                               {QStringLiteral("Screenshot"), RuleValueSchema::imageFilePath()});
        scope.variables.insert(QStringLiteral("list"),
                               {QStringLiteral("Names"), RuleValueSchema::textList()});
    }
    QString existingFile(const QString& name) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo hi\n");
        return file.fileName();
    }
    QTemporaryDir dir;
    FakeVariableLookup scope;
};

TEST_F(ResourceRenderersTest, FileResourcesShowPathsKindsAndVariables) {
    const Value selected = json({{"source", "selected"}, {"path", "/home/ada/Documents/Reports/q3.pdf"}});
    const auto shown = fileResourceDescription(RuleValueSchema::fileResource(), selected, scope, false);
    EXPECT_EQ(shown.text, displayPathText(QStringLiteral("/home/ada/Documents/Reports/q3.pdf"), QString()));
    EXPECT_TRUE(shown.parts[0].isConfigured);
    EXPECT_EQ(fileResourceDescription(RuleValueSchema::fileResource(), selected, scope, true).text,
              QStringLiteral("File"));
    EXPECT_EQ(fileResourceDescription(RuleValueSchema::folderResource(), selected, scope, true).text,
              QStringLiteral("Folder"));
    EXPECT_EQ(fileResourceDescription(RuleValueSchema::text(), selected, scope, true).text,
              QStringLiteral("File or Folder"));

    EXPECT_EQ(describe(fileResourceDescription(RuleValueSchema::folderResource(),
                                               json({{"source", "variable"}}), scope, false)
                           .parts),
              QStringList{"tag?(Folder Variable)"});
    const auto variable = [](const char* key) {
        return json({{"source", "variable"}, {"variableSource", "common"}, {"variableKey", key}});
    };
    EXPECT_EQ(
        describe(fileResourceDescription(RuleValueSchema::folderResource(), variable("folder"), scope, false)
                     .parts),
        QStringList{"var(Downloads)"});
    EXPECT_EQ(
        describe(
            fileResourceDescription(RuleValueSchema::fileResource(), variable("folder"), scope, false).parts),
        QStringList{"var?!(Downloads)"});
}

TEST_F(ResourceRenderersTest, ApplicationsWhoseFileIsGoneAreFlagged) {
    const QString present = existingFile(QStringLiteral("editor.desktop"));
    const auto selected = [](const QString& path) {
        QJsonObject application{{"name", "Editor"}, {"bundleIdentifier", "org.example.Editor"}};
        if (!path.isEmpty()) {
            application.insert("path", path);
        }
        return json({{"source", "selected"}, {"application", QJsonObject{{"$app", application}}}});
    };
    EXPECT_EQ(describe(openApplicationDescription(selected(present), scope).parts),
              QStringList{"tag(Editor)"});
    EXPECT_EQ(describe(openApplicationDescription(selected(QString()), scope).parts),
              QStringList{"tag(Editor)"});
    const auto gone =
        openApplicationDescription(selected(dir.filePath(QStringLiteral("gone.desktop"))), scope);
    EXPECT_EQ(describe(gone.parts), QStringList{"unsupported(Editor)"});
    EXPECT_TRUE(
        gone.parts[0].help.startsWith(QStringLiteral("The selected application is no longer available.")));
    EXPECT_EQ(describe(openApplicationDescription(json({{"source", "default"}}), scope).parts),
              QStringList{"tag(Default Application)"});

    const auto url = [](const char* bundle, const QString& path) {
        return json(
            {{"$app", QJsonObject{{"name", "Browser"}, {"bundleIdentifier", bundle}, {"path", path}}}});
    };
    const QString missing = dir.filePath(QStringLiteral("missing.desktop"));
    EXPECT_EQ(describe(urlApplicationDescription(url("mivo.action.open-url.default", missing),
                                                 QStringLiteral("App"))
                           .parts),
              QStringList{"tag(Browser)"});
    EXPECT_EQ(
        describe(urlApplicationDescription(url("org.example.Browser", missing), QStringLiteral("App")).parts),
        QStringList{"unsupported(Browser)"});
    EXPECT_EQ(
        describe(urlApplicationDescription(Value::string(QStringLiteral("x")), QStringLiteral("App")).parts),
        QStringList{"tag?(App)"});
}

TEST_F(ResourceRenderersTest, ScriptsShowTheirModeAndFileStatus) {
    const auto text = [](const char* script) {
        return json({{"mode", "text-script"}, {"text", script}, {"filePath", ""}});
    };
    EXPECT_EQ(describe(scriptSourceDescription(text("  "), QStringLiteral("Script"),
                                               RuleScriptFileFormat::shellScript, false)
                           .parts),
              (QStringList{"tag(text script)", "tag?(Script)"}));
    const auto redacted = scriptSourceDescription(text("rm -rf ~/secret"), QStringLiteral("Script"),
                                                  RuleScriptFileFormat::shellScript, true);
    EXPECT_EQ(redacted.text, QStringLiteral("text script Redacted"));

    const auto file = [](const QString& path) {
        return json({{"mode", "script-file"}, {"text", ""}, {"filePath", path}});
    };
    const auto empty = scriptSourceDescription(file(QString()), QStringLiteral("Script"),
                                               RuleScriptFileFormat::shellScript, false);
    EXPECT_EQ(describe(empty.parts), (QStringList{"tag(script file)", "tag?(Enter or choose file)"}));

    const QString wrong = existingFile(QStringLiteral("notes.txt"));
    const auto wrongExtension = scriptSourceDescription(file(wrong), QStringLiteral("Script"),
                                                        RuleScriptFileFormat::shellScript, false);
    EXPECT_EQ(wrongExtension.parts[1].kind, RuleComponentDescriptionPart::Kind::unsupportedTag);
    EXPECT_EQ(wrongExtension.parts[1].help, *RuleScriptSourceConfiguration::fileValidationMessage(
                                                RuleScriptFileFormat::shellScript, wrong));

    const QString script = existingFile(QStringLiteral("run.sh"));
    const auto valid = scriptSourceDescription(file(script), QStringLiteral("Script"),
                                               RuleScriptFileFormat::shellScript, false);
    EXPECT_EQ(describe(valid.parts)[1], QStringLiteral("tag(%1)").arg(displayPathText(script, QString())));
    const auto missing =
        scriptSourceDescription(file(dir.filePath(QStringLiteral("gone.sh"))), QStringLiteral("Script"),
                                RuleScriptFileFormat::shellScript, true);
    EXPECT_EQ(missing.parts[1].kind, RuleComponentDescriptionPart::Kind::unsupportedTag);
    EXPECT_EQ(missing.parts[1].title, QStringLiteral("Redacted"));
}

TEST_F(ResourceRenderersTest, ImageFoldersReadAsOneSentence) {
    const Value folder = json({{"source", "folder"},
                               {"folderPath", "/home/ada/Pictures/Trips"},
                               {"nameFilter", QJsonObject{{"source", "custom-text"}, {"text", ""}}},
                               {"typeFilter", "png"},
                               {"selection", "first"}});
    const auto rendered = imageSourceDescription(folder, scope, QStringLiteral("the"), false);
    const QString folderText = displayPathText(QStringLiteral("/home/ada/Pictures/Trips"), QString());
    EXPECT_EQ(
        describe(rendered.parts),
        (QStringList{"text(the)", "tag(first)", "text(image in)", QStringLiteral("tag(%1)").arg(folderText),
                     "text(whose name contains)", "tag?(Name)", "text(and type is)", "tag?(PNG)"}));
    EXPECT_EQ(rendered.text, QStringLiteral("the first image in %1, name Name, type PNG").arg(folderText));

    const Value filtered =
        json({{"source", "folder"},
              {"folderPath", "/home/ada/Pictures/Trips"},
              {"nameFilter",
               QJsonObject{{"source", "variable"}, {"variableSource", "common"}, {"variableKey", "shot"}}},
              {"typeFilter", "any"},
              {"selection", "newest"}});
    const auto variable = imageSourceDescription(filtered, scope, QStringLiteral("from the"), false);
    EXPECT_EQ(describe(variable.parts)[5], QStringLiteral("var(Screenshot)"));
    EXPECT_FALSE(variable.parts[5].unavailableHelp);

    const Value image =
        json({{"source", "variable"}, {"variableSource", "common"}, {"variableKey", "folder"}});
    EXPECT_EQ(describe(imageSourceDescription(image, scope, QStringLiteral("the"), false).parts),
              QStringList{"var?!(Downloads)"});
}

TEST_F(ResourceRenderersTest, RedactedImageSourcesHoldNoPathOrTypedName) {
    const Value folder = json({{"source", "folder"},
                               {"folderPath", "/home/ada/Private/Scans"},
                               {"nameFilter", QJsonObject{{"source", "custom-text"}, {"text", "passport"}}},
                               {"typeFilter", "jpeg"},
                               {"selection", "newest"}});
    EXPECT_EQ(imageSourceDescription(folder, scope, QStringLiteral("the"), true).text,
              QStringLiteral("the newest image in Folder, name Name, type JPEG"));
    const Value image = json({{"source", "image"}, {"path", "/home/ada/Private/passport.png"}});
    EXPECT_EQ(imageSourceDescription(image, scope, QStringLiteral("the"), true).text,
              QStringLiteral("Image"));
    EXPECT_TRUE(imageSourceDescription(image, scope, QStringLiteral("the"), true).parts[0].isConfigured);

    RuleComponentInstance instance;
    instance.configuration.values = {{QStringLiteral("type"), Value::string(QStringLiteral("image"))}};
    EXPECT_EQ(customVariableValueDescription(
                  json({{"payload", QJsonObject{{"source", "image"}, {"path", "/home/ada/x.png"}}}}),
                  instance, scope, true, QStringLiteral("Value to Store"))
                  .text,
              QStringLiteral("Image"));
}

TEST_F(ResourceRenderersTest, CustomVariableValuesFollowTheirType) {
    const auto render = [&](const char* type, const Value& payload, bool redacts = false) {
        RuleComponentInstance instance;
        if (type) {
            instance.configuration.values = {
                {QStringLiteral("type"), Value::string(QString::fromUtf8(type))}};
        }
        return customVariableValueDescription(Value::dictionary({{QStringLiteral("payload"), payload}}),
                                              instance, scope, redacts, QStringLiteral("Value to Store"));
    };
    EXPECT_EQ(describe(render("number", value(R"({"source": "number", "number": 2.5})")).parts),
              QStringList{"tag(2.5)"});
    EXPECT_EQ(describe(render(nullptr, value(R"({"source": "number", "number": 2.5})")).parts),
              QStringList{"tag?(Value to Store)"});
    EXPECT_EQ(describe(render("Number", Value::integer(1)).parts), QStringList{"tag?(Value to Store)"});
    EXPECT_EQ(describe(render("boolean", value(R"({"source": "boolean", "boolean": false})")).parts),
              QStringList{"tag(False)"});
    EXPECT_EQ(describe(render("boolean", Value::string(QStringLiteral("yes"))).parts),
              QStringList{"tag?(Boolean)"});
    EXPECT_EQ(
        describe(
            render(
                "number",
                value(
                    R"({"source": "variable", "variable": {"variableSource": "common", "variableKey": "gone"}})"))
                .parts),
        QStringList{"var?!(Catalogue gone)"});
    EXPECT_EQ(describe(render("date", Value()).parts), QStringList{"tag?(Date)"});
    // A text not yet given reads as the value's title, as a value with no payload does.
    EXPECT_EQ(describe(render("text", Value()).parts), QStringList{"tag?(Value to Store)"});
    EXPECT_EQ(describe(render("text", value(R"([{"source": "custom-text", "text": ""}])")).parts),
              QStringList{"tag?(Value to Store)"});
    EXPECT_EQ(render("text", value(R"([{"source": "custom-text", "text": "hello"}])"), true).text,
              QStringLiteral("Redacted"));
}

} // namespace
