#include "model/configurations/rule_script_source_configuration.h"
#include "model/test_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

using Format = RuleScriptFileFormat;
using Status = RuleScriptFileStatus;

RuleScriptSourceConfiguration decode(const char* json) {
    return RuleScriptSourceConfiguration::fromComponentValue(value(json));
}

// A folder of script files, and paths inside it.
class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* name : {"run.sh", "RUN.SH", "tell.applescript", "tell.scpt"}) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("echo hi\n");
        }
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder.applescript")));
    }

    QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST(RuleScriptSourceConfigurationTest, DecodesAndEncodes) {
    struct Case {
        const char* stored;
        RuleScriptSourceConfiguration configuration;
        const char* encoded;
    };
    const Case cases[] = {
        {"null", {}, R"({"mode": "text-script", "text": "", "filePath": ""})"},
        {R"("echo")", {}, R"({"mode": "text-script", "text": "", "filePath": ""})"},
        {R"({"filePath": " ~/a.sh ", "text": " echo\n", "extra": 1})",
         {RuleScriptSourceMode::text, " echo\n", " ~/a.sh ", true},
         R"({"mode": "text-script", "text": " echo\n", "filePath": " ~/a.sh "})"},
        {R"({"mode": "script-file", "filePath": "/a.sh"})",
         {RuleScriptSourceMode::file, "", "/a.sh", true},
         R"({"mode": "script-file", "text": "", "filePath": "\/a.sh"})"},
        {R"({"mode": "script-file ", "filePath": "/a.sh"})",
         {RuleScriptSourceMode::text, "", "/a.sh", false},
         R"({"mode": "text-script", "text": "", "filePath": "\/a.sh"})"},
        {R"({"mode": 1, "text": 2})", {}, R"({"mode": "text-script", "text": "", "filePath": ""})"},
    };
    for (const Case& c : cases) {
        const RuleScriptSourceConfiguration configuration = decode(c.stored);
        EXPECT_EQ(configuration, c.configuration) << c.stored;
        EXPECT_EQ(configuration.componentValue(), value(c.encoded)) << c.stored;
    }
    EXPECT_EQ(RuleScriptSourceConfiguration::defaultComponentValue(),
              value(R"({"mode": "text-script", "text": "", "filePath": ""})"));
}

TEST_F(ScriptFiles, FileStatus) {
    struct Case {
        QString path;
        Format format;
        Status status;
    };
    const Case cases[] = {
        {QString(), Format::shellScript, Status::missingPath},
        {QStringLiteral(" \n "), Format::appleScript, Status::missingPath},
        {path("run.sh"), Format::shellScript, Status::valid},
        {QStringLiteral("  ") + path("run.sh") + QStringLiteral("\n"), Format::shellScript, Status::valid},
        {path("RUN.SH"), Format::shellScript, Status::valid},
        {path("run.sh"), Format::appleScript, Status::wrongExtension}, // exists, but the wrong kind
        {path("tell.scpt"), Format::appleScript, Status::wrongExtension},
        {path("missing.py"), Format::shellScript, Status::wrongExtension}, // extension first
        {path("missing.sh"), Format::shellScript, Status::unavailable},
        {path("tell.applescript"), Format::appleScript, Status::valid},
        {path("folder.applescript"), Format::appleScript, Status::unavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(c.path, c.format), c.status)
            << c.path.toStdString();
    }
}

TEST_F(ScriptFiles, TildeIsExpandedAfterTrimming) {
    // The home folder is the temporary one for this test.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFileInfo(path("run.sh")).absolutePath().toUtf8());
    EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(QStringLiteral(" ~/run.sh\n"), Format::shellScript),
              Status::valid);
    EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(QStringLiteral("~/missing.sh"), Format::shellScript),
              Status::unavailable);
    EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(QStringLiteral(" ~ "), Format::shellScript),
              Status::wrongExtension); // the home folder itself has no extension
    qputenv("HOME", savedHome);
}

TEST_F(ScriptFiles, ARelativePathIsNeverResolvedAgainstTheWorkingFolder) {
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path("run.sh")).absolutePath());
    EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(QStringLiteral("run.sh"), Format::shellScript),
              Status::unavailable);
    QDir::setCurrent(saved);
}

TEST_F(ScriptFiles, UnreadableFile) {
    QFile file(path("run.sh"));
    ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    if (file.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "this user reads files whatever their permissions";
    }
    EXPECT_EQ(RuleScriptSourceConfiguration::fileStatus(path("run.sh"), Format::shellScript),
              Status::unreadable);
}

TEST_F(ScriptFiles, CompletenessAndMessages) {
    auto configuration = decode(R"({"mode": "text-script", "text": " \n"})");
    EXPECT_FALSE(configuration.isConfigured(Format::shellScript));
    configuration.text = QStringLiteral(" ls ");
    EXPECT_TRUE(configuration.isConfigured(Format::shellScript));
    configuration.hasValidMode = false;
    EXPECT_FALSE(configuration.isConfigured(Format::shellScript));

    RuleScriptSourceConfiguration file{RuleScriptSourceMode::file, QStringLiteral("echo"), path("run.sh"),
                                       true};
    EXPECT_TRUE(file.isConfigured(Format::shellScript));
    EXPECT_FALSE(file.isConfigured(Format::appleScript));
    file.filePath = path("missing.sh");
    EXPECT_FALSE(file.isConfigured(Format::shellScript)); // the inline text does not count in file mode

    using Source = RuleScriptSourceConfiguration;
    EXPECT_EQ(Source::fileValidationMessage(Format::shellScript, QString()), std::nullopt);
    EXPECT_EQ(Source::fileValidationMessage(Format::shellScript, path("run.sh")), std::nullopt);
    EXPECT_EQ(Source::fileValidationMessage(Format::shellScript, path("missing.sh")),
              "The script file is unavailable. Choose another file or edit the path.");
    EXPECT_EQ(Source::fileValidationMessage(Format::shellScript, path("tell.applescript")),
              "Choose a shell script file with the .sh extension.");
    EXPECT_EQ(Source::fileValidationMessage(Format::appleScript, path("tell.scpt")),
              "Choose an AppleScript file with the .applescript extension.");
    EXPECT_EQ(message(Status::missingPath, Format::shellScript),
              "Enter a script file path or choose a file.");
    EXPECT_EQ(message(Status::unreadable, Format::appleScript),
              "The script file cannot be read. Choose another file or edit the path.");
    EXPECT_EQ(message(Status::valid, Format::appleScript), std::nullopt);
}

TEST(RuleScrollDirectionTest, ExactRawValues) {
    EXPECT_EQ(scrollDirectionFromRawValue(QStringLiteral("left")), RuleScrollDirection::left);
    EXPECT_EQ(scrollDirectionFromRawValue(QStringLiteral("Up")), std::nullopt);
    EXPECT_EQ(scrollDirectionFromRawValue(QStringLiteral(" down")), std::nullopt);
}
