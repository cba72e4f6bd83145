#include "../../../widgets/widget_screenshots.h"
#include "platform/sim/simulated_clock.h"
#include "ui/controls/datetime/rule_inline_cell_grid.h"
#include "ui/controls/datetime/rule_inline_month_header.h"
#include "ui/controls/datetime/rule_inline_picker_button.h"
#include "ui/controls/datetime/rule_inline_set_pickers.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

class RuleInlineSetPickersUiTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    RuleInlineSetPickerField& field(RuleInlineSetKind kind, const QString& stored) {
        roots.push_back(std::make_unique<QWidget>());
        QWidget& root = *roots.back();
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        auto* field = new RuleInlineSetPickerField(kind, clock, std::nullopt, QStringLiteral("Days"));
        layout->addWidget(field);
        field->setValue(stored);
        QObject::connect(field, &RuleInlineSetPickerField::valueEdited,
                         [this](const QString& value) { writes.push_back(value); });
        root.show();
        return *field;
    }

    /// Opens the popover and clicks the cell at `index`.
    RuleInlineSetPopover& click(RuleInlineSetPickerField& field, int index) {
        field.popover().setPresented(true);
        RuleInlineSetPopover* popover = field.popoverContent();
        EXPECT_TRUE(popover);
        QTest::mouseClick(&popover->cells(), Qt::LeftButton, Qt::NoModifier,
                          popover->cells().cellRect(index).center());
        return *popover;
    }

    // Wednesday 18 March 2026.
    SimulatedClock clock{QDateTime(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC)};
    std::vector<std::unique_ptr<QWidget>> roots;
    std::vector<QString> writes;
};

TEST_F(RuleInlineSetPickersUiTest, WeekdaysAndMonthsToggleTheStoredSet) {
    struct Case {
        RuleInlineSetKind kind;
        const char* stored;
        const char* summary;
        int clickedCell;
        const char* written;
    };
    const Case cases[] = {
        {RuleInlineSetKind::weekdays, "7,3,1", "Sun, Tue, Sat", 1, "1,2,3,7"},
        {RuleInlineSetKind::weekdays, " 3 ,x,3", "Tue", 2, "3"},
        {RuleInlineSetKind::weekdays, "9,2", "Mon", 2, "2,3,9"},
        {RuleInlineSetKind::months, "12,1", "Jan, Dec", 5, "1,6,12"},
        {RuleInlineSetKind::monthDays, "31,1,15", "1, 15, 31", 1, "1,2,15,31"},
        {RuleInlineSetKind::monthDays, "0,40", "0, 40", 4, "0,5,40"},
    };
    for (const Case& c : cases) {
        writes.clear();
        RuleInlineSetPickerField& picker = field(c.kind, QString::fromUtf8(c.stored));
        EXPECT_EQ(picker.summary(), QString::fromUtf8(c.summary)) << c.stored;
        click(picker, c.clickedCell);
        ASSERT_EQ(writes.size(), 1u) << c.stored;
        EXPECT_EQ(writes[0], QString::fromUtf8(c.written)) << c.stored;
        picker.popover().setPresented(false);
    }
}

TEST_F(RuleInlineSetPickersUiTest, ClearEmptiesTheSetAndKeepsThePopoverOpen) {
    RuleInlineSetPickerField& weekdays = field(RuleInlineSetKind::weekdays, QStringLiteral("2,4"));
    weekdays.popover().setPresented(true);
    RuleInlineSetPopover* popover = weekdays.popoverContent();
    ASSERT_TRUE(popover);
    saveWidgetScreenshot(*popover, QStringLiteral("weekday_popover_light"));
    popover->clear();
    EXPECT_EQ(writes, std::vector<QString>{QString()});
    EXPECT_TRUE(weekdays.popover().isPresented());
    EXPECT_EQ(weekdays.summary(), u"Days");
    EXPECT_EQ(weekdays.button().textLabel().color(), appPaletteOf(&weekdays).activeForeground)
        << "open counts as active";
}

TEST_F(RuleInlineSetPickersUiTest, FrenchWeekdaysButEnglishMonths) {
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    RuleInlineSetPickerField& weekdays = field(RuleInlineSetKind::weekdays, QStringLiteral("2"));
    RuleInlineSetPickerField& months = field(RuleInlineSetKind::months, QStringLiteral("2"));
    EXPECT_EQ(weekdays.summary(), QLocale().standaloneDayName(1, QLocale::ShortFormat));
    EXPECT_NE(weekdays.summary(), u"Mon");
    EXPECT_EQ(months.summary(), u"Feb");
    months.popover().setPresented(true);
    EXPECT_EQ(months.popoverContent()->cells().cells()[0].text, u"Jan");
}

TEST_F(RuleInlineSetPickersUiTest, YearlyDatesToggleMonthAndDayWhateverTheYear) {
    RuleInlineSetPickerField& empty = field(RuleInlineSetKind::yearlyDates, QString());
    EXPECT_EQ(empty.summary(), u"dates");
    EXPECT_EQ(empty.button().textLabel().color(), appPaletteOf(&empty).inlineControl.inactiveForeground);

    RuleInlineSetPickerField& yearly = field(RuleInlineSetKind::yearlyDates, QStringLiteral("3-2,1-15"));
    EXPECT_EQ(yearly.summary(), u"Jan 15, Mar 2");
    EXPECT_EQ(field(RuleInlineSetKind::yearlyDates, QStringLiteral("13-5")).summary(), u"13/5");

    yearly.popover().setPresented(true);
    RuleInlineSetPopover* popover = yearly.popoverContent();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->cells().cells().size(), 42);
    EXPECT_EQ(popover->header()->title(), u"Mar");
    // March 2026 starts on Sunday: the 2nd is cell 1, chosen.
    EXPECT_TRUE(popover->cells().cells()[1].isBold);
    saveWidgetScreenshot(*popover, QStringLiteral("yearly_dates_popover_light"));
    UiEnvironment::set(*yearly.window(), UiEnvironment::of(yearly.window()).withPalette(AppPalette::dark()));
    popover->refresh();
    saveWidgetScreenshot(*popover, QStringLiteral("yearly_dates_popover_dark"));

    // February 2028 has a 29th: the grid starts Sunday 30 January, so the 29th is cell 30.
    popover->navigate(23);
    EXPECT_EQ(popover->cells().cells()[30].text, u"29");
    QTest::mouseClick(&popover->cells(), Qt::LeftButton, Qt::NoModifier,
                      popover->cells().cellRect(30).center());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], u"1-15,2-29,3-2");
}

} // namespace
} // namespace mivo::test
