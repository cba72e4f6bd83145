#include "ui/controls/rule_region_number_field_model.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

struct Field {
    explicit Field(std::optional<double> value)
        : stored(value)
        , model([this] { return stored; },
                [this](std::optional<double> value) {
                    stored = value;
                    ++writes;
                }) {}
    std::optional<double> stored;
    int writes = 0;
    RuleRegionNumberFieldModel model;
};

TEST(RuleRegionNumberFieldModelTest, StoresWholeNumbersAsTheyAreTyped) {
    struct Case {
        const char* typed;
        std::optional<double> stored;
        const char* afterReturn;
    };
    const Case cases[] = {
        {"12.5", 640, "640"},   {"-3", 640, "640"},
        {"abc", 640, "640"},    {" 42 ", 42, "42"},
        {"+7", 7, "7"},         {"007", 7, "7"},
        {"", std::nullopt, ""}, {"99999999999999999999", 640, "640"},
    };
    for (const Case& c : cases) {
        Field field(640);
        field.model.setFocused(true);
        field.model.editText(QString::fromUtf8(c.typed));
        EXPECT_EQ(field.stored, c.stored) << c.typed;
        // What is typed stays; a text the field does not store is shown as refused.
        EXPECT_EQ(field.model.editingText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field.model.isRefused(), field.writes == 0 && *c.typed != 0) << c.typed;
        field.model.submit();
        EXPECT_EQ(field.model.editingText(), QString::fromUtf8(c.afterReturn)) << c.typed;
        EXPECT_FALSE(field.model.isRefused()) << c.typed;
    }
}

TEST(RuleRegionNumberFieldModelTest, ARefreshFromElsewhereOnlyReplacesTheText) {
    Field field(12.7);
    EXPECT_EQ(field.model.editingText(), u"13");
    // An undo elsewhere brings back 12.7 after another value: the text follows, and the stored
    // number is not rewritten as 13.
    field.stored = 20;
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"20");
    field.stored = 12.7;
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"13");
    EXPECT_EQ(field.stored, 12.7);
    EXPECT_EQ(field.writes, 0);

    // While focused the typed text stays.
    field.model.setFocused(true);
    field.model.editText(QStringLiteral("abc"));
    field.stored = 5;
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"abc");
    field.model.setFocused(false);
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"5");

    // A typed number stays while it is the stored one; an undo while typing brings the stored
    // number's text back.
    field.model.setFocused(true);
    field.model.editText(QStringLiteral("053"));
    EXPECT_EQ(field.stored, 53);
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"053");
    field.stored = 5;
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"5");
    field.model.editText(QString());
    field.stored = 7;
    field.model.storedValueChanged();
    EXPECT_EQ(field.model.editingText(), u"7");
}

} // namespace
} // namespace mivo
