#include "model/catalog/trigger_keys.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/xcb_clipboard.h"
#include "platform/linux/xscreensaver_idle_time.h"
#include "platform/screens.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace mivo::test {
namespace {

using namespace Qt::Literals::StringLiterals;

/// The engine with the X11 clipboard, screens and idle time and the inotify folder watcher in
/// place of the simulated ones; the desktop is driven with xclip, xrandr and xdotool.
class DesktopTriggerSystemTest : public ScriptTriggerEngineFixture {
protected:
    DesktopTriggerSystemTest() {
        platform.clipboard = &clipboard;
        platform.screens = &screens;
        platform.folders = &folders;
        realWorkInFlight = [this] {
            return folders.isBusy();
        };
        platform.idle = &idle;
        engine.reset();
        commonVariables = std::make_unique<LiveCommonVariables>(platform);
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }
    ~DesktopTriggerSystemTest() override {
        engine.reset();
        commonVariables.reset();
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
    }

    static AutomationRule ruleFor(const QString& key, const RuleComponentValue::Dictionary& values = {}) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, key);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(key), values)};
        return rule;
    }

    void armListening(const AutomationRule& rule) {
        arm({rule});
        const RuleRuntimeStatus status = engine->runtime().statuses().value(rule.id);
        ASSERT_TRUE(status.isListening) << status.lastErrorCode.value_or(QString()).toStdString();
    }

    static void run(const QString& script, bool checked = true) {
        QProcess shell;
        shell.start(u"sh"_s, {u"-c"_s, script});
        EXPECT_TRUE(shell.waitForFinished(10000));
        if (checked) {
            EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        }
    }

    static RuleComponentValue valueOf(const RecordingActionHandler::Run& run, const QString& name) {
        return run.event.payload.values.at(run.event.componentKey.rawValue() + u'.' + name);
    }

    /// Waits (time moving on) for `count` runs, at most `limit` of real time.
    std::vector<RecordingActionHandler::Run> runsWithin(std::size_t count, std::chrono::milliseconds limit) {
        detail::spinUntil(
            [&] {
                clock.advance(10ms);
                return recorder->runs->size() >= count;
            },
            limit);
        return std::exchange(*recorder->runs, {});
    }

    XcbClipboard clipboard;
    RandrScreens screens;
    InotifyFolderWatcher folders{clock};
    XScreenSaverIdleTime idle;
};

TEST_F(DesktopTriggerSystemTest, CopiedTextAndImagesRunTheClipboardRule) {
    armListening(ruleFor(TriggerKeys::inputClipboardChanged));
    run(u"printf '  copied by xclip\\n' | xclip -selection clipboard -i"_s);
    auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*valueOf(runs[0], u"contentType"_s).asString(), u"text");
    EXPECT_EQ(*valueOf(runs[0], u"text"_s).asString(), u"copied by xclip");

    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.path() + u"/red.png"_s;
    ASSERT_TRUE(image.save(png));
    run(u"xclip -selection clipboard -t image/png -i '%1'"_s.arg(png));
    runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*valueOf(runs[0], u"contentType"_s).asString(), u"image");
    const QString path = *valueOf(runs[0], u"imagePath"_s).asString();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir::tempPath())
        << "kept in the cache, not the shared temporary folder";
    EXPECT_EQ(QImage(path).size(), QSize(4, 3));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
}

TEST_F(DesktopTriggerSystemTest, TurningTheOnlyOutputOffAndOnRunsTheDisplayRule) {
    // The rule starts from the layout as first read.
    ASSERT_TRUE(detail::spinUntil([&] { return screens.screens().has_value(); }, 5000ms));
    armListening(ruleFor(TriggerKeys::systemDisplayLayoutChanged));
    // Xvfb turns the output off, then refuses to shrink the screen to nothing (exit status 1).
    run(u"xrandr --output screen --off"_s, false);
    auto runs = runsAfter(1);
    // Whatever happens next, the output comes back.
    run(u"xrandr --output screen --auto"_s);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(valueOf(runs[0], u"displayCount"_s).integerValue(), 0);
    runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(valueOf(runs[0], u"displayCount"_s).integerValue(), 1);
    EXPECT_EQ(*valueOf(runs[0], u"primaryDisplayID"_s).asString(), u"screen");
}

TEST_F(DesktopTriggerSystemTest, TheIdleRuleRunsOncePerIdlePeriod) {
    // Synthetic input counts: the idle period starts here.
    run(u"xdotool mousemove_relative 1 1"_s);
    armListening(
        ruleFor(TriggerKeys::systemIdle, {{u"durationValue"_s, RuleComponentValue::integer(2)},
                                          {u"durationUnit"_s, RuleComponentValue::string(u"seconds"_s)}}));
    auto runs = runsWithin(1, 6000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GE(*valueOf(runs[0], u"idleDuration"_s).asNumber(), 2.0);
    // Still idle: no second run.
    EXPECT_TRUE(runsWithin(1, 2500ms).empty());
    run(u"xdotool mousemove_relative 1 1"_s);
    runs = runsWithin(1, 6000ms);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(DesktopTriggerSystemTest, ANewFileInARealFolderRunsTheFolderRule) {
    QTemporaryDir dir;
    armListening(ruleFor(TriggerKeys::inputFolderContentsChanged,
                         {{u"folder"_s, RuleComponentValue::string(dir.path())},
                          {u"change"_s, RuleComponentValue::string(u"added"_s)}}));
    QFile file(dir.path() + u"/arrived.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto runs = runsWithin(1, 5000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*valueOf(runs[0], u"name"_s).asString(), u"arrived.txt");

    // The folder goes and comes back: its items are compared with the old ones.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    QFile again(dir.path() + u"/again.txt"_s);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    const auto later = runsWithin(1, 5000ms);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(*valueOf(later[0], u"name"_s).asString(), u"again.txt");
}

TEST_F(DesktopTriggerSystemTest, AFolderMadeLaterIsFollowedFromItsNearestParentAndRunsItsRule) {
    QTemporaryDir dir;
    const auto folderRule = [&](const QString& folder) {
        return ruleFor(TriggerKeys::inputFolderContentsChanged,
                       {{u"folder"_s, RuleComponentValue::string(folder)},
                        {u"change"_s, RuleComponentValue::string(u"added"_s)}});
    };
    const QString present = dir.path() + u"/present"_s;
    ASSERT_TRUE(QDir().mkpath(present));
    // Neither the folder nor its parent is there yet.
    const QString later = dir.path() + u"/later"_s;
    const QString missing = later + u"/inbox"_s;
    const AutomationRule a = folderRule(present);
    const AutomationRule b = folderRule(missing);
    arm({a, b});
    const auto listening = [&](const AutomationRule& rule) {
        return engine->runtime().statuses().value(rule.id).isListening;
    };
    EXPECT_TRUE(listening(a));
    EXPECT_FALSE(listening(b));
    const auto becomes = [&](const AutomationRule& rule, bool wanted) {
        return detail::spinUntil(
            [&] {
                clock.advance(10ms);
                return listening(rule) == wanted;
            },
            5000ms);
    };
    const auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The parent first, then the folder: the watch moves down with each.
        ASSERT_TRUE(QDir().mkpath(later));
        ASSERT_TRUE(QDir().mkpath(missing));
        ASSERT_TRUE(becomes(b, true));
        touch(missing + u"/arrived-"_s + QString::number(round));
        auto runs = runsWithin(1, 5000ms);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].ruleID, b.id);

        ASSERT_TRUE(QDir(later).removeRecursively());
        ASSERT_TRUE(becomes(b, false));
        EXPECT_TRUE(listening(a));
        touch(present + u"/other-"_s + QString::number(round));
        runs = runsWithin(1, 5000ms);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].ruleID, a.id);
    }
}

} // namespace
} // namespace mivo::test
