#include "composite_test_support.h"
#include "model/configurations/rule_sourced_value.h"
#include "ui/value_editing/composite/rule_numeric_value_editor.h"

#include <QLocale>

namespace mivo {
namespace {

using namespace test;
using VariableEditor = RuleInlineValueVariant::VariableEditor;

class NumericValueEditor : public ::testing::Test {
protected:
    ScopedLocale m_english{QLocale::English, QLocale::UnitedStates};

    RuleNumericValueEditor editor(RecordedValue& stored, RuleValueSchema schema = RuleValueSchema::number()) {
        return {stored.binding(), std::move(schema), "X", {}, {}};
    }
};

RuleValueSchema wholeNumbers(std::optional<RuleValueRange> range = std::nullopt) {
    return RuleValueSchema(
        {.valueType = RuleValueType::number, .range = range, .numberInput = RuleValueNumberInput::integer});
}

TEST_F(NumericValueEditor, TypedTextIsStoredOnlyWhenItReadsAsAnAcceptedNumber) {
    struct Case {
        const char* name;
        RuleValueSchema schema;
        QString typed;
        std::optional<double> stored;
    };
    const RuleValueRange percent{0, 100, 1};
    const QList<Case> cases = {
        {"whole number", wholeNumbers(), "12", 12},
        {"fraction in whole numbers", wholeNumbers(), "12.5", std::nullopt},
        {"above the range", wholeNumbers(percent), "101", std::nullopt},
        {"below the range", wholeNumbers(percent), "-1", std::nullopt},
        {"inside the range", wholeNumbers(percent), "100", 100},
        {"inf", RuleValueSchema::number(), "inf", std::nullopt},
        {"nan", RuleValueSchema::number(), "nan", std::nullopt},
        {"empty", RuleValueSchema::number(), "", std::nullopt},
        {"plain decimal", RuleValueSchema::number(), "1234.5", 1234.5},
        {"grouped", RuleValueSchema::number(), "1,234.5", std::nullopt},
        {"decimal comma", RuleValueSchema::number(), "2,5", std::nullopt},
        {"spaces around", RuleValueSchema::number(), " 7", std::nullopt},
        {"exponent", RuleValueSchema::number(), "1e3", 1000},
    };
    for (const Case& c : cases) {
        RecordedValue stored(RuleComponentValue::integer(5));
        editor(stored, c.schema).setNumberText(c.typed);
        if (c.stored) {
            EXPECT_EQ(stored.writes, QList<RuleComponentValue>{RuleComponentValue::number(*c.stored)})
                << c.name;
        } else {
            EXPECT_TRUE(stored.writes.isEmpty()) << c.name;
        }
    }
}

TEST_F(NumericValueEditor, ShowsTheLocaleTextUnfocusedAndThePlainTextWhileEditing) {
    RecordedValue stored(RuleComponentValue::number(1234.5678));
    EXPECT_EQ(editor(stored).numberText(false), "1,234.568");
    EXPECT_EQ(editor(stored).numberText(true), "1234.5678");
    editor(stored).setNumberText("1234.5679");
    EXPECT_EQ(stored.value, RuleComponentValue::number(1234.5679));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordedValue half(RuleComponentValue::number(2.5));
    EXPECT_EQ(editor(half).numberText(false), "2,5");
    EXPECT_EQ(editor(half).numberText(true), "2.5");
    // Typed with the locale's decimal comma, or with a point.
    editor(half).setNumberText("2,75");
    EXPECT_EQ(half.value, RuleComponentValue::number(2.75));
    editor(half).setNumberText("2.5");
    EXPECT_EQ(half.value, RuleComponentValue::number(2.5));

    RecordedValue sourced(
        dictionary({{"source", text("number")}, {"number", RuleComponentValue::integer(3)}}));
    EXPECT_EQ(editor(sourced).numberText(false), "3");
    RecordedValue nothing(text("x"));
    EXPECT_EQ(editor(nothing).numberText(false), "");
}

TEST_F(NumericValueEditor, TheTextFormFollowsTheFocusItIsGiven) {
    RecordedValue stored(RuleComponentValue::number(1234.5678));
    bool focused = false;
    const auto configuration = editor(stored).configuration([&focused] { return focused; });
    const auto& field = editorOf<RuleInlineValueVariant::TextEditor>(configuration, "number");
    EXPECT_EQ(field.text.get(), "1,234.568");
    focused = true;
    EXPECT_EQ(field.text.get(), "1234.5678");
    EXPECT_EQ(field.placeholder, "X");
    EXPECT_EQ(field.textAlignment, Qt::AlignRight);
    EXPECT_TRUE(stored.writes.isEmpty());
}

TEST_F(NumericValueEditor, SwitchingFormsStoresTheSourceMarkers) {
    RecordedValue stored(RuleComponentValue::integer(5));
    const auto configuration = editor(stored).configuration({});
    EXPECT_EQ(variantIDs(configuration), QStringList({"number", "variable"}));
    EXPECT_EQ(configuration.selection.get(), "number");
    EXPECT_EQ(editor(stored).numberText(false), "5");
    configuration.selection.set("number");
    EXPECT_EQ(stored.value, RuleComponentValue::number(5));

    configuration.selection.set("variable");
    EXPECT_EQ(stored.value, dictionary({{"source", text("variable")}}));
    EXPECT_EQ(configuration.selection.get(), "number") << "no reference yet";
    const auto& variable = editorOf<VariableEditor>(configuration, "variable");
    variable.selection.set(commonReference("common.battery-level"));
    EXPECT_EQ(stored.value, sourcedComponentValueForEditor(commonReference("common.battery-level")));
    EXPECT_EQ(configuration.selection.get(), "variable");

    configuration.selection.set("number");
    EXPECT_EQ(stored.value, dictionary({{"source", text("number")}}));
    EXPECT_EQ(editor(stored).numberText(false), "");
    const int writes = stored.writes.size();
    configuration.selection.set("other");
    EXPECT_EQ(stored.writes.size(), writes);

    EXPECT_EQ(offeredKeys(variable, variableOfEverySchema()), QStringList({"number"}));
}

} // namespace
} // namespace mivo
