#include "ui/controls/text/rule_script_editor_model.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace RuleScriptEditorText;

TEST(RuleScriptEditorModelTest, PreviewsOneLineCutAfterThirtyThreeCharacters) {
    const QString thirtySix(36, u'a');
    EXPECT_EQ(preview(thirtySix, QStringLiteral("Script")), (RulePreviewText{thirtySix, true}));
    const QString thirtySeven = QStringLiteral("echo ") + QString(32, u'b');
    EXPECT_EQ(preview(thirtySeven, QStringLiteral("Script")).text,
              thirtySeven.left(33) + QStringLiteral("..."));
    EXPECT_EQ(preview(QStringLiteral("tell app\n    activate\nend"), {}).text,
              QStringLiteral("tell app activate end"));
    EXPECT_EQ(preview(QStringLiteral(" \n "), QStringLiteral("Script")),
              (RulePreviewText{QStringLiteral("Script"), false}));
}

TEST(RuleScriptEditorModelTest, HeadingMarksAChangedDraftAndExamplesFollowTheLanguage) {
    EXPECT_EQ(heading(QStringLiteral("Shell Script"), QStringLiteral("ls"), QStringLiteral("ls")),
              u"Shell Script");
    EXPECT_EQ(heading(QStringLiteral("Shell Script"), QStringLiteral("ls "), QStringLiteral("ls")),
              u"Shell Script *");
    EXPECT_EQ(exampleText(QStringLiteral("Shell Script")),
              QStringLiteral("#!/bin/sh\necho \"Hello from Mivo\""));
    EXPECT_EQ(exampleText(QStringLiteral("AppleScript")),
              QStringLiteral("tell application \"Finder\"\n    activate\nend tell"));
}

} // namespace
} // namespace mivo
