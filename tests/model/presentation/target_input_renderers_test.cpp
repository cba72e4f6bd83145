#include "model/pinned_locale.h"
#include "model/presentation/target_input_renderers.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;

class TargetInputRenderersTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
    }
    FakeVariableLookup scope;
};

TEST_F(TargetInputRenderersTest, ApplicationListsNameSpecifiedApplications) {
    const Value blanks = value(R"([{"$app": {"name": " ", "bundleIdentifier": "", "path": " "}}])");
    const auto nothing =
        applicationListDescription(blanks, QStringLiteral("Apps"), QStringLiteral("excluding"));
    EXPECT_TRUE(nothing.parts.isEmpty());
    EXPECT_EQ(nothing.text, QString());

    const Value apps = value(R"([{"$app": {"path": "/usr/share/applications/org.gnome.Terminal.desktop"}},
                                 {"$app": {"name": " Files "}}, 3])");
    const auto listed = applicationListDescription(apps, QStringLiteral("Apps"), QStringLiteral("excluding"));
    EXPECT_EQ(describe(listed.parts),
              (QStringList{"text(excluding)", "tag(org.gnome.Terminal)", "tag(Files)"}));
    EXPECT_EQ(listed.text, QStringLiteral("excluding org.gnome.Terminal, Files"));
    EXPECT_EQ(describe(applicationListDescription(Value(), QStringLiteral("Apps"), std::nullopt).parts),
              QStringList{"tag?(Apps)"});

    // A path's last component names the application even after a closing slash, and a name
    // that starts with a dot has no extension to drop.
    const Value paths = value(R"([{"$app": {"path": "/opt/tools/Editor.app/"}},
                                  {"$app": {"path": "/home/ada/bin/.sync"}},
                                  {"$app": {"path": "/opt/archive.tar.gz"}}])");
    EXPECT_EQ(applicationListDescription(paths, QStringLiteral("Apps"), std::nullopt).text,
              QStringLiteral("Editor, .sync, archive.tar"));
}

TEST_F(TargetInputRenderersTest, KeyboardInputsJoinWithThen) {
    const Value items =
        value(R"([{"source": "key", "keystroke": "keycode:40;modifiers:shift,command;display:K"},
                                  {"source": "text", "text": "my password"},
                                  {"source": "key"}])");
    const auto shown = keyboardInputDescription(items, false);
    EXPECT_EQ(describe(shown.parts),
              (QStringList{"tag(Shift+Super+K)", "tag(my password)", "tag?(Click to record)"}));
    EXPECT_EQ(shown.text, QStringLiteral("Shift+Super+K then my password then Click to record"));
    EXPECT_EQ(keyboardInputDescription(items, true).parts[1].title, QStringLiteral("Redacted"));
    EXPECT_EQ(describe(keyboardInputDescription(value("[]"), false).parts), QStringList{"tag?(Input)"});
}

TEST_F(TargetInputRenderersTest, WindowTargetsNameTheApplicationAndItsWindows) {
    const auto shown = [&](const char* stored) {
        return describe(windowTargetDescription(value(stored), scope));
    };
    EXPECT_EQ(shown(R"({"source": "specific-app", "scope": "all-windows",
                        "application": {"$app": {"path": "/usr/share/applications/org.gnome.Files.desktop/"}}})"),
              (QStringList{"tag(the specified application)", "tag(org.gnome.Files)", "tag(all windows)"}));
    EXPECT_EQ(shown(R"({"source": "specific-app"})"),
              (QStringList{"tag(the specified application)", "tag?(Application)", "tag(last used window)"}));
    EXPECT_EQ(shown(R"({"source": "specific-app", "application": {"$app": {"name": " "}}})"),
              (QStringList{"tag(the specified application)", "tag?(Application)", "tag(last used window)"}));
    EXPECT_EQ(shown(R"({"source": "all-applications", "scope": "last-used"})"),
              QStringList{"tag(all applications)"});
}

TEST_F(TargetInputRenderersTest, PointTargetsCheckCoordinatesByMode) {
    const auto point = [&](const char* mode, const char* x) {
        return pointTargetDescription(
            value(QStringLiteral(R"({"kind": "screen", "coordinateMode": "%1", "x": %2, "y": 10})")
                      .arg(QString::fromUtf8(mode), QString::fromUtf8(x))
                      .toUtf8()
                      .constData()),
            scope, RuleValueDisplayContext{});
    };
    const auto percentage = point("percentage", "150");
    EXPECT_EQ(describe(percentage.parts),
              (QStringList{"tag?(Screen)", "text(at)", "tag?(150)", "text(,)", "tag(10)", "tag(%)"}));
    EXPECT_EQ(percentage.text, QStringLiteral("Screen at 150, 10%"));
    EXPECT_TRUE(point("fixed", "150").parts[2].isConfigured);
    EXPECT_FALSE(point("fixed", "-1").parts[2].isConfigured);
    EXPECT_EQ(point("fixed", "1.5").text, QStringLiteral("Screen at 1.5, 10 pt"));
}

TEST_F(TargetInputRenderersTest, CaptureTargetsFollowTheParameterFlag) {
    const auto parts = captureTargetDescription(value(R"({"kind": "screen", "screenMode": "full-screen"})"),
                                                scope, RuleValueDisplayContext{}, true);
    ASSERT_EQ(parts.size(), 5);
    EXPECT_TRUE(parts[0].isConfigured);
    EXPECT_EQ(describe(parts[2]), QStringLiteral("tag?(Screen)"));
    EXPECT_TRUE(parts[4].isConfigured);

    const auto area = captureTargetDescription(
        value(R"({"kind": "screen", "screenMode": "specified-area", "positionMode": "sideways"})"), scope,
        RuleValueDisplayContext{}, false);
    EXPECT_EQ(describe(area.mid(5, 2)), (QStringList{"text(with position)", "unsupported(Unsupported)"}));
    EXPECT_EQ(area[7].title, QStringLiteral("with a size of"));
}

TEST_F(TargetInputRenderersTest, ShowContentRedactsImagesAndTexts) {
    const Value image =
        value(R"({"type": "image", "payload": {"source": "image", "path": "/home/ada/secret.png"}})");
    EXPECT_EQ(showContentDescription(image, scope, true).text, QStringLiteral("Image"));
    const Value text = value(R"({"type": "text", "payload": [{"source": "custom-text", "text": "hi"}]})");
    EXPECT_EQ(showContentDescription(text, scope, false).text, QStringLiteral("hi"));
    EXPECT_EQ(showContentDescription(text, scope, true).text, QStringLiteral("Redacted"));
    EXPECT_EQ(describe(showContentDescription(value(R"({"type": "video"})"), scope, false).parts),
              QStringList{"tag?(Content)"});
}

} // namespace
