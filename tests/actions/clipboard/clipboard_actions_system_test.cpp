#include "../input/input_action_test_support.h"
#include "actions/clipboard/get_selected_text_action_handler.h"
#include "actions/clipboard/set_clipboard_action_handlers.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/linux/xcb_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_selected_text_reader.h"
#include "platform/sim/simulated_workspace.h"
#include "support/selection_owner.h"
#include "support/task_helpers.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// What `xclip -o` gives for a selection and target.
QByteArray xclipOutput(const QStringList& arguments) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-o")} + arguments);
    // Reads as it goes: a large transfer must not fill the pipe.
    QByteArray output;
    while (!xclip.waitForFinished(50)) {
        output += xclip.readAllStandardOutput();
        if (xclip.state() == QProcess::NotRunning) {
            break;
        }
    }
    output += xclip.readAllStandardOutput();
    return output;
}

class ClipboardActionsSystemTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{{}, clock};
    XcbClipboard clipboard;
    SimulatedWorkspace workspace{clock};
    // No application here is on an accessibility bus: the selection comes from PRIMARY.
    SimulatedSelectedTextReader selectedText{clock};

    void SetUp() override {
        // The worker connects on its own thread; give it the first turn.
        test::detail::spinUntil([] { return false; }, 200ms);
        RunningApplication editor;
        editor.processIdentifier = 77;
        editor.localizedName = QStringLiteral("Editor");
        workspace.addApplication(editor);
        workspace.setFrontmost(77);
    }

    RuleActionContext contextOf(RuleComponentValue::Dictionary values) const {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        return context;
    }
};

TEST_F(ClipboardActionsSystemTest, SetTextIsReadByOtherProgramsAndMovesTheCounterOnce) {
    SetClipboardActionHandler set{SetClipboardActionHandler::writeClipboardText(clipboard),
                                  clipboard.callNames().write};
    const RuleComponentValue content = RuleTextComposition{
        {{RuleTextFragmentSource::customText, QStringLiteral("Grüße, Mivo ✓"),
          std::nullopt}}}.componentValue();
    const qint64 before = clipboard.changeCount();
    const RuleActionExecutionResult result =
        test::runTask(set.execute(contextOf({{QStringLiteral("content"), content}})));
    EXPECT_EQ(result.outcome.reason().code, QStringLiteral("clipboard_set"));
    // The clear and the write are one step each.
    EXPECT_EQ(clipboard.changeCount(), before + 2);
    EXPECT_EQ(QString::fromUtf8(xclipOutput({QStringLiteral("-selection"), QStringLiteral("clipboard")})),
              QStringLiteral("Grüße, Mivo ✓"));

    const RuleActionExecutionResult again =
        test::runTask(set.execute(contextOf({{QStringLiteral("content"), content}})));
    EXPECT_EQ(again.outcome.reason().code, QStringLiteral("clipboard_already_set"));
    EXPECT_EQ(clipboard.changeCount(), before + 2);
}

TEST_F(ClipboardActionsSystemTest, ImagesLargerThanOneRequestReachOtherProgramsWhole) {
    QTemporaryDir folder;
    SetClipboardImageActionHandler set{SetClipboardImageActionHandler::writeClipboardImage(clipboard)};
    // Noise does not compress: 2,100 × 2,100 pixels make a PNG of more than 16 MiB, more than
    // one request carries.
    QImage noise(2100, 2100, QImage::Format_ARGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            line[x] = random->generate();
        }
    }
    const QString path = folder.filePath(QStringLiteral("noise.png"));
    ASSERT_TRUE(noise.save(path));
    ASSERT_GT(QFileInfo(path).size(), 16 * 1024 * 1024);
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(QColor(255, 128, 0));
    const QString smallPath = folder.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(smallPath));
    for (const QString& file : {smallPath, path}) {
        RuleImageSourceConfiguration configuration;
        configuration.path = file;
        const RuleComponentValue source = configuration.componentValue();
        const qint64 before = clipboard.changeCount();
        const RuleActionExecutionResult result =
            test::runTask(set.execute(contextOf({{QStringLiteral("image"), source}})));
        EXPECT_EQ(result.outcome.reason().code, QStringLiteral("clipboard_image_set"));
        EXPECT_EQ(clipboard.changeCount(), before + 2);
        const QByteArray expected = SetClipboardImageActionHandler::encodePNGData(QImage(file));
        const QByteArray served = xclipOutput({QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-t"), QStringLiteral("image/png")});
        EXPECT_EQ(served.size(), expected.size());
        EXPECT_TRUE(served == expected);
    }
}

TEST_F(ClipboardActionsSystemTest, SelectedTextIsReadFromTheSelectionAndLeavesTheClipboardAlone) {
    ASSERT_TRUE(test::runTask(clipboard.writeText(QStringLiteral("on the clipboard"))));
    const qint64 before = clipboard.changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("selected words"), QClipboard::Selection);
    // The selection is this program's own: it is the frontmost application here.
    RunningApplication self;
    self.processIdentifier = QCoreApplication::applicationPid();
    self.localizedName = QStringLiteral("Tests");
    workspace.addApplication(self);
    workspace.setFrontmost(self.processIdentifier);
    GetSelectedTextActionHandler get{workspace, clipboard, selectedText, clock};
    const RuleActionExecutionResult result = test::runTask(get.execute(contextOf({})));
    EXPECT_EQ(result.outputs.at(QStringLiteral("action.get-selected-text.text")),
              RuleComponentValue::string(QStringLiteral("selected words")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("api")),
              RuleLoggerLoggedValue::string(QStringLiteral("PRIMARY ConvertSelection")));
    EXPECT_EQ(clipboard.changeCount(), before);
    EXPECT_EQ(test::runTask(clipboard.readText()).text, QStringLiteral("on the clipboard"));
}

TEST_F(ClipboardActionsSystemTest, ASelectionOwnerThatNeverAnswersGivesNoTextWithoutStallingTheLoop) {
    test::SelectionOwner owner({QStringLiteral("silent"), QStringLiteral("primary")});
    ASSERT_TRUE(owner.owned());
    RunningApplication silent;
    silent.processIdentifier = owner.processIdentifier();
    silent.localizedName = QStringLiteral("Silent");
    workspace.addApplication(silent);
    workspace.setFrontmost(silent.processIdentifier);
    GetSelectedTextActionHandler get{workspace, clipboard, selectedText, clock};
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    QElapsedTimer elapsed;
    elapsed.start();
    const std::optional<test::ThrownError> error =
        test::runTask(test::codedErrorOf(get.execute(contextOf({}))));
    const qint64 took = elapsed.elapsed();
    ASSERT_TRUE(error);
    // The owner is the focused application, whose silence is not an empty selection.
    EXPECT_EQ(error->code, QStringLiteral("selected_text_application_not_responding"));
    EXPECT_LT(took, 1000);
    // The wait of about 300 ms let the loop turn: a blocked loop would have no ticks.
    EXPECT_GE(ticks, 5);
}

} // namespace
} // namespace mivo
