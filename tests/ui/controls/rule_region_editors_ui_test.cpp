#include "platform/sim/simulated_clock.h"
#include "ui/controls/rule_inline_line_field.h"
#include "ui/controls/rule_region_editors.h"
#include "ui/controls/rule_variable_hints.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

template <typename Editor> struct HostedEditor {
    explicit HostedEditor(SimulatedClock& clock, RuleRegionFixedUnit unit) {
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        editor = new Editor(clock, unit);
        layout->addWidget(editor);
        QObject::connect(editor, &Editor::configurationEdited,
                         [this](const auto& configuration) { edits.push_back(configuration); });
        root.show();
    }
    QWidget root;
    Editor* editor = nullptr;
    std::vector<std::decay_t<decltype(std::declval<Editor>().configuration())>> edits;
};

QStringList fieldTexts(const RuleInlineRegionEditor& editor) {
    QStringList texts;
    for (RuleRegionNumberContent* field : editor.numberFields()) {
        texts.append(field->field().text());
    }
    return texts;
}

TEST(RuleRegionEditorsUiTest, ShowsNumbersWithTheirUnits) {
    SimulatedClock clock;
    struct Case {
        RuleRegionSizeMode mode;
        RuleRegionFixedUnit unit;
        const char* unitText;
    };
    for (const Case& c : {Case{RuleRegionSizeMode::fixed, RuleRegionFixedUnit::pixels, "px"},
                          Case{RuleRegionSizeMode::percentage, RuleRegionFixedUnit::pixels, "%"},
                          Case{RuleRegionSizeMode::fixed, RuleRegionFixedUnit::points, "pt"}}) {
        HostedEditor<RuleInlineRegionSizeEditor> size(clock, c.unit);
        size.editor->setConfiguration({c.mode, 640, 480, std::nullopt});
        const QString unit = QString::fromUtf8(c.unitText);
        EXPECT_EQ(fieldTexts(*size.editor), (QStringList{QStringLiteral("640"), QStringLiteral("480")}));
        EXPECT_EQ(size.editor->fieldLabelTexts(), (QStringList{unit, QStringLiteral("\u00d7"), unit}));
        EXPECT_EQ(size.editor->modeLabelText(), QString()) << "a bare chevron";
        EXPECT_TRUE(size.edits.empty());
    }
}

TEST(RuleRegionEditorsUiTest, TypingStoresOnlyWholeNumbersAndReturnRestores) {
    SimulatedClock clock;
    HostedEditor<RuleInlineRegionSizeEditor> size(clock, RuleRegionFixedUnit::pixels);
    size.editor->setConfiguration({RuleRegionSizeMode::fixed, 640, 480, std::nullopt});
    RuleInlineLineField& width = size.editor->numberFields()[0]->field();
    // Each text arrives as one edit (a paste), as a keystroke leaving "1" would store 1.
    for (const char* typed : {"12.5", "-3", "abc"}) {
        width.selectAll();
        width.insert(QString::fromUtf8(typed));
        EXPECT_EQ(size.editor->configuration().width, 640) << typed;
        QTest::keyClick(&width, Qt::Key_Return);
        EXPECT_EQ(width.text(), u"640") << typed;
    }
    width.selectAll();
    width.insert(QStringLiteral(" 42 "));
    EXPECT_EQ(size.editor->configuration().width, 42);
    QTest::keyClick(&width, Qt::Key_Return);
    EXPECT_EQ(width.text(), u"42");
    ASSERT_FALSE(size.edits.empty());
    EXPECT_EQ(size.edits.back().width, 42);
}

TEST(RuleRegionEditorsUiTest, ARefreshFromElsewhereNeverRewritesTheStoredNumber) {
    SimulatedClock clock;
    HostedEditor<RuleInlineRegionPositionEditor> position(clock, RuleRegionFixedUnit::pixels);
    position.editor->setConfiguration({RuleRegionPositionMode::coordinates, 12.7, 3, std::nullopt});
    EXPECT_EQ(fieldTexts(*position.editor), (QStringList{QStringLiteral("13"), QStringLiteral("3")}));
    // An undo elsewhere brings the stored values back: only the text follows.
    position.editor->setConfiguration({RuleRegionPositionMode::coordinates, 20, 3, std::nullopt});
    position.editor->setConfiguration({RuleRegionPositionMode::coordinates, 12.7, 3, std::nullopt});
    EXPECT_EQ(fieldTexts(*position.editor), (QStringList{QStringLiteral("13"), QStringLiteral("3")}));
    EXPECT_EQ(position.editor->configuration().x, 12.7);
    EXPECT_TRUE(position.edits.empty());
}

TEST(RuleRegionEditorsUiTest, AnUnsupportedModeIsKeptUntilAModeIsChosen) {
    SimulatedClock clock;
    HostedEditor<RuleInlineRegionPositionEditor> position(clock, RuleRegionFixedUnit::pixels);
    position.editor->setConfiguration({RuleRegionPositionMode::center, 5, 6, QStringLiteral("corner")});
    EXPECT_TRUE(position.editor->numberFields().isEmpty());
    EXPECT_EQ(position.editor->modeLabelText(), u"Unsupported");
    const auto hint = position.editor->findChild<RuleVariableHint*>();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->help(), u"This position mode is unsupported. Choose another option.");
    const auto items = position.editor->menuItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, u"Center");
    EXPECT_EQ(items[1].title, u"Coordinates");
    EXPECT_FALSE(items[0].isSelected || items[1].isSelected) << "no checkmark while unsupported";
    items[1].action();
    ASSERT_EQ(position.edits.size(), 1u);
    EXPECT_EQ(position.edits[0],
              (RuleRegionPositionConfiguration{RuleRegionPositionMode::coordinates, 5, 6, std::nullopt}));
    EXPECT_EQ(fieldTexts(*position.editor), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_EQ(position.editor->fieldLabelTexts(),
              (QStringList{QStringLiteral("px"), QStringLiteral(","), QStringLiteral("px")}));
}

} // namespace
} // namespace mivo::test
