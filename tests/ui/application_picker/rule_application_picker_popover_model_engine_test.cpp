#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/application_picker/rule_application_picker_popover_model.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

RuleInstalledApplication app(const QString& name, const QString& path,
                             std::optional<QString> id = std::nullopt) {
    return {name, std::move(id), path};
}

QStringList names(const QList<RuleInstalledApplication>& applications) {
    QStringList result;
    for (const RuleInstalledApplication& application : applications) {
        result.append(application.name);
    }
    return result;
}

class PopoverModelTest : public ::testing::Test {
protected:
    PopoverModelTest() {
        model.setApplications({app(QStringLiteral("Calculator"), QStringLiteral("/apps/calc.desktop")),
                               app(QStringLiteral("Café Noir"), QStringLiteral("/apps/cafe.desktop"),
                                   QStringLiteral("org.example.Noir")),
                               app(QStringLiteral("Terminal"), QStringLiteral("/apps/term.desktop"))},
                              false);
    }

    void present(bool held = false) {
        model.presented(held);
        test::runQueuedCalls();
    }

    SimulatedClock clock;
    MemorySettings settings;
    std::optional<RuleApplicationReference> selection;
    int dismissals = 0;
    QList<std::optional<QString>> initialScrolls;
    RuleApplicationPickerPopoverModel model{
        clock,
        {[this] { return selection; },
         [this](const std::optional<RuleApplicationReference>& value) { selection = value; }, std::nullopt,
         settingsRecentApplications(settings), [this] { ++dismissals; }, std::nullopt}};
};

TEST_F(PopoverModelTest, FiltersFoldedKeepingTheCatalogueOrder) {
    struct Case {
        const char* query;
        QStringList names;
    };
    for (const Case& c :
         {Case{"cafe", {QStringLiteral("Café Noir")}}, Case{"CAFÉ", {QStringLiteral("Café Noir")}},
          Case{"noir", {QStringLiteral("Café Noir")}}, Case{"example", {QStringLiteral("Café Noir")}},
          Case{".desktop", names(model.applications())},
          Case{"c", {QStringLiteral("Calculator"), QStringLiteral("Café Noir")}},
          Case{"   ", names(model.applications())}, Case{"zzz", {}}}) {
        EXPECT_EQ(names(filteredApplications(model.applications(), QString::fromUtf8(c.query))), c.names)
            << c.query;
    }
}

TEST_F(PopoverModelTest, ArrowsClampAndReturnChoosesFromEverythingTyped) {
    present();
    EXPECT_EQ(model.highlightedApplicationID(), QStringLiteral("/apps/calc.desktop"));
    EXPECT_TRUE(model.moveHighlight(-1)); // consumed on the first row, highlight kept
    EXPECT_EQ(model.highlightedApplicationID(), QStringLiteral("/apps/calc.desktop"));
    EXPECT_TRUE(model.moveHighlight(+1));
    EXPECT_TRUE(model.moveHighlight(+1));
    EXPECT_TRUE(model.moveHighlight(+1));
    EXPECT_EQ(model.highlightedApplicationID(), QStringLiteral("/apps/term.desktop"));

    model.setQuery(QStringLiteral("no"));
    clock.advance(40ms);
    model.setQuery(QStringLiteral("noir")); // Return within 0.08 s of this key
    EXPECT_TRUE(model.confirmHighlightedApplication());
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->name, QStringLiteral("Café Noir"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(loadRecentApplications(settings).first().path, QStringLiteral("/apps/cafe.desktop"));
}

TEST_F(PopoverModelTest, ReturnOnAnEmptyQueryBeforeAnyArrowIsNotConsumed) {
    present();
    EXPECT_FALSE(model.confirmHighlightedApplication());
    EXPECT_FALSE(selection);
    model.setQuery(QStringLiteral("nothing matches"));
    EXPECT_FALSE(model.confirmHighlightedApplication());
    model.setQuery(QString());
    clock.advance(100ms);
    EXPECT_TRUE(model.moveHighlight(+1));
    EXPECT_TRUE(model.confirmHighlightedApplication());
    EXPECT_EQ(selection->name, QStringLiteral("Café Noir"));
}

TEST_F(PopoverModelTest, TheChosenApplicationOpensHighlightedAndCentred) {
    selection = RuleApplicationReference{std::nullopt, QStringLiteral("ORG.example.noir"), std::nullopt};
    QObject::connect(&model, &RuleApplicationPickerPopoverModel::initialScrollRequested,
                     [this](const std::optional<QString>& id) { initialScrolls.append(id); });
    present();
    EXPECT_EQ(model.highlightedApplicationID(), QStringLiteral("/apps/cafe.desktop"));
    model.listShown();
    test::runQueuedCalls();
    model.listShown(); // not repeated while shown
    test::runQueuedCalls();
    EXPECT_EQ(initialScrolls, (QList<std::optional<QString>>{QStringLiteral("/apps/cafe.desktop")}));
}

TEST_F(PopoverModelTest, AClickHeldWhenOpenedChoosesNothingOnRelease) {
    present(true);
    model.pickWithPointer(model.applications()[2]);
    EXPECT_FALSE(selection);
    model.mouseButtonsReleased();
    model.pickWithPointer(model.applications()[2]); // the same turn as the release
    EXPECT_FALSE(selection);
    test::runQueuedCalls();
    model.pickWithPointer(model.applications()[2]);
    EXPECT_EQ(selection->name, QStringLiteral("Terminal"));
}

TEST_F(PopoverModelTest, RemovingAChipKeepsThePopoverOpen) {
    rememberRecentApplication(settings,
                              {QStringLiteral("Gone"), std::nullopt, QStringLiteral("/old/Gone.desktop")});
    rememberRecentApplication(settings, {std::nullopt, std::nullopt, QStringLiteral("/apps/term.desktop")});
    rememberRecentApplication(settings, {QStringLiteral("Only a name"), std::nullopt, std::nullopt});
    present();
    // A recent without a listed application keeps its chip when it has a path.
    EXPECT_EQ(names(model.resolvedRecentApplications()),
              (QStringList{QStringLiteral("Terminal"), QStringLiteral("Gone")}));
    model.removeRecentChip(model.resolvedRecentApplications()[0]);
    EXPECT_EQ(names(model.resolvedRecentApplications()), QStringList{QStringLiteral("Gone")});
    EXPECT_EQ(dismissals, 0);
    EXPECT_FALSE(selection);
}

TEST_F(PopoverModelTest, ContentShowsAfterItsDelayAndFilteringIsReported) {
    present();
    EXPECT_FALSE(model.isContentReady());
    clock.advance(419ms);
    EXPECT_FALSE(model.isContentReady());
    clock.advance(1ms);
    EXPECT_TRUE(model.isContentReady());
    model.dismissed();
    EXPECT_FALSE(model.isContentReady());
}

} // namespace
} // namespace mivo
