#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "ui/application_picker/rule_application_catalog.h"

#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

RuleApplicationReference ref(std::optional<QString> name, std::optional<QString> bundleIdentifier,
                             std::optional<QString> path) {
    return {std::move(name), std::move(bundleIdentifier), std::move(path)};
}

QStringList names(const QList<RuleInstalledApplication>& applications) {
    QStringList result;
    for (const RuleInstalledApplication& application : applications) {
        result.append(application.name);
    }
    return result;
}

TEST(RuleApplicationCatalogTest, SortsNumbersByValueUnderTheCLocale) {
    const QList<InstalledApplication> installed{
        {QStringLiteral("App 10"), {}, QStringLiteral("/a10"), {}},
        {QStringLiteral("banana"), {}, QStringLiteral("/b"), {}},
        {QStringLiteral("App 2"), QStringLiteral(" "), QStringLiteral("/a2"), {}},
        {QStringLiteral("Apple"), {}, QStringLiteral("/apple"), {}}};
    const QList<RuleInstalledApplication> sorted =
        sortedInstalledApplications(installed, applicationNameCollator(QLocale::c()));
    EXPECT_EQ(names(sorted), (QStringList{QStringLiteral("App 2"), QStringLiteral("App 10"),
                                          QStringLiteral("Apple"), QStringLiteral("banana")}));
    EXPECT_FALSE(sorted[0].bundleIdentifier); // a blank identifier is none
}

TEST(RuleApplicationCatalogTest, TwoCataloguesLoadingAtOnceShareOneDiscovery) {
    SimulatedClock clock;
    SimulatedWorkspace workspace(clock);
    workspace.setInstalledApplications({{QStringLiteral("Terminal"),
                                         QStringLiteral("org.example.Terminal"),
                                         QStringLiteral("/apps/terminal.desktop"),
                                         {}}});
    RuleApplicationDiscovery discovery(workspace);
    RuleApplicationCatalog first(discovery);
    RuleApplicationCatalog second(discovery);
    first.loadIfNeeded();
    first.loadIfNeeded();
    second.loadIfNeeded();
    EXPECT_TRUE(first.isLoading());
    EXPECT_TRUE(first.applications().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isLoading() && !second.isLoading(); }, 5000));
    EXPECT_EQ(discovery.discoveries(), 1);
    EXPECT_EQ(workspace.installedApplicationReads(), 1);
    EXPECT_EQ(names(first.applications()), QStringList{QStringLiteral("Terminal")});
    EXPECT_EQ(second.applications(), first.applications());

    // A later catalogue takes the shared list at once, without loading.
    RuleApplicationCatalog third(discovery);
    int changes = 0;
    QObject::connect(&third, &RuleApplicationCatalog::changed, [&] { ++changes; });
    third.loadIfNeeded();
    EXPECT_FALSE(third.isLoading());
    EXPECT_EQ(third.applications(), first.applications());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(workspace.installedApplicationReads(), 1);
}

TEST(RuleInstalledApplicationTest, MatchingAReference) {
    const RuleInstalledApplication application{QStringLiteral("Text Editor"),
                                               QStringLiteral("org.example.Editor"),
                                               QStringLiteral("/apps/editor.desktop")};
    struct Case {
        std::optional<RuleApplicationReference> reference;
        bool matches;
    };
    for (const Case& c :
         {Case{std::nullopt, false}, Case{ref(QStringLiteral(" text editor "), {}, {}), true},
          Case{ref({}, QStringLiteral("ORG.example.editor"), QStringLiteral("/elsewhere")), true},
          Case{ref({}, {}, QStringLiteral(" /APPS/editor.desktop ")), true},
          Case{ref(QStringLiteral("Other"), QStringLiteral("other"), QStringLiteral("/other")), false},
          Case{ref(QStringLiteral(" "), QStringLiteral(""), QStringLiteral("  ")), false}}) {
        EXPECT_EQ(application.matches(c.reference), c.matches);
    }
    EXPECT_EQ(RuleInstalledApplication::fromReference(ref({}, {}, QStringLiteral(" /opt/Tool.desktop "))),
              (RuleInstalledApplication{QStringLiteral("Tool"), std::nullopt,
                                        QStringLiteral("/opt/Tool.desktop")}));
    EXPECT_FALSE(
        RuleInstalledApplication::fromReference(ref(QStringLiteral("Name"), QStringLiteral("id"), {})));
}

TEST(RuleApplicationRecentsTest, RememberAndRemove) {
    MemorySettings settings;
    for (int i = 1; i <= 6; ++i) {
        rememberRecentApplication(settings,
                                  ref(QStringLiteral("App %1").arg(i), {}, QStringLiteral("/app%1").arg(i)));
    }
    QList<RuleApplicationReference> recents = loadRecentApplications(settings);
    ASSERT_EQ(recents.size(), 5);
    EXPECT_EQ(recents.first().name, QStringLiteral("App 6"));
    EXPECT_EQ(recents.last().name, QStringLiteral("App 2")); // the oldest dropped

    rememberRecentApplication(settings, ref(QStringLiteral("App 4"), {}, QStringLiteral("/APP4")));
    recents = loadRecentApplications(settings);
    EXPECT_EQ(recents.size(), 5);
    EXPECT_EQ(recents.first().path, QStringLiteral("/APP4"));
    EXPECT_EQ(recents.count(ref(QStringLiteral("App 4"), {}, QStringLiteral("/app4"))), 0);

    const QVariant before = *settings.value(kRecentApplicationsKey);
    rememberRecentApplication(settings, ref(QStringLiteral(" "), QStringLiteral(""), std::nullopt));
    EXPECT_EQ(*settings.value(kRecentApplicationsKey), before);

    // Two paths with one identifier are one application.
    MemorySettings same;
    rememberRecentApplication(same, ref({}, QStringLiteral("org.example.A"), QStringLiteral("/one")));
    rememberRecentApplication(same, ref({}, QStringLiteral("ORG.example.A"), QStringLiteral("/two")));
    EXPECT_EQ(loadRecentApplications(same).size(), 1);
    removeRecentApplication(same, ref({}, QStringLiteral("org.example.a"), {}));
    EXPECT_TRUE(loadRecentApplications(same).isEmpty());
}

TEST(RuleApplicationRecentsTest, AnythingButAJsonArrayOfBytesReadsAsEmpty) {
    for (const QVariant& stored :
         {QVariant(QStringLiteral("[{\"name\":\"A\"}]")), QVariant(QByteArray("{\"name\":\"A\"}")),
          QVariant(QByteArray("not json")), QVariant(QByteArray("[1, 2]")), QVariant(42)}) {
        MemorySettings settings;
        settings.setValue(kRecentApplicationsKey, stored);
        EXPECT_TRUE(loadRecentApplications(settings).isEmpty()) << stored.toString().toStdString();
    }
    MemorySettings settings;
    settings.setValue(kRecentApplicationsKey, QByteArray("[{\"name\":\"A\",\"path\":\"\\/x\"}]"));
    EXPECT_EQ(loadRecentApplications(settings),
              (QList<RuleApplicationReference>{ref(QStringLiteral("A"), {}, QStringLiteral("/x"))}));
}

} // namespace
} // namespace mivo
