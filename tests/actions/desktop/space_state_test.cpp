#include "actions/desktop/mission_control_accessibility.h"
#include "actions/desktop/space_operation_records.h"
#include "platform/sim/simulated_spaces_controller.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;

QVariantMap space(QVariant id, QVariant type = qint64(0)) {
    return {{QStringLiteral("ManagedSpaceID"), id}, {QStringLiteral("type"), type}};
}

QVariantMap display(QVariant identifier, QVariant spaces) {
    return {{QStringLiteral("Display Identifier"), identifier}, {QStringLiteral("Spaces"), spaces}};
}

TEST(SpaceStateParsing, MalformedListsNameTheFirstFault) {
    struct Case {
        const char* name;
        QVariantList displays;
        std::optional<QString> reason;
    };
    const QVariant main = QStringLiteral("Main");
    const std::vector<Case> cases{
        {"valid", {display(main, QVariantList{space(1), space(2, qint64(4))})}, std::nullopt},
        {"Boolean type",
         {display(main, QVariantList{space(1), space(2, true)})},
         QStringLiteral("display_0_space_1_invalid")},
        {"ID zero",
         {display(main, QVariantList{space(qint64(0))})},
         QStringLiteral("display_0_space_0_invalid")},
        {"fractional ID",
         {display(main, QVariantList{space(1.5)})},
         QStringLiteral("display_0_space_0_invalid")},
        {"text ID",
         {display(main, QVariantList{space(QStringLiteral("1"))})},
         QStringLiteral("display_0_space_0_invalid")},
        {"Boolean ID",
         {display(main, QVariantList{space(true)})},
         QStringLiteral("display_0_space_0_invalid")},
        {"negative ID",
         {display(main, QVariantList{space(qint64(-3))})},
         QStringLiteral("display_0_space_0_invalid")},
        {"fractional type",
         {display(main, QVariantList{space(1, 0.5)})},
         QStringLiteral("display_0_space_0_invalid")},
        {"missing type",
         {display(main, QVariantList{QVariantMap{{QStringLiteral("ManagedSpaceID"), 1}}})},
         QStringLiteral("display_0_space_0_invalid")},
        {"whole double ID", {display(main, QVariantList{space(7.0)})}, std::nullopt},
        {"ID on two displays",
         {display(main, QVariantList{space(1)}), display(QStringLiteral("B"), QVariantList{space(1)})},
         QStringLiteral("display_1_space_0_id_duplicate")},
        {"two Main displays",
         {display(main, QVariantList{space(1)}), display(main, QVariantList{space(2)})},
         QStringLiteral("display_1_identifier_duplicate")},
        {"empty Spaces", {display(main, QVariantList{})}, QStringLiteral("display_0_spaces_unavailable")},
        {"empty identifier",
         {display(QString(), QVariantList{space(1)})},
         QStringLiteral("display_0_identifier_unavailable")},
        {"not a dictionary", {QVariant(3)}, QStringLiteral("display_0_not_dictionary")},
    };
    for (const Case& c : cases) {
        const ParsedManagedDisplays parsed = parseManagedDisplaySpaces(c.displays);
        EXPECT_EQ(parsed.failure, c.reason) << c.name;
        EXPECT_EQ(parsed.displays.has_value(), !c.reason.has_value()) << c.name;
        EXPECT_EQ(parsed.count, c.displays.size()) << c.name;
    }
}

TEST(SpaceStateReading, FailuresAndTheirLoggedReasons) {
    struct Case {
        const char* name;
        std::function<void(SimulatedSpacesController&)> setUp;
        std::optional<SpaceActionFailure> failure;
        const char* parseFailure;
    };
    const std::vector<Case> cases{
        {"focused ID zero", [](auto& s) { s.setFocusedSpace(0); }, SpaceActionFailure::stateReadFailed,
         "focused_space_id_zero"},
        {"no displays", [](auto& s) { s.setRawDisplays(QVariantList{}); },
         SpaceActionFailure::stateReadFailed, "managed_displays_empty"},
        {"focused elsewhere", [](auto& s) { s.setFocusedSpace(77); }, SpaceActionFailure::stateReadFailed,
         "focused_space_not_found"},
        {"full-screen Space focused",
         [](auto& s) {
             s.setDisplays({{QStringLiteral("Main"), 1, {{1, 0}, {5, 4}}}});
             s.setFocusedSpace(5);
         },
         std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SimulatedSpacesController spaces;
        c.setUp(spaces);
        const SpaceStateRead read = readSpaceState(spaces);
        EXPECT_EQ(read.failure, c.failure) << c.name;
        EXPECT_TRUE(read.apiCalled) << c.name;
        const V::Object& logged = *read.loggedState.asObject();
        if (c.parseFailure) {
            EXPECT_EQ(logged.at(QStringLiteral("parseFailure")),
                      V::string(QString::fromLatin1(c.parseFailure)))
                << c.name;
        } else {
            EXPECT_TRUE(read.snapshot.has_value()) << c.name;
            EXPECT_EQ(logged.at(QStringLiteral("parsed")), V::boolean(true)) << c.name;
        }
    }

    SimulatedSpacesController missing;
    missing.setRawDisplays(QVariantList{});
    EXPECT_EQ(readSpaceState(missing).loggedState.asObject()->at(QStringLiteral("rawManagedDisplayCount")),
              V::integer(0));
    missing.setMissingStateFunctions({QStringLiteral("SLSGetActiveSpace")});
    const SpaceStateRead unavailable = readSpaceState(missing);
    EXPECT_EQ(unavailable.failure, SpaceActionFailure::stateAPIUnavailable);
    EXPECT_FALSE(unavailable.apiCalled);
    EXPECT_EQ(unavailable.loggedState,
              V::object({{QStringLiteral("api"), V::string(QStringLiteral("SkyLight Space state"))},
                         {QStringLiteral("called"), V::boolean(false)},
                         {QStringLiteral("returned"), V::string(QStringLiteral("not_called"))},
                         {QStringLiteral("missingSymbols"),
                          V::array({V::string(QStringLiteral("SLSGetActiveSpace"))})}}));
    const int readsBefore = missing.stateReads();
    readSpaceState(missing);
    EXPECT_EQ(missing.stateReads(), readsBefore) << "nothing is called while a function is missing";
}

SpaceSystemSnapshot desktops(QList<quint64> ids, quint64 focused) {
    SpaceDisplaySnapshot main{QStringLiteral("Main"), {}};
    for (const quint64 id : ids) {
        main.spaces.append({id, 0});
    }
    return {focused, {main}};
}

TEST(SpaceOperationRecords, ConfirmationComparesWithTheFirstSnapshot) {
    using Op = SpaceActionOperation;
    struct Case {
        const char* name;
        Op operation;
        QList<quint64> before;
        QList<quint64> after;
        std::optional<quint64> target;
        quint64 focusedAfter;
        bool confirmed;
    };
    const std::vector<Case> cases{
        {"appended", Op::create, {1, 2}, {1, 2, 9}, std::nullopt, 1, true},
        {"inserted elsewhere", Op::create, {1, 2}, {1, 9, 2}, std::nullopt, 1, false},
        {"appended a known ID", Op::create, {1, 2}, {1, 2, 1}, std::nullopt, 1, false},
        {"two appended", Op::create, {1, 2}, {1, 2, 8, 9}, std::nullopt, 1, false},
        {"removed the target", Op::remove, {1, 2, 3}, {1, 2}, 3, 1, true},
        {"removed another", Op::remove, {1, 2, 3}, {1, 3}, 3, 1, false},
        {"remove without target", Op::remove, {1, 2, 3}, {1, 2}, std::nullopt, 1, false},
        {"switched", Op::switchTo, {1, 2}, {1, 2}, 2, 2, true},
        {"focused but gone", Op::switchTo, {1, 2}, {1}, 2, 2, false},
        {"not focused", Op::switchTo, {1, 2}, {1, 2}, 2, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSpaceOperationConfirmed(c.operation, desktops(c.before, 1),
                                            desktops(c.after, c.focusedAfter), QStringLiteral("Main"),
                                            c.target),
                  c.confirmed)
            << c.name;
    }
    SpaceSystemSnapshot elsewhere = desktops({1, 2, 9}, 1);
    elsewhere.displays[0].identifier = QStringLiteral("Other");
    EXPECT_FALSE(isSpaceOperationConfirmed(Op::create, desktops({1, 2}, 1), elsewhere, QStringLiteral("Main"),
                                           std::nullopt));
}

TEST(SpaceOperationRecords, TargetAndExpectedRecordsCarryWhatIsKnown) {
    SpaceTarget unresolved;
    unresolved.displayIdentifier = QStringLiteral("Main");
    unresolved.desktopCount = 2;
    unresolved.focusedSpaceID = 1;
    unresolved.displayID = 7;
    unresolved.desktopNumber = 5;
    EXPECT_EQ(spaceTargetDetails(unresolved),
              V::object({{QStringLiteral("scope"), V::string(QStringLiteral("activeDisplay"))},
                         {QStringLiteral("resolved"), V::boolean(false)},
                         {QStringLiteral("displayIdentifier"), V::string(QStringLiteral("Main"))},
                         {QStringLiteral("desktopCount"), V::integer(2)},
                         {QStringLiteral("focusedSpaceID"), V::string(QStringLiteral("1"))},
                         {QStringLiteral("displayID"), V::string(QStringLiteral("7"))},
                         {QStringLiteral("desktopNumber"), V::integer(5)}}));
    EXPECT_EQ(
        expectedSpaceState(SpaceActionOperation::remove, desktops({1, 2, 3}, 1), QStringLiteral("Main"), 3),
        V::object({{QStringLiteral("operation"), V::string(QStringLiteral("removeSpace"))},
                   {QStringLiteral("desktopCount"), V::integer(2)},
                   {QStringLiteral("removedSpaceID"), V::string(QStringLiteral("3"))}}));
    EXPECT_EQ(spaceStateSummary(1, desktops({1, 2}, 1).displays, QStringLiteral("Nope")),
              V::object({{QStringLiteral("focusedSpaceID"), V::string(QStringLiteral("1"))}}));
    EXPECT_EQ(spaceActionOperationFromName(QStringLiteral("switchSpace")), SpaceActionOperation::switchTo);
    EXPECT_EQ(spaceActionOperationFromName(QStringLiteral("moveSpace")), std::nullopt);
}

TEST(MissionControlWalk, OnlyTheTargetDisplaysBarIsUsedAndPositionsOutsideItReachNothing) {
    SimulatedSpacesController spaces;
    spaces.setDisplays(
        {{QStringLiteral("A"), std::nullopt, {{1, 0}}}, {QStringLiteral("B"), 7, {{2, 0}, {3, 0}, {4, 0}}}});
    spaces.setMissionControlOpen(true);
    const qint64 dock = 500;
    // The first group answers no display ID: skipped, and the second one is used.
    const SpaceAXActionAttempt pressed =
        performSpaceAXAction(spaces, SpaceActionOperation::switchTo, dock, 7, 1, 1);
    EXPECT_EQ(pressed.stage, QStringLiteral("performed"));
    EXPECT_TRUE(pressed.actionCalled);
    ASSERT_EQ(spaces.actions().size(), 1);
    EXPECT_EQ(spaces.actions().first().index, 1);

    struct Case {
        const char* name;
        SpaceActionOperation operation;
        quint32 display;
        std::optional<qint64> index;
        const char* stage;
        bool hasCode;
    };
    const Case cases[] = {
        {"the position after the last Space", SpaceActionOperation::switchTo, 7, 3, "space_control", false},
        {"no position", SpaceActionOperation::remove, 7, std::nullopt, "space_control", false},
        {"a display no group names", SpaceActionOperation::switchTo, 9, 0, "display_group", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpaceAXActionAttempt attempt =
            performSpaceAXAction(spaces, c.operation, dock, c.display, c.index, 1);
        EXPECT_EQ(attempt.stage, QString::fromLatin1(c.stage));
        EXPECT_EQ(attempt.errorCode.has_value(), c.hasCode);
        EXPECT_FALSE(attempt.actionCalled);
        if (c.display == 7) {
            EXPECT_EQ(attempt.targetIndex, c.index);
        }
    }
    EXPECT_EQ(spaces.actions().size(), 1) << "only the first walk reached a control";
}

} // namespace
} // namespace mivo
