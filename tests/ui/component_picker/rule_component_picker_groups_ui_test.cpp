#include "picker_test_support.h"
#include "ui/component_picker/rule_component_picker_groups.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace mivo {
namespace {

using test::pickerDefinition;

RuleComponentPickerGroup group(QList<RuleComponentDefinition> definitions) {
    return {QStringLiteral("App Integrations"), QStringLiteral("App Integrations"), std::move(definitions)};
}

RuleComponentDefinition inSubgroup(const QString& key, const QString& subgroup,
                                   std::optional<qint64> order = std::nullopt) {
    return pickerDefinition(key, RuleComponentKind::action, QStringLiteral("App Integrations"), subgroup,
                            order);
}

QStringList titles(const QList<RuleComponentPickerSubgroup>& subgroups) {
    QStringList result;
    for (const RuleComponentPickerSubgroup& subgroup : subgroups) {
        result.append(subgroup.title);
    }
    return result;
}

QStringList keys(const QList<RuleComponentDefinition>& definitions) {
    QStringList result;
    for (const RuleComponentDefinition& definition : definitions) {
        result.append(definition.key.rawValue());
    }
    return result;
}

TEST(RuleComponentPickerGroupTest, SubgroupsGatherByNameWithIdAndFirstSortOrder) {
    const RuleComponentPickerGroup apps =
        group({inSubgroup(QStringLiteral("a.one"), QStringLiteral("Safari"), 7),
               pickerDefinition(QStringLiteral("a.direct"), RuleComponentKind::action,
                                QStringLiteral("App Integrations")),
               inSubgroup(QStringLiteral("a.two"), QStringLiteral("Google Chrome"), 7),
               inSubgroup(QStringLiteral("a.three"), QStringLiteral("Safari"), 1)});
    const QList<RuleComponentPickerSubgroup> subgroups = apps.subgroups();
    ASSERT_EQ(titles(subgroups), (QStringList{QStringLiteral("Google Chrome"), QStringLiteral("Safari")}));
    EXPECT_EQ(subgroups[1].id, QStringLiteral("App Integrations/Safari"));
    EXPECT_EQ(keys(subgroups[1].definitions),
              (QStringList{QStringLiteral("a.one"), QStringLiteral("a.three")}));
    EXPECT_EQ(subgroups[1].sortOrder, 7); // the first definition's, not the later 1
    EXPECT_EQ(keys(apps.ungroupedDefinitions()), QStringList{QStringLiteral("a.direct")});
}

TEST(RuleComponentPickerGroupTest, SubgroupOrder) {
    struct Case {
        const char* name;
        QList<std::pair<QString, std::optional<qint64>>> subgroups;
        QStringList expected;
    };
    const qint64 largest = std::numeric_limits<qint64>::max();
    const QList<Case> cases{
        {"sort orders first, none last",
         {{QStringLiteral("Two"), 2}, {QStringLiteral("None"), std::nullopt}, {QStringLiteral("One"), 1}},
         {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("None")}},
        {"without sort order by title",
         {{QStringLiteral("Safari"), std::nullopt}, {QStringLiteral("Google Chrome"), std::nullopt}},
         {QStringLiteral("Google Chrome"), QStringLiteral("Safari")}},
        {"upper case before its lower-case twin",
         {{QStringLiteral("safari"), std::nullopt}, {QStringLiteral("Safari"), std::nullopt}},
         {QStringLiteral("Safari"), QStringLiteral("safari")}},
        {"the largest integer ties with none",
         {{QStringLiteral("Zed"), std::nullopt},
          {QStringLiteral("Max"), largest},
          {QStringLiteral("Abc"), std::nullopt}},
         {QStringLiteral("Abc"), QStringLiteral("Max"), QStringLiteral("Zed")}},
    };
    for (const Case& testCase : cases) {
        QList<RuleComponentDefinition> definitions;
        for (const auto& [title, order] : testCase.subgroups) {
            definitions.append(inSubgroup(QStringLiteral("k.") + title, title, order));
        }
        EXPECT_EQ(titles(group(definitions).subgroups()), testCase.expected) << testCase.name;
    }
}

TEST(RuleComponentPickerGroupTest, HeaderSymbolAndCount) {
    EXPECT_EQ(pickerGroupHeaderSymbol({}, RuleNodeKind::trigger), QStringLiteral("bolt.fill"));
    EXPECT_EQ(pickerGroupHeaderSymbol({}, RuleNodeKind::action), QStringLiteral("arrow.up.right"));
    EXPECT_EQ(pickerGroupHeaderSymbol(
                  {pickerDefinition(QStringLiteral("a"), RuleComponentKind::action, QStringLiteral("Files"))},
                  RuleNodeKind::action),
              QStringLiteral("folder"));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(pickerHeaderCountText(1234), QStringLiteral("1,234"));
    EXPECT_EQ(pickerHeaderCountText(0), QStringLiteral("0"));
    QLocale::setDefault(previous);
}

TEST(RuleComponentPickerGroupHeaderTest, HeightAndClickAreas) {
    for (const qreal padding : {10.0, 0.0}) {
        int toggles = 0;
        RuleComponentPickerGroupHeader header({QStringLiteral("Files"), 0, false,
                                               [&] {
                                                   ++toggles;
                                               }},
                                              QStringLiteral("folder"), padding);
        header.resize(280, header.height());
        EXPECT_EQ(header.buttonRect().height(), padding + 25);
        const QRectF row = header.labelRowRect();
        // The empty space between title and count belongs to the row.
        QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(int(row.center().x()), int(row.center().y())));
        EXPECT_EQ(toggles, 1);
        QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(5, int(row.center().y()))); // leading padding
        QTest::mouseClick(&header, Qt::LeftButton, {},
                          QPoint(int(row.center().x()), header.height() - 3)); // bottom
        EXPECT_EQ(toggles, 1) << padding;
    }
    int toggles = 0;
    RuleComponentPickerSubgroupHeader subgroup({QStringLiteral("Safari"), 2, true,
                                                [&] {
                                                    ++toggles;
                                                }},
                                               std::nullopt, nullptr, nullptr);
    subgroup.resize(260, subgroup.height());
    QTest::mouseClick(&subgroup, Qt::LeftButton, {}, QPoint(130, subgroup.height() / 2));
    QTest::mouseClick(&subgroup, Qt::LeftButton, {}, QPoint(130, 2)); // the 6-point padding
    EXPECT_EQ(toggles, 1);
}

TEST(RuleComponentPickerSubgroupHeaderTest, IconFollowsTheApplicationLookup) {
    QStringList asked;
    RuleComponentPickerSubgroupHeader known(
        {QStringLiteral("Safari"), 1, false, nullptr}, QStringLiteral("com.example.Browser"),
        [&](const QString& identifier) -> std::optional<QString> {
            asked.append(identifier);
            return QStringLiteral("/usr/share/applications/browser.desktop");
        },
        nullptr);
    RuleComponentPickerSubgroupHeader unknown(
        {QStringLiteral("Other"), 1, false, nullptr}, QStringLiteral("com.example.Missing"),
        [](const QString&) { return std::optional<QString>(); }, nullptr);
    RuleComponentPickerSubgroupHeader none(
        {QStringLiteral("None"), 1, false, nullptr}, std::nullopt,
        [&](const QString& identifier) -> std::optional<QString> {
            asked.append(identifier);
            return QStringLiteral("/x");
        },
        nullptr);
    EXPECT_FALSE(known.applicationPath()); // looked up once on its way to the screen
    test::runTurns();
    EXPECT_EQ(known.applicationPath(), QStringLiteral("/usr/share/applications/browser.desktop"));
    ASSERT_NE(known.applicationIcon(), nullptr);
    EXPECT_FALSE(unknown.applicationPath());
    EXPECT_EQ(unknown.applicationIcon(), nullptr);
    EXPECT_FALSE(none.applicationPath());
    EXPECT_EQ(asked, QStringList{QStringLiteral("com.example.Browser")});
}

} // namespace
} // namespace mivo
