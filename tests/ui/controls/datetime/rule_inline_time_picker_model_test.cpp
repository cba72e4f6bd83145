#include "ui/controls/datetime/rule_inline_time_picker_model.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

struct Popover {
    explicit Popover(int maximumHour, const QString& stored)
        : stored(stored)
        , controls(maximumHour, [this](const QString& text) { writes.push_back(this->stored = text); }) {
        controls.load(stored);
    }
    QString stored;
    std::vector<QString> writes;
    RuleTimeControlsModel controls;
};

TEST(RuleInlineTimePickerModelTest, StepsWrapAndWriteTheWholeTime) {
    Popover popover(23, QStringLiteral("7:5"));
    EXPECT_TRUE(popover.writes.empty()) << "opening writes nothing";
    EXPECT_EQ(popover.controls.hour().editingText(), u"07");
    EXPECT_EQ(popover.controls.minute().editingText(), u"05");
    popover.controls.minute().stepUp();
    EXPECT_EQ(popover.stored, u"07:10:00");

    Popover minutes(23, QStringLiteral("00:55:00"));
    minutes.controls.minute().stepUp();
    EXPECT_EQ(minutes.stored, u"00:00:00");
    minutes.controls.minute().stepDown();
    EXPECT_EQ(minutes.stored, u"00:59:00");

    Popover endOfDay(24, QStringLiteral("23:30:15"));
    endOfDay.controls.hour().stepUp();
    EXPECT_EQ(endOfDay.stored, u"24:00:00");
    EXPECT_FALSE(endOfDay.controls.minutesAndSecondsEnabled());
    EXPECT_EQ(endOfDay.controls.minute().editingText(), u"00");
    endOfDay.controls.hour().stepUp();
    EXPECT_EQ(endOfDay.stored, u"00:00:00");
    EXPECT_TRUE(endOfDay.controls.minutesAndSecondsEnabled());
    endOfDay.controls.hour().stepDown();
    EXPECT_EQ(endOfDay.stored, u"24:00:00");

    Popover ordinary(23, QString());
    ordinary.controls.hour().stepDown();
    EXPECT_EQ(ordinary.stored, u"23:00:00");
}

TEST(RuleInlineTimePickerModelTest, TypedDigitsApplyAtOnceAndCommitNormalises) {
    Popover popover(23, QStringLiteral("10:20:30"));
    EditableTimeStepperModel& minute = popover.controls.minute();
    minute.focusIn();
    EXPECT_EQ(minute.editingText(), u"20");
    minute.editText(QStringLiteral("a1b"));
    EXPECT_EQ(minute.editingText(), u"1");
    EXPECT_EQ(popover.stored, u"10:01:30");
    minute.editText(QStringLiteral("7"));
    EXPECT_EQ(popover.stored, u"10:07:30");

    EditableTimeStepperModel& hour = popover.controls.hour();
    hour.focusIn();
    hour.editText(QStringLiteral("99"));
    EXPECT_EQ(popover.stored, u"23:07:30");
    EXPECT_EQ(hour.editingText(), u"99") << "the typed text stays until the commit";
    hour.commit();
    EXPECT_EQ(hour.editingText(), u"23");

    // A field holding 0 empties on focus; leaving it empty keeps 0.
    Popover zero(23, QString());
    EditableTimeStepperModel& second = zero.controls.second();
    second.focusIn();
    EXPECT_EQ(second.editingText(), QString());
    second.commit();
    EXPECT_EQ(second.editingText(), u"00");
    EXPECT_EQ(second.value(), 0);
}

TEST(RuleInlineTimePickerModelTest, LabelShowsTheParsedTimeOrThePlaceholder) {
    struct Case {
        QString stored;
        std::optional<QString> placeholder;
        bool open;
        RuleInlineTimePickerLabel expected;
    };
    const Case cases[] = {
        {QString(), std::nullopt, false, {QStringLiteral("00:00:00"), 58, Qt::AlignLeading, false}},
        {QStringLiteral("  "),
         QStringLiteral("End"),
         false,
         {QStringLiteral("End"), 70, Qt::AlignHCenter, false}},
        {QString(), std::nullopt, true, {QStringLiteral("00:00:00"), 58, Qt::AlignLeading, true}},
        {QStringLiteral("7:5"),
         QStringLiteral("End"),
         false,
         {QStringLiteral("07:05:00"), 70, Qt::AlignHCenter, true}},
        {QStringLiteral("00:00:00"),
         std::nullopt,
         false,
         {QStringLiteral("00:00:00"), 58, Qt::AlignLeading, true}},
    };
    for (const Case& c : cases) {
        const auto label = RuleInlineTimePickerLabel::make(c.stored, c.placeholder, std::nullopt, 23, c.open);
        EXPECT_EQ(label.text, c.expected.text) << c.stored.toStdString();
        EXPECT_EQ(label.textWidth, c.expected.textWidth) << c.stored.toStdString();
        EXPECT_EQ(label.alignment, c.expected.alignment) << c.stored.toStdString();
        EXPECT_EQ(label.isActive, c.expected.isActive) << c.stored.toStdString();
    }
    EXPECT_EQ(RuleInlineTimePickerLabel::make({}, std::nullopt, 90, 23, false).textWidth, 90);
}

} // namespace
} // namespace mivo
