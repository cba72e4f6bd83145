#include "model/document/rule_node_kind_counts.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"
#include "ui/editor/flow/rule_flow_rule_status.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

const QUuid kNode = QUuid::fromString(QStringLiteral("{0a000000-1111-4111-8111-111111111111}"));

RuleNode tree(RuleNodeKind kind, QString title) {
    RuleNode root;
    root.kind = RuleNodeKind::trigger;
    root.id = QUuid::fromString(QStringLiteral("{0b000000-1111-4111-8111-111111111111}"));
    RuleNode child;
    child.kind = kind;
    child.id = kNode;
    child.title = std::move(title);
    root.children.push_back(child);
    return root;
}

TEST(RuleFlowRuleStatusTest, TheIncompleteMessageNamesTheNodeWithItsJoiningWord) {
    struct Case {
        RuleNodeKind kind;
        QString title;
        QString message;
        QString expected;
    };
    for (const Case& c : std::vector<Case>{
             {RuleNodeKind::action, QString(), QStringLiteral("Allow Accessibility access."),
              QStringLiteral("Rule won’t run: Allow Accessibility access for “Do”.")},
             {RuleNodeKind::action, QStringLiteral("  \n "), QStringLiteral("Enable it"),
              QStringLiteral("Rule won’t run: Enable it for “Do”.")},
             {RuleNodeKind::condition, QStringLiteral(" Battery "), QStringLiteral("allow it."),
              QStringLiteral("Rule won’t run: allow it in “Battery”.")},
             {RuleNodeKind::trigger, QString(), QStringLiteral("Pick a key.."),
              QStringLiteral("Rule won’t run: Pick a key. in “When”.")},
             {RuleNodeKind::condition, QString(), QStringLiteral(" Install the helper "),
              QStringLiteral("Rule won’t run: Install the helper for “If”.")},
         }) {
        const RuleValidationIssue issue = RuleValidationIssue::error(std::nullopt, kNode, c.message);
        EXPECT_EQ(ruleIncompleteMessage(issue, tree(c.kind, c.title)), c.expected);
    }
    // Without a node, or with one the tree does not hold: the message as it stands.
    EXPECT_EQ(ruleIncompleteMessage(
                  RuleValidationIssue::error(std::nullopt, std::nullopt, QStringLiteral("No trigger.")),
                  tree(RuleNodeKind::action, QString())),
              QStringLiteral("Rule won’t run: No trigger."));
    EXPECT_EQ(ruleIncompleteMessage(
                  RuleValidationIssue::error(std::nullopt, QUuid::createUuid(), QStringLiteral("x.")),
                  tree(RuleNodeKind::action, QString())),
              QStringLiteral("Rule won’t run: x."));
}

TEST(RuleFlowRuleStatusTest, TheFrameFollowsTheLanguageAndEndsTheSentenceOnce) {
    MemorySettings settings;
    installLocalizationSettings(&settings);
    // The reason as the folder trigger words it, from the shipped tables.
    const auto unreadable = [] {
        return localizedAppStringWithArguments(
            QStringLiteral("trigger.folder-contents-changed.unreadable-folder"),
            QStringLiteral("The folder “{folder}” cannot be read."),
            {{QStringLiteral("folder"), QStringLiteral("/srv/照片")}});
    };
    struct Case {
        const char* language;
        RuleNodeKind kind;
        QString title;
        QString message;
        QString expected;
    };
    for (const Case& c : std::vector<Case>{
             {"zh-Hans", RuleNodeKind::trigger, QStringLiteral("When"), QString(),
              QStringLiteral("规则无法运行：“When”中无法读取文件夹“/srv/照片”。")},
             {"zh-Hans", RuleNodeKind::action, QString(), QStringLiteral("Allow Accessibility access."),
              QStringLiteral("规则无法运行：请为“Do”Allow Accessibility access。")},
             {"en", RuleNodeKind::trigger, QStringLiteral("When"), QString(),
              QStringLiteral("Rule won’t run: The folder “/srv/照片” cannot be read in “When”.")},
         }) {
        SCOPED_TRACE(c.language);
        settings.setValue(QStringLiteral("appLanguage"), QString::fromUtf8(c.language));
        const RuleValidationIssue issue =
            RuleValidationIssue::error(std::nullopt, kNode, c.message.isEmpty() ? unreadable() : c.message);
        EXPECT_EQ(ruleIncompleteMessage(issue, tree(c.kind, c.title)), c.expected);
    }
    // Without a node the reason keeps its own end.
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    EXPECT_EQ(ruleIncompleteMessage(RuleValidationIssue::error(std::nullopt, std::nullopt, unreadable()),
                                    tree(RuleNodeKind::action, QString())),
              QStringLiteral("规则无法运行：无法读取文件夹“/srv/照片”。"));
    installLocalizationSettings(nullptr);
}

TEST(RuleFlowRuleStatusTest, ToastsAreToldApartByStyleNodeMessageAndDuration) {
    const RuleFlowEditorRuleStatusToast ready{RuleFlowRuleStatusToastStyle::complete, std::nullopt,
                                              QStringLiteral("Rule is ready to run."), 1.8};
    EXPECT_EQ(ready.id(), QStringLiteral("complete:rule:Rule is ready to run.:1.8"));
    RuleFlowEditorRuleStatusToast longer = ready;
    longer.duration = 2;
    EXPECT_NE(ready, longer);
    EXPECT_NE(ready.id(), longer.id());
    const RuleFlowEditorRuleStatusToast incomplete{RuleFlowRuleStatusToastStyle::incomplete, kNode,
                                                   QStringLiteral("m"), std::nullopt};
    EXPECT_EQ(incomplete.id(), QStringLiteral("incomplete:0A000000-1111-4111-8111-111111111111:m:none"));
    EXPECT_NE((RuleFlowEditorIncompleteToast{kNode, QStringLiteral("a")}),
              (RuleFlowEditorIncompleteToast{kNode, QStringLiteral("b")}));
}

TEST(RuleFlowRuleStatusTest, KindCountsCountEveryNodeOnce) {
    RuleNode root = tree(RuleNodeKind::condition, QString());
    RuleNode action;
    action.kind = RuleNodeKind::action;
    root.children[0].children.push_back(action);
    root.children.push_back(action);
    EXPECT_EQ(kindCounts(root), (RuleNodeKindCounts{4, 1, 1, 2}));
}

} // namespace
} // namespace mivo
