#include "ui/component_picker/rule_picker_pane_parts.h"
#include "ui/component_views/rule_node_editor_card_shell.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_header.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace mivo {
namespace {

/// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget)
        : QObject(&widget) {
        widget.installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

QColor textColorOf(const QWidget& label) { return label.palette().color(QPalette::WindowText); }

struct ThemeSwitchCase {
    const char* name;
    std::function<QWidget*(QWidget& host)> make;
    /// The colour the widget takes from the palette, when it keeps one; a widget that only
    /// paints from it must repaint.
    std::function<QColor(QWidget& widget)> color;
    std::function<QColor(const AppPalette& palette)> expected;
};

TEST(EnvironmentChangeTest, ThemeSwitchRestylesAndRepaintsTheWidgetsThatDrawFromThePalette) {
    const AppPalette light = AppPalette::make(AppTheme::Light, AppTheme::Light);
    const AppPalette dark = AppPalette::make(AppTheme::Dark, AppTheme::Dark);
    const std::vector<ThemeSwitchCase> cases{
        {"save status", [](QWidget& host) { return new SaveStatusLabel(&host); }, textColorOf,
         [](const AppPalette& p) {
             return p.secondaryText;
         }},
        {"picker palette text",
         [](QWidget& host) {
             return new RulePickerPaletteText(
                 QStringLiteral("Text"), systemFont(12), [](const AppPalette& p) { return p.tertiaryText; },
                 &host);
         },
         textColorOf,
         [](const AppPalette& p) {
             return p.tertiaryText;
         }},
        {"plain drawer",
         [](QWidget& host) {
             return new AutomationEditorPlainDrawer(AutomationEditorDrawerBindings{}, &host);
         },
         [](QWidget& drawer) { return textColorOf(*drawer.findChild<QLabel*>()); },
         [](const AppPalette& p) {
             return p.primaryText;
         }},
        {"rule enabled control", [](QWidget& host) { return new RuleEnabledControl(&host); },
         [](QWidget& control) { return textColorOf(*static_cast<RuleEnabledControl&>(control).label()); },
         [](const AppPalette& p) {
             return p.primaryText;
         }},
        {"node editor card", [](QWidget& host) { return new RuleNodeEditorCardShell({}, nullptr, &host); },
         nullptr, nullptr},
    };
    for (const ThemeSwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(320, 200);
        UiEnvironment::set(host, UiEnvironment::defaults().withPalette(light));
        QWidget* widget = c.make(host);
        widget->setGeometry(0, 0, 300, 120);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        if (c.color) {
            EXPECT_EQ(c.color(*widget), c.expected(light));
        }
        auto* paints = new PaintCounter(*widget);

        UiEnvironment::set(host, UiEnvironment::of(&host).withPalette(dark));
        QTest::qWait(50);
        if (c.color) {
            ASSERT_NE(c.expected(light), c.expected(dark));
            EXPECT_EQ(c.color(*widget), c.expected(dark));
        } else {
            EXPECT_GT(paints->count, 0);
        }
    }
}

} // namespace
} // namespace mivo
