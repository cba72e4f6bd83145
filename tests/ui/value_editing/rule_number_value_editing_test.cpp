#include "ui/value_editing/rule_number_value_editing.h"
#include "value_editing_test_support.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::RecordedValue;

/// Pins the locale whose decimal separator a field takes.
struct ScopedLocale {
    ScopedLocale(QLocale::Language language, QLocale::Territory territory) {
        QLocale::setDefault(QLocale(language, territory));
    }
    ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

RuleValueSchema integerSchema(std::optional<RuleValueRange> range = std::nullopt) {
    return RuleValueSchema({.valueType = RuleValueType::integer, .range = range});
}

RuleValueSchema numberSchema(RuleValueNumberInput input, std::optional<RuleValueRange> range = std::nullopt) {
    return RuleValueSchema({.valueType = RuleValueType::number, .range = range, .numberInput = input});
}

TEST(FormatNumberValue, GivesOneTextPerValueAndInput) {
    struct Case {
        RuleComponentValue value;
        RuleValueNumberInput input;
        QString text;
    };
    const QList<Case> cases = {
        {RuleComponentValue::number(2.5), RuleValueNumberInput::decimal, "2.5"},
        {RuleComponentValue::number(2.7), RuleValueNumberInput::integer, "2"},
        {RuleComponentValue::number(-2.7), RuleValueNumberInput::integer, "-2"},
        {RuleComponentValue::integer(3), RuleValueNumberInput::decimal, "3"},
        {RuleComponentValue::integer(3), RuleValueNumberInput::integer, "3"},
        {RuleComponentValue::number(3.0), RuleValueNumberInput::decimal, "3"},
        {RuleComponentValue::number(-0.0), RuleValueNumberInput::decimal, "0"},
        {RuleComponentValue::number(1e20), RuleValueNumberInput::integer, "100000000000000000000"},
        {RuleComponentValue::string("5"), RuleValueNumberInput::decimal, ""},
        {RuleComponentValue::null(), RuleValueNumberInput::integer, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumberValue(c.value, c.input), c.text) << c.text.toStdString();
    }
}

TEST(ParseIntegerText, AcceptsSignedDigitsInRangeOnly) {
    const RuleValueSchema ranged = integerSchema(RuleValueRange{1, 10, 1});
    struct Case {
        QString text;
        const RuleValueSchema& schema;
        std::optional<qint64> number;
    };
    const RuleValueSchema plain = integerSchema();
    const QList<Case> cases = {
        {"+12", plain, 12},
        {" -7 ", plain, -7},
        {"1.5", plain, std::nullopt},
        {"", plain, std::nullopt},
        {"+", plain, std::nullopt},
        {"1e3", plain, std::nullopt},
        {"9223372036854775807", plain, 9223372036854775807LL},
        {"9223372036854775808", plain, std::nullopt},
        {"0", ranged, std::nullopt},
        {"11", ranged, std::nullopt},
        {"10", ranged, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIntegerText(c.text, c.schema), c.number) << c.text.toStdString();
    }
}

TEST(IsAcceptableNumberText, FiltersWhatANumberFieldTakes) {
    const RuleValueSchema decimal = numberSchema(RuleValueNumberInput::decimal);
    const RuleValueSchema nonNegative =
        numberSchema(RuleValueNumberInput::decimal, RuleValueRange{0, {}, {}});
    const RuleValueSchema whole = numberSchema(RuleValueNumberInput::integer);
    EXPECT_TRUE(isAcceptableNumberText("-", decimal));
    EXPECT_FALSE(isAcceptableNumberText("-", nonNegative));
    EXPECT_TRUE(isAcceptableNumberText("1.2", decimal));
    EXPECT_FALSE(isAcceptableNumberText("1.2.", decimal));
    EXPECT_FALSE(isAcceptableNumberText("1.", whole));
    EXPECT_FALSE(isAcceptableNumberText("1e5", decimal));
    EXPECT_TRUE(isAcceptableNumberText("12", whole));
}

TEST(StringListText, TrimsAndDropsEmptyPieces) {
    EXPECT_EQ(stringListFromText("a, b,,c "), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(stringListText(stringListFromText("a, b,,c ")), "a, b, c");
    EXPECT_TRUE(stringListFromText(",").isEmpty());
}

TEST(IntegerEditingModel, StoresWhatParsesAndNormalisesOnSubmit) {
    RecordedValue stored(RuleComponentValue::integer(7));
    RuleIntegerEditingModel model(integerSchema(), stored.binding());
    EXPECT_EQ(model.text(), "7");

    model.edit("+12");
    EXPECT_EQ(stored.value, RuleComponentValue::integer(12));
    EXPECT_EQ(model.text(), "+12") << "what is typed stays until Return";
    model.submit();
    EXPECT_EQ(model.text(), "12");

    model.edit("1.5");
    EXPECT_EQ(stored.value, RuleComponentValue::integer(12));
    EXPECT_EQ(model.text(), "1.5");
    EXPECT_TRUE(model.isRefused());
    model.submit();
    EXPECT_EQ(model.text(), "12");
    EXPECT_FALSE(model.isRefused());
    EXPECT_EQ(stored.writes.size(), 1);
}

TEST(IntegerEditingModel, StartsEmptyOverANumberAndStoresAnIntegerWhenTyped) {
    RecordedValue stored(RuleComponentValue::number(3.0));
    RuleIntegerEditingModel model(integerSchema(), stored.binding());
    EXPECT_EQ(model.text(), "");
    model.edit("5");
    EXPECT_EQ(stored.value, RuleComponentValue::integer(5));
}

TEST(NumberEditingModel, KeepsEveryKeystrokeAndShowsWhatItRefuses) {
    struct Case {
        const char* name;
        RuleValueSchema schema;
        RuleComponentValue initial;
        const char* typed;
        /// The field after each keystroke: "r" marks a text shown as refused.
        QStringList marks;
        RuleComponentValue stored;
        /// The text after Return.
        QString submitted;
    };
    const RuleValueSchema seconds = numberSchema(RuleValueNumberInput::integer, RuleValueRange{1, {}, 1});
    const RuleValueSchema decimal = numberSchema(RuleValueNumberInput::decimal);
    const QList<Case> cases = {
        // A fraction in a whole-number field is shown refused, never read as "25".
        {"whole seconds",
         seconds,
         RuleComponentValue(),
         "2.5",
         {"", "r", "r"},
         RuleComponentValue::number(2),
         "2"},
        {"below the range", seconds, RuleComponentValue(), "0", {"r"}, RuleComponentValue(), ""},
        {"second point",
         decimal,
         RuleComponentValue(),
         "1.2.3",
         {"", "", "", "r", "r"},
         RuleComponentValue::number(1.2),
         "1.2"},
        {"letters",
         decimal,
         RuleComponentValue::number(4),
         "4x",
         {"", "r"},
         RuleComponentValue::number(4),
         "4"},
        // The point typed after a stored integer stays while its number is stored.
        {"point after an integer",
         decimal,
         RuleComponentValue::integer(1),
         "1.5",
         {"", "", ""},
         RuleComponentValue::number(1.5),
         "1.5"},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.initial);
        RuleNumberEditingModel model(c.schema, c.schema.numberInput, stored.binding(), std::nullopt);
        const QString typed = QString::fromUtf8(c.typed);
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            model.edit(typed.left(length));
            EXPECT_EQ(model.text(), typed.left(length)) << c.name;
            EXPECT_EQ(model.isRefused(), c.marks[length - 1] == u"r") << c.name << " at " << length;
        }
        EXPECT_EQ(stored.value, c.stored) << c.name;
        model.submit();
        EXPECT_EQ(model.text(), c.submitted) << c.name;
        EXPECT_FALSE(model.isRefused()) << c.name;
    }
}

TEST(NumberEditingModel, TakesTheLocalesDecimalSeparator) {
    const RuleValueSchema decimal = numberSchema(RuleValueNumberInput::decimal);
    const RuleValueSchema whole = numberSchema(RuleValueNumberInput::integer);
    {
        ScopedLocale german(QLocale::German, QLocale::Germany);
        EXPECT_EQ(parseNumberText("2,5", decimal), 2.5);
        EXPECT_EQ(parseNumberText("2.5", decimal), 2.5);
        EXPECT_EQ(parseNumberText("1.234,5", decimal), std::nullopt) << "no grouping";
        EXPECT_EQ(parseNumberText("2,5", whole), std::nullopt);
        EXPECT_TRUE(isAcceptableNumberText("2,", decimal));
        RecordedValue stored;
        RuleNumberEditingModel model(decimal, RuleValueNumberInput::decimal, stored.binding(), std::nullopt);
        model.edit("2,");
        model.edit("2,5");
        EXPECT_FALSE(model.isRefused());
        EXPECT_EQ(stored.value, RuleComponentValue::number(2.5));
    }
    ScopedLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(parseNumberText("2,5", decimal), std::nullopt);
    EXPECT_TRUE(isRefusedNumberText("2,5", decimal));
}

TEST(NumberRefusalText, SaysWhatTheFieldTakes) {
    EXPECT_EQ(numberRefusalText(numberSchema(RuleValueNumberInput::integer, RuleValueRange{1, {}, 1})),
              "Enter a whole number of at least 1.");
    EXPECT_EQ(numberRefusalText(numberSchema(RuleValueNumberInput::decimal, RuleValueRange{0, 100, {}})),
              "Enter a number from 0 to 100.");
    EXPECT_EQ(numberRefusalText(numberSchema(RuleValueNumberInput::decimal)), "Enter a number.");
}

TEST(NumberEditingModel, TypingTheStoredNumberAgainWritesNothing) {
    RecordedValue stored(RuleComponentValue::number(1));
    RuleNumberEditingModel model(numberSchema(RuleValueNumberInput::decimal), RuleValueNumberInput::decimal,
                                 stored.binding(), std::nullopt);
    model.edit("1.0");
    EXPECT_EQ(model.text(), "1.0");
    model.submit();
    EXPECT_EQ(model.text(), "1");
    EXPECT_TRUE(stored.writes.isEmpty());
}

TEST(NumberEditingModel, IntegerInputStillStoresTheNumberCase) {
    RecordedValue stored;
    RuleNumberEditingModel model(numberSchema(RuleValueNumberInput::integer), RuleValueNumberInput::integer,
                                 stored.binding(), std::nullopt);
    model.edit("12");
    EXPECT_EQ(stored.value, RuleComponentValue::number(12));
    EXPECT_EQ(model.text(), "12");
}

TEST(NumberEditingModel, EmptyingTheTextStoresTheFallbackAsItIs) {
    struct Case {
        std::optional<RuleComponentValue> fallback;
        RuleComponentValue stored;
        QString text;
    };
    const QList<Case> cases = {
        {RuleComponentValue::number(5), RuleComponentValue::number(5), "5"},
        // The fallback keeps its case: the text update that follows only shows.
        {RuleComponentValue::integer(5), RuleComponentValue::integer(5), "5"},
        {std::nullopt, RuleComponentValue::number(7), "7"},
    };
    for (const Case& c : cases) {
        RecordedValue stored(RuleComponentValue::number(7));
        RuleNumberEditingModel model(numberSchema(RuleValueNumberInput::decimal),
                                     RuleValueNumberInput::decimal, stored.binding(), c.fallback);
        model.edit("");
        EXPECT_EQ(stored.value, c.stored);
        EXPECT_EQ(model.text(), c.text);
        EXPECT_EQ(stored.writes.size(), c.fallback ? 1 : 0);
    }
}

TEST(NumberEditingModel, AChangeMadeElsewhereOnlyUpdatesTheText) {
    RecordedValue stored(RuleComponentValue::integer(12));
    RuleNumberEditingModel model(numberSchema(RuleValueNumberInput::decimal), RuleValueNumberInput::decimal,
                                 stored.binding(), std::nullopt);
    EXPECT_EQ(model.text(), "12");

    // Focusing and leaving by Return without typing.
    model.submit();
    EXPECT_TRUE(stored.writes.isEmpty());

    // An undo brings back another integer under the field.
    stored.value = RuleComponentValue::integer(13);
    model.syncFromValue();
    EXPECT_EQ(model.text(), "13");
    EXPECT_TRUE(stored.writes.isEmpty());
    EXPECT_EQ(stored.value, RuleComponentValue::integer(13));
}

TEST(NumberEditingModel, TextStaysWhileTheStoredValueDoesNotChange) {
    RecordedValue stored(RuleComponentValue::number(1));
    RuleNumberEditingModel model(numberSchema(RuleValueNumberInput::decimal), RuleValueNumberInput::decimal,
                                 stored.binding(), std::nullopt);
    model.edit("1.");
    // Another parameter of the sentence changed: the sentence syncs every field.
    model.syncFromValue();
    EXPECT_EQ(model.text(), "1.");
}

TEST(NumberEditingModel, PlaceholderIsTheFallbacksText) {
    RecordedValue stored;
    RuleNumberEditingModel withFallback(numberSchema(RuleValueNumberInput::decimal),
                                        RuleValueNumberInput::decimal, stored.binding(),
                                        RuleComponentValue::number(2.5));
    RuleNumberEditingModel without(numberSchema(RuleValueNumberInput::decimal), RuleValueNumberInput::decimal,
                                   stored.binding(), RuleComponentValue::string("x"));
    EXPECT_EQ(withFallback.placeholder("Number"), "2.5");
    EXPECT_EQ(without.placeholder("Number"), "Number");
}

} // namespace
} // namespace mivo
