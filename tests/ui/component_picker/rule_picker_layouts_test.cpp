#include "ui/component_views/rule_picker_group_icon.h"
#include "ui/component_views/rule_system_permission_message_view.h"
#include "ui/component_views/rule_system_permission_requirement_view.h"
#include "ui/controls/rule_component_picker_tag_flow_layout.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Tags = RuleComponentPickerTagFlowLayout;
using Requirement = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;

TEST(RuleComponentPickerTagFlowLayoutTest, WrapsAtIdealWidths) {
    struct Case {
        const char* name;
        QList<qreal> widths;
        std::optional<qreal> width;
        QList<QList<qreal>> rowXs;
    };
    const QList<Case> cases{
        {"third tag wraps", {40, 40, 30}, 100, {{0, 45}, {0}}},
        {"ending exactly at the width stays", {40, 55}, 100, {{0, 45}}},
        {"an over-wide tag stands alone", {120}, 100, {{0}}},
        {"a wide tag after others moves down and stands alone", {30, 120, 20}, 100, {{0}, {0}, {0}}},
        {"unbounded is one row", {40, 40, 30}, std::nullopt, {{0, 45, 90}}},
    };
    for (const Case& c : cases) {
        QList<QSizeF> sizes;
        for (qreal width : c.widths) {
            sizes.append(QSizeF(width, 17));
        }
        QList<QList<qreal>> xs;
        for (const Tags::FlowRow& row : Tags::computeRows(sizes, c.width, 5, 5)) {
            QList<qreal> rowXs;
            for (const Tags::FlowItem& item : row.items) {
                rowXs.append(item.x);
            }
            xs.append(rowXs);
        }
        EXPECT_EQ(xs, c.rowXs) << c.name;
    }
    const QList<QSizeF> three{{40, 17}, {40, 20}, {30, 17}};
    const QList<Tags::FlowRow> rows = Tags::computeRows(three, 100, 5, 5);
    EXPECT_EQ(rows[0].width, 85);
    EXPECT_EQ(rows[1].y, 20 + 5);
    EXPECT_EQ(Tags::sizeThatFits(three, std::nullopt, 5, 5), QSizeF(120, 20));
    EXPECT_EQ(Tags::sizeThatFits({}, std::nullopt, 5, 5), QSizeF(0, 0));
    EXPECT_EQ(Tags::sizeThatFits({}, 80, 5, 5), QSizeF(80, 0));
}

TEST(RulePickerGroupIconTest, SymbolsByKindAndExactCategory) {
    struct Case {
        RuleComponentKind kind;
        const char* category;
        const char* symbol;
    };
    const QString fallback = QStringLiteral("fallback");
    for (const Case& c : {Case{RuleComponentKind::trigger, "Input", "keyboard"},
                          Case{RuleComponentKind::action, "Input", "fallback"},
                          Case{RuleComponentKind::trigger, "Clipboard", "doc.on.clipboard"},
                          Case{RuleComponentKind::action, "Clipboard", "doc.on.clipboard"},
                          Case{RuleComponentKind::trigger, "clipboard", "fallback"},
                          Case{RuleComponentKind::action, " Clipboard", "fallback"},
                          Case{RuleComponentKind::trigger, "Script", "terminal"},
                          Case{RuleComponentKind::action, "Script", "fallback"},
                          Case{RuleComponentKind::action, "Scripting", "terminal"},
                          Case{RuleComponentKind::condition, "Logic", "arrow.triangle.branch"},
                          Case{RuleComponentKind::condition, "Input", "fallback"},
                          Case{RuleComponentKind::action, "Flow Control", "fallback"}}) {
        RuleComponentDefinition definition;
        definition.kind = c.kind;
        definition.category.rawValue = QString::fromUtf8(c.category);
        EXPECT_EQ(RulePickerGroupIcon::systemImageName(definition, fallback), QString::fromUtf8(c.symbol))
            << c.category;
    }
    RuleComponentDefinition unknown;
    unknown.category.rawValue = QStringLiteral("Nowhere");
    EXPECT_FALSE(RulePickerGroupIcon::systemImageName(unknown, std::nullopt));
}

QString rendered(const QList<RulePermissionMessagePiece>& pieces) {
    QStringList parts;
    for (const RulePermissionMessagePiece& piece : pieces) {
        parts.append(piece.kind == RulePermissionMessagePiece::Kind::token
                         ? QStringLiteral("⟨%1⟩").arg(piece.text)
                         : piece.text);
    }
    return parts.join(u' ');
}

TEST(RuleSystemPermissionMessageTest, SentencesByRequirements) {
    struct Case {
        QList<RuleSystemPermissionState> states;
        const char* sentence;
    };
    const QList<Case> cases{
        {{{Requirement::accessibility, Status::denied}}, "Needs ⟨Accessibility⟩ permission"},
        {{{Requirement::screenRecording, Status::notDetermined},
          {Requirement::automationSafari, Status::allowed}},
         "Needs ⟨Screen Recording⟩ ⟨Safari Automation⟩ permissions"},
        {{{Requirement::translationShortcut, Status::unsupported}},
         "Install ⟨Translation Shortcut⟩ and choose ⟨Always Allow⟩ on first run."},
        {{{Requirement::translationShortcut, Status::denied}, {Requirement::accessibility, Status::denied}},
         "Needs ⟨Translation Shortcut⟩ ⟨Accessibility⟩ permissions"},
        {{{Requirement::automationSystemEvents, Status::denied}}, "Needs ⟨Automation⟩ permission"},
        {{}, "Needs permissions"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rendered(permissionMessagePieces(c.states)), QString::fromUtf8(c.sentence));
    }
    EXPECT_EQ(permissionTokenColor(), QColor(0x2A, 0x91, 0x52));
}

TEST(RuleSystemPermissionKeysTest, ActionKeysAndTitles) {
    struct Case {
        RuleSystemPermissionState state;
        const char* permission;
        const char* action;
        const char* title;
    };
    for (const Case& c : {Case{{Requirement::accessibility, Status::denied},
                               "accessibility",
                               "open_system_settings",
                               "Open Settings"},
                          Case{{Requirement::screenRecording, Status::notDetermined},
                               "screen_recording",
                               "request",
                               "Allow Access"},
                          Case{{Requirement::translationShortcut, Status::notDetermined},
                               "translation_shortcut",
                               "install",
                               "Install Shortcut"},
                          Case{{Requirement::launchAtLogin, Status::unsupported},
                               "launch_at_login",
                               "open_system_settings",
                               "Open Settings"}}) {
        EXPECT_EQ(permissionAnalyticsKey(c.state.requirement), QString::fromUtf8(c.permission));
        EXPECT_EQ(permissionActionKey(c.state), QString::fromUtf8(c.action));
        EXPECT_EQ(actionTitle(c.state), QString::fromUtf8(c.title));
    }
}

} // namespace
} // namespace mivo
