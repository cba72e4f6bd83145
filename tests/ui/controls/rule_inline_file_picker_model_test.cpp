#include "ui/controls/rule_inline_file_picker_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace RuleInlineFilePickerPresentation;

class RuleInlineFilePickerModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("Scripts/x.sh"));
        for (const char* name : {"Scripts/run.sh", "Scripts/run.SH"}) {
            QFile file(home.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    QTemporaryDir home;
    QByteArray savedHome;
    const RuleInlineFilePickerOptions shell =
        RuleInlineFilePickerOptions::scriptFile(RuleScriptFileFormat::shellScript);
};

TEST_F(RuleInlineFilePickerModelTest, ChecksScriptFilesExpandedAndShowsThemAsTyped) {
    struct Case {
        QString path;
        TextColor color;
        std::optional<QString> warning;
    };
    const QString unavailable =
        QStringLiteral("The script file is unavailable. Choose another file or edit the path.");
    const Case cases[] = {
        {QStringLiteral("~/Scripts/run.sh"), TextColor::active, std::nullopt},
        {home.filePath(QStringLiteral("Scripts/run.SH")), TextColor::active, std::nullopt},
        {QStringLiteral("~/Scripts/x.sh"), TextColor::unresolved, unavailable},
        {QStringLiteral("~/Scripts/missing.txt"), TextColor::unresolved,
         QStringLiteral("Choose a shell script file with the .sh extension.")},
        {QStringLiteral("  "), TextColor::inactive, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldTextColor(shell, c.path, false), c.color) << c.path.toStdString();
        EXPECT_EQ(warning(shell, c.path), c.warning) << c.path.toStdString();
        EXPECT_EQ(fieldTextColor(shell, c.path, true), TextColor::active);
    }
    EXPECT_EQ(helpText(shell, QStringLiteral("~/Scripts/x.sh ")),
              QStringLiteral("~/Scripts/x.sh\n") + unavailable);
    EXPECT_EQ(helpText(shell, QString()), QStringLiteral("Enter a script file path or choose a file."));
    EXPECT_EQ(fieldText(shell, QString(), false), QString());
}

TEST_F(RuleInlineFilePickerModelTest, ShortensPathsOnlyWhileNotEditing) {
    const QString path = QStringLiteral("/home/a/b/c/d.sh ");
    EXPECT_EQ(fieldText(shell, path, false), QStringLiteral("\u2026/c/d.sh"));
    EXPECT_EQ(fieldText(shell, path, true), path);
    const auto folder = RuleInlineFilePickerOptions::folder(QStringLiteral("Folder"));
    EXPECT_EQ(fieldText(folder, QString(), false), QStringLiteral("Folder"));
    EXPECT_EQ(fieldTextColor(folder, QString(), false), TextColor::inactive);
    EXPECT_EQ(helpText(folder, QStringLiteral(" /tmp ")), QStringLiteral("/tmp"));
}

TEST_F(RuleInlineFilePickerModelTest, TitlesAndStartingFolders) {
    RuleInlineFilePickerOptions plain;
    EXPECT_EQ(buttonTitle(plain), u"Choose File");
    EXPECT_EQ(buttonTitle(shell), u"Choose Script File");
    EXPECT_EQ(buttonTitle(RuleInlineFilePickerOptions::folder({})), u"Choose Folder");
    plain.selectionMode = RuleInlineFileSelectionMode::fileOrFolder;
    EXPECT_EQ(buttonTitle(plain), u"Choose File or Folder");

    const QString scripts = home.filePath(QStringLiteral("Scripts"));
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::file, QStringLiteral("~/Scripts/run.sh")), scripts);
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::file, QStringLiteral("~/Scripts")), home.path());
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::fileOrFolder, QStringLiteral("~/Scripts")),
              scripts);
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::fileOrFolder, QStringLiteral("~/Scripts/run.sh")),
              scripts);
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::folder, QStringLiteral("~/Scripts")), scripts);
    EXPECT_EQ(startingFolder(RuleInlineFileSelectionMode::folder, QStringLiteral("  ")), std::nullopt);
}

} // namespace
} // namespace mivo
