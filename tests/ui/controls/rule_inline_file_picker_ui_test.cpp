#include "analytics_fixture.h"
#include "support/task_helpers.h"
#include "ui/controls/rule_inline_file_picker.h"
#include "ui/controls/rule_inline_line_field.h"
#include "ui/controls/rule_variable_hints.h"
#include "widgets/environment/ui_environment.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace mivo::test {
namespace {

class RuleInlineFilePickerUiTest : public AnalyticsFixture {
protected:
    RuleInlineFilePicker& picker(RuleInlineFilePickerOptions options, bool withContext) {
        auto* root = new QWidget;
        roots.emplace_back(root);
        auto environment = UiEnvironment::defaults(root);
        if (withContext) {
            environment = environment.with<ComponentEditorAnalyticsContextKey>(editorContext());
        }
        UiEnvironment::set(*root, environment);
        auto* layout = new QHBoxLayout(root);
        auto* picker = new RuleInlineFilePicker(clock, std::move(options));
        layout->addWidget(picker);
        QObject::connect(picker, &RuleInlineFilePicker::pathEdited,
                         [this](const QString& path) { edits.push_back(path); });
        root->show();
        root->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(root));
        // The window gave its first field the focus on activation; the tests start unfocused.
        picker->field().clearFocus();
        return *picker;
    }

    /// Runs the folder button's dialog; `answer` then accepts it with a path or rejects it.
    void pick(RuleInlineFilePicker& control, std::optional<QString> answer) {
        QTimer::singleShot(0, [&control, answer] {
            auto* dialog = control.findChild<QFileDialog*>();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            if (answer) {
                dialog->selectFile(*answer);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        runTask(control.pickWithPanel());
    }

    std::vector<std::unique_ptr<QWidget>> roots;
    std::vector<QString> edits;
};

TEST_F(RuleInlineFilePickerUiTest, ShowsTheShortPathUntilFocusedAndKeepsWhatWasTyped) {
    RuleInlineFilePicker& control =
        picker(RuleInlineFilePickerOptions::scriptFile(RuleScriptFileFormat::shellScript), false);
    control.setPath(QStringLiteral("/home/a/b/c/d.sh"));
    EXPECT_EQ(control.field().text(), QStringLiteral("\u2026/c/d.sh"));
    EXPECT_TRUE(control.warningHint().isVisibleTo(&control));
    EXPECT_EQ(control.toolTip(),
              QStringLiteral(
                  "/home/a/b/c/d.sh\nThe script file is unavailable. Choose another file or edit the path."));
    control.field().setFocus();
    EXPECT_TRUE(control.isFocused());
    EXPECT_EQ(control.field().text(), u"/home/a/b/c/d.sh");

    // A trailing space is stored as typed, until Return trims it.
    QTest::keyClick(&control.field(), Qt::Key_Space);
    EXPECT_EQ(edits.back(), u"/home/a/b/c/d.sh ");
    QTest::keyClick(&control.field(), Qt::Key_Return);
    EXPECT_EQ(edits.back(), u"/home/a/b/c/d.sh");
    EXPECT_FALSE(control.isFocused());

    control.setPath(QString());
    EXPECT_FALSE(control.warningHint().isVisibleTo(&control));
    EXPECT_EQ(control.toolTip(), u"Enter a script file path or choose a file.");
}

TEST_F(RuleInlineFilePickerUiTest, APathWiderThanTheFieldShowsItsStartUntilFocused) {
    RuleInlineFilePicker& control =
        picker(RuleInlineFilePickerOptions::scriptFile(RuleScriptFileFormat::shellScript), false);
    control.setPath(QStringLiteral("/home/a/a-folder-with-a-long-name/and-a-script-with-a-longer-name.sh"));
    RuleInlineLineField& field = control.field();
    const QString text = field.text();
    ASSERT_GT(QFontMetricsF(field.font()).horizontalAdvance(text), field.width());
    // Cut short at its end, its start kept, and the caret at the start.
    const QString shown = field.shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(field.cursorPosition(), 0);
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_End);
    field.clearFocus();
    EXPECT_EQ(field.cursorPosition(), 0);
}

TEST_F(RuleInlineFilePickerUiTest, ChoosingReportsThePickAndCancellingTheCancel) {
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("run.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    RuleInlineFilePicker& control =
        picker(RuleInlineFilePickerOptions::scriptFile(RuleScriptFileFormat::shellScript), true);
    control.setPath(folder.filePath(QStringLiteral("old.sh")));
    pick(control, script);
    EXPECT_EQ(edits, std::vector<QString>{script});
    EXPECT_FALSE(control.warningHint().isVisibleTo(&control));
    pick(control, std::nullopt);
    EXPECT_EQ(edits.size(), 1u);
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Open Parameter Control"),
                                           QStringLiteral("Component Editor - Change Parameter"),
                                           QStringLiteral("Rule - Component Updated"),
                                           QStringLiteral("Component Editor - Close Parameter Control"),
                                           QStringLiteral("Component Editor - Open Parameter Control"),
                                           QStringLiteral("Component Editor - Close Parameter Control")}));
    const auto events = tracked();
    EXPECT_EQ(events[1].second.value(QStringLiteral("control_type")), text("file_picker"));
    EXPECT_EQ(events[1].second.value(QStringLiteral("change_type")), text("pick"));
    EXPECT_EQ(events[3].second.value(QStringLiteral("close_reason")), text("selection"));
    EXPECT_EQ(events[5].second.value(QStringLiteral("close_reason")), text("cancel"));

    // Without a context nothing is sent; the folder picker picks folders.
    RuleInlineFilePicker& folderPicker =
        picker(RuleInlineFilePickerOptions::folder(QStringLiteral("Folder")), false);
    EXPECT_EQ(folderPicker.field().text(), u"Folder");
    pick(folderPicker, folder.path());
    EXPECT_EQ(edits.back(), folder.path()) << edits.size();
    EXPECT_EQ(tracked().size(), 6);
}

// Without a path to start from, the dialog opens in the home folder, not in whatever folder
// the process was started from; a path still chooses its own folder.
TEST_F(RuleInlineFilePickerUiTest, TheDialogStartsInTheHomeFolderWithoutAPath) {
    QTemporaryDir started;
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    const auto startsIn = [&](const QString& path) {
        QString directory;
        RuleInlineFilePicker& control =
            picker(RuleInlineFilePickerOptions::folder(QStringLiteral("Folder")), false);
        control.setPath(path);
        QTimer::singleShot(0, [&control, &directory] {
            auto* dialog = control.findChild<QFileDialog*>();
            ASSERT_TRUE(dialog);
            directory = QDir(dialog->directory()).canonicalPath();
            dialog->reject();
        });
        // The dialog reads the folder it opens on: under load that takes seconds.
        runTask(control.pickWithPanel(), 30000ms);
        return directory;
    };
    EXPECT_EQ(startsIn(QString()), QDir(QDir::homePath()).canonicalPath());
    QTemporaryDir chosen;
    EXPECT_EQ(startsIn(chosen.path()), QDir(chosen.path()).canonicalPath());
}
} // namespace
} // namespace mivo::test
