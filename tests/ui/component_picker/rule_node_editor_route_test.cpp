#include "ui/component_picker/rule_node_editor_route.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(RuleNodeBlockPickerTargetTest, TitlesByKindAndIndex) {
    struct Case {
        RuleNodeKind kind;
        std::optional<int> index;
        const char* title;
    };
    for (const Case& c :
         {Case{RuleNodeKind::action, 0, "Action #1"}, Case{RuleNodeKind::trigger, 2, "Trigger #3"},
          Case{RuleNodeKind::condition, 4, "Condition #5"},
          Case{RuleNodeKind::trigger, std::nullopt, "Add Trigger"},
          Case{RuleNodeKind::condition, std::nullopt, "Select Variable"},
          Case{RuleNodeKind::action, std::nullopt, "Add Action"}}) {
        EXPECT_EQ(RuleNodeBlockPickerTarget({c.kind, c.index}).nodeKindTitle(), QString::fromUtf8(c.title));
    }
}

TEST(RuleNodeBlockPickerTargetTest, EqualityOfTargetsAndRoutes) {
    const RuleNodeBlockPickerTarget add{RuleNodeKind::action, std::nullopt};
    const RuleNodeBlockPickerTarget first{RuleNodeKind::action, 0};
    EXPECT_NE(add, first);
    EXPECT_NE(first, (RuleNodeBlockPickerTarget{RuleNodeKind::trigger, 0}));
    EXPECT_EQ(first, (RuleNodeBlockPickerTarget{RuleNodeKind::action, 0}));

    EXPECT_NE(RuleNodeEditorRoute::blockPicker(add), RuleNodeEditorRoute::editor());
    EXPECT_EQ(RuleNodeEditorRoute::editor(), RuleNodeEditorRoute::editor());
    EXPECT_EQ(RuleNodeEditorRoute::blockPicker(first), RuleNodeEditorRoute::blockPicker(first));
    EXPECT_NE(RuleNodeEditorRoute::blockPicker(first), RuleNodeEditorRoute::blockPicker(add));
}

} // namespace
} // namespace mivo
