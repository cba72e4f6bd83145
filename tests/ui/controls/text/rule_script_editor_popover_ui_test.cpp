#include "../../../widgets/widget_screenshots.h"
#include "platform/sim/simulated_clock.h"
#include "support/qt_warning_recorder.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "ui/controls/text/rule_script_editor_popover.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

class RuleScriptEditorPopoverUiTest : public ::testing::Test {
protected:
    RuleScriptEditorPopoverUiTest() {
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        editor =
            new RuleAppleScriptInlineEditor(clock, QStringLiteral("Script"), QStringLiteral("Shell Script"));
        layout->addWidget(editor);
        QObject::connect(editor, &RuleAppleScriptInlineEditor::scriptEdited,
                         [this](const QString& script) { saved.push_back(script); });
        root.show();
    }

    /// Opens the popover and waits until its text area exists.
    RuleAppleScriptEditorPopover& open() {
        editor->popover().setPresented(true);
        RuleAppleScriptEditorPopover* popover = editor->popoverContent();
        EXPECT_TRUE(popover);
        EXPECT_FALSE(popover->editor()) << "made only after the delay";
        clock.advance(RuleAppleScriptEditorPopover::editorDelay);
        EXPECT_TRUE(popover->editor());
        return *popover;
    }

    SimulatedClock clock;
    QWidget root;
    RuleAppleScriptInlineEditor* editor = nullptr;
    std::vector<QString> saved;
};

TEST_F(RuleScriptEditorPopoverUiTest, PreviewsTheScriptOnOneLine) {
    EXPECT_EQ(editor->preview().text(), u"Script");
    EXPECT_FALSE(editor->previewIsActive());
    editor->setScript(QStringLiteral("echo ") + QString(32, u'x'));
    EXPECT_EQ(editor->preview().text(), QStringLiteral("echo ") + QString(28, u'x') + QStringLiteral("..."));
    EXPECT_TRUE(editor->previewIsActive());
}

TEST_F(RuleScriptEditorPopoverUiTest, OnlySaveStoresTheDraftAsTyped) {
    editor->setScript(QStringLiteral("ls"));
    RuleAppleScriptEditorPopover& popover = open();
    EXPECT_EQ(popover.heading(), u"Shell Script");
    popover.editor()->setPlainText(QStringLiteral("ls -l"));
    EXPECT_EQ(popover.heading(), u"Shell Script *");
    popover.editor()->setPlainText(QStringLiteral("ls"));
    EXPECT_EQ(popover.heading(), u"Shell Script") << "edited back to the stored text";
    popover.editor()->setPlainText(QStringLiteral("draft"));
    popover.cancel();
    EXPECT_FALSE(editor->popover().isPresented());
    EXPECT_TRUE(saved.empty());

    RuleAppleScriptEditorPopover& reopened = open();
    EXPECT_EQ(reopened.editor()->toPlainText(), u"ls") << "the stored script, not the draft";
    saveWidgetScreenshot(reopened, QStringLiteral("script_editor_popover_light"));
    reopened.editor()->setPlainText(QStringLiteral("  echo hi\n\n"));
    reopened.save();
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("  echo hi\n\n")});
    EXPECT_FALSE(editor->popover().isPresented());
}

TEST_F(RuleScriptEditorPopoverUiTest, OpensInTheScriptFontWithoutAQtWarning) {
    QtWarningRecorder recorder;
    RuleAppleScriptEditorPopover& popover = open();
    EXPECT_TRUE(recorder.lines().isEmpty()) << recorder.lines().join(u'\n').toStdString();
    EXPECT_EQ(popover.editor()->font().pointSizeF(), popover.example().font().pointSizeF());
    EXPECT_GT(popover.editor()->font().pointSizeF(), 0);
}

TEST_F(RuleScriptEditorPopoverUiTest, ShowsTheExampleOverAnEmptyDraftAndNeverStoresIt) {
    RuleAppleScriptEditorPopover& popover = open();
    EXPECT_TRUE(popover.example().isVisibleTo(&popover));
    EXPECT_EQ(popover.example().text(), QStringLiteral("#!/bin/sh\necho \"Hello from Mivo\""));
    QTest::keyClicks(popover.editor(), QStringLiteral("a"));
    EXPECT_FALSE(popover.example().isVisibleTo(&popover));
    popover.editor()->clear();
    popover.save();
    EXPECT_EQ(saved, std::vector<QString>{QString()});
}

TEST_F(RuleScriptEditorPopoverUiTest, APopoverClosedBeforeTheDelayNeverMakesItsEditor) {
    editor->popover().setPresented(true);
    QPointer<RuleAppleScriptEditorPopover> popover = editor->popoverContent();
    editor->popover().setPresented(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.advance(RuleAppleScriptEditorPopover::editorDelay);
    EXPECT_FALSE(popover);
}

} // namespace
} // namespace mivo::test
