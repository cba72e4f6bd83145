#include "model/definitions/parameter_requirements.h"
#include "platform/sim/simulated_workspace.h"
#include "ui/application_picker/rule_application_picker_popover.h"
#include "ui/application_picker/rule_inline_application_picker.h"
#include "ui/controls/analytics_fixture.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace mivo {
namespace {

using namespace std::chrono_literals;

class InlineApplicationPickerTest : public test::AnalyticsFixture {
protected:
    InlineApplicationPickerTest() {
        workspace.setInstalledApplications(
            {{QStringLiteral("Terminal"),
              QStringLiteral("org.example.Terminal"),
              QStringLiteral("/apps/term.desktop"),
              {}},
             {QStringLiteral("Calculator"), std::nullopt, QStringLiteral("/apps/calc.desktop"), {}}});
        host.resize(300, 60);
    }

    std::unique_ptr<RuleInlineApplicationPicker>
    makePicker(RuleApplicationPickerMode mode = RuleApplicationPickerMode::application,
               bool withRemove = false) {
        RuleInlineApplicationPicker::Configuration configuration;
        configuration.pickerID = QStringLiteral("application");
        configuration.selectionTitle = QStringLiteral("Choose Application");
        configuration.pickerParameterID = [this] {
            return openControl;
        };
        configuration.setPickerParameterID = [this](const std::optional<QString>& id) {
            order.append(QStringLiteral("open=%1").arg(id.value_or(QStringLiteral("none"))));
            openControl = id;
        };
        configuration.selection = [this] {
            return selection;
        };
        configuration.setSelection = [this](const std::optional<RuleApplicationReference>& value) {
            selection = value;
        };
        configuration.recents = settingsRecentApplications(settings);
        configuration.mode = mode;
        if (withRemove) {
            configuration.remove = [this] {
                order.append(QStringLiteral("remove"));
            };
        }
        auto picker = std::make_unique<RuleInlineApplicationPicker>(
            RuleInlineApplicationPicker::Services{clock, workspace, discovery, &icons},
            std::move(configuration), &host);
        UiEnvironment::set(
            *picker, UiEnvironment::defaults().with<ComponentEditorAnalyticsContextKey>(editorContext()));
        host.show();
        return picker;
    }

    SimulatedWorkspace workspace{clock};
    RuleApplicationDiscovery discovery{workspace};
    ApplicationIconCache icons{workspace};
    QWidget host;
    std::optional<QString> openControl;
    std::optional<RuleApplicationReference> selection;
    QStringList order;
};

TEST_F(InlineApplicationPickerTest, ClosingWithinTheDelayStartsNoLoading) {
    auto picker = makePicker();
    picker->toggle();
    EXPECT_TRUE(picker->isPresented());
    clock.advance(300ms);
    picker->toggle();
    EXPECT_FALSE(picker->isPresented());
    clock.advance(1s);
    EXPECT_EQ(discovery.discoveries(), 0);

    picker->toggle();
    clock.advance(320ms);
    EXPECT_EQ(discovery.discoveries(), 1);
    EXPECT_EQ(trackedNames(), (QStringList{QStringLiteral("Component Editor - Open Parameter Control"),
                                           QStringLiteral("Component Editor - Close Parameter Control"),
                                           QStringLiteral("Component Editor - Open Parameter Control")}));
    EXPECT_EQ(tracked()[1].second.value(QStringLiteral("close_reason")), test::text("dismiss_or_selection"));
}

TEST_F(InlineApplicationPickerTest, AnotherOpenControlClosesAndRemoveClosesFirst) {
    openControl = QStringLiteral("other");
    auto picker = makePicker(RuleApplicationPickerMode::application, true);
    EXPECT_FALSE(picker->isPresented());
    picker->toggle();
    EXPECT_EQ(openControl, QStringLiteral("application"));
    order.clear();
    picker->removeContent();
    EXPECT_EQ(order, (QStringList{QStringLiteral("open=none"), QStringLiteral("remove")}));
    EXPECT_FALSE(picker->popover()->isPresented());
}

TEST_F(InlineApplicationPickerTest, OnlyAChangedSelectionIsReported) {
    auto picker = makePicker();
    picker->toggle();
    test::runQueuedCalls();
    auto& model = picker->popoverContent()->model();
    model.setApplications({{QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"),
                            QStringLiteral("/apps/term.desktop")}},
                          false);
    test::runQueuedCalls();
    model.pickWithPointer(model.applications()[0]);
    EXPECT_EQ(selection->path, QStringLiteral("/apps/term.desktop"));
    EXPECT_FALSE(picker->isPresented()); // a choice closes
    picker->toggle();
    test::runQueuedCalls();
    picker->popoverContent()->model().pickWithPointer(model.applications()[0]); // the same again
    QStringList changes;
    for (const auto& [name, properties] : tracked()) {
        if (name == QStringLiteral("Component Editor - Change Parameter")) {
            changes.append(std::get<QString>(properties.value(QStringLiteral("control_type"))) + u'/' +
                           std::get<QString>(properties.value(QStringLiteral("change_type"))));
        }
    }
    EXPECT_EQ(changes, QStringList{QStringLiteral("app_picker/select")});
}

TEST_F(InlineApplicationPickerTest, OpeningModeFlagsOnlyWhatIsGone) {
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("present.desktop"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    workspace.setApplicationPath(QStringLiteral("org.example.Known"), present);
    using Mode = RuleApplicationPickerMode;
    struct Case {
        Mode mode;
        std::optional<RuleApplicationReference> selection;
        bool unavailable;
    };
    const QString gone = dir.filePath(QStringLiteral("gone.desktop"));
    for (const Case& c : {
             Case{Mode::openingApplication,
                  RuleApplicationReference{QStringLiteral("Default Application"),
                                           openURLDefaultApplicationBundleIdentifier(), std::nullopt},
                  false},
             Case{Mode::openingApplication,
                  RuleApplicationReference{std::nullopt, QStringLiteral("org.example.Known"), gone}, true},
             Case{Mode::application, RuleApplicationReference{std::nullopt, std::nullopt, gone}, false},
             Case{Mode::openingApplication, RuleApplicationReference{std::nullopt, std::nullopt, present},
                  false},
             Case{Mode::openingApplication,
                  RuleApplicationReference{std::nullopt, QStringLiteral("org.example.Known"), {}}, false},
             Case{Mode::openingApplication,
                  RuleApplicationReference{std::nullopt, QStringLiteral("org.example.None"), {}}, true},
             Case{Mode::openingApplication,
                  RuleApplicationReference{QStringLiteral("Only"), std::nullopt, std::nullopt}, true},
             Case{Mode::openingApplication, std::nullopt, false},
         }) {
        EXPECT_EQ(isApplicationSelectionUnavailable(c.mode, c.selection, workspace), c.unavailable);
    }
}

TEST_F(InlineApplicationPickerTest, PopoverScreenshots) {
    rememberRecentApplication(settings, {QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"),
                                         QStringLiteral("/apps/term.desktop")});
    rememberRecentApplication(
        settings, {QStringLiteral("Old Tool"), std::nullopt, QStringLiteral("/opt/Old Tool.desktop")});
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const AppPalette& colors = theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
        const QString suffix = theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QString& state :
             {QStringLiteral("loading"), QStringLiteral("recents"), QStringLiteral("empty")}) {
            QWidget frame;
            UiEnvironment::set(frame, UiEnvironment::defaults().withPalette(colors));
            frame.setAutoFillBackground(true);
            QPalette background = frame.palette();
            background.setColor(QPalette::Window, colors.cardBackground);
            frame.setPalette(background);
            std::optional<RuleApplicationReference> chosen =
                RuleApplicationReference{std::nullopt, QStringLiteral("org.example.Terminal"), std::nullopt};
            RuleApplicationPickerPopoverModel::Inputs inputs;
            inputs.selection = [&] {
                return chosen;
            };
            inputs.recents = settingsRecentApplications(settings);
            inputs.supplementaryAction =
                RuleApplicationPickerAction{QStringLiteral("Use Default Application"), nullptr};
            auto* popover = new RuleApplicationPickerPopover(clock, &icons, inputs, &frame);
            frame.resize(popover->size());
            if (state == QStringLiteral("loading")) {
                popover->model().setApplications({}, true);
            } else if (state == QStringLiteral("recents")) {
                popover->model().setApplications(
                    {{QStringLiteral("Calculator"), std::nullopt, QStringLiteral("/apps/calc.desktop")},
                     {QStringLiteral("Café Noir"), std::nullopt, QStringLiteral("/apps/cafe.desktop")},
                     {QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"),
                      QStringLiteral("/apps/term.desktop")}},
                    false);
            } else {
                popover->model().setApplications({}, false);
            }
            frame.show();
            test::runQueuedCalls();
            clock.advance(500ms);
            test::runQueuedCalls();
            EXPECT_EQ(popover->mainAreaState(),
                      state == QStringLiteral("recents") ? QStringLiteral("list") : state);
            test::saveWidgetScreenshot(frame, QStringLiteral("application_picker_%1_%2").arg(state, suffix));
        }
    }
}

} // namespace
} // namespace mivo
