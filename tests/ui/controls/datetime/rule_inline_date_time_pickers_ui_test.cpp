#include "../../../widgets/widget_screenshots.h"
#include "platform/sim/simulated_clock.h"
#include "ui/controls/datetime/editable_time_stepper.h"
#include "ui/controls/datetime/rule_inline_cell_grid.h"
#include "ui/controls/datetime/rule_inline_date_picker.h"
#include "ui/controls/datetime/rule_inline_month_header.h"
#include "ui/controls/datetime/rule_inline_picker_button.h"
#include "ui/controls/datetime/rule_inline_time_picker.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "widgets/environment/ui_environment.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

void clickAt(QWidget& widget, const QRect& rect) {
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, rect.center());
}

/// A window root holding one control.
template <typename Control> struct Hosted {
    template <typename... Arguments> explicit Hosted(Arguments&&... arguments) {
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        control = new Control(std::forward<Arguments>(arguments)...);
        layout->addWidget(control);
        root.show();
    }
    QWidget root;
    Control* control = nullptr;
};

TEST(RuleInlineTimePickerUiTest, ShowsTheStoredTimeAndStoresEveryStep) {
    Hosted<RuleInlineTimePicker> empty(std::nullopt, std::nullopt, 23);
    const RuleInlinePickerButton& button = empty.control->button();
    EXPECT_EQ(button.textLabel().text(), u"00:00:00");
    EXPECT_EQ(button.textLabel().color(), appPaletteOf(&empty.root).inlineControl.inactiveForeground);
    EXPECT_EQ(button.textLabel().sizeHint().width(), 58);

    Hosted<RuleInlineTimePicker> picker(std::nullopt, std::nullopt, 24);
    std::vector<QString> stored;
    QObject::connect(picker.control, &RuleInlineTimePicker::valueEdited,
                     [&](const QString& value) { stored.push_back(value); });
    picker.control->setValue(QStringLiteral("7:5"));
    EXPECT_EQ(picker.control->button().textLabel().text(), u"07:05:00");
    picker.control->popover().setPresented(true);
    RuleInlineTimePopover* popover = picker.control->popoverContent();
    ASSERT_TRUE(popover);
    EditableTimeStepper& minute = popover->row().minute();
    clickAt(minute, minute.upArrowRect());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), u"07:10:00");

    // The end of the day: 24 stores 24:00:00 and disables minutes and seconds.
    picker.control->popover().setPresented(false);
    picker.control->setValue(QStringLiteral("23:30:00"));
    picker.control->popover().setPresented(true);
    popover = picker.control->popoverContent();
    EditableTimeStepper& hour = popover->row().hour();
    clickAt(hour, hour.upArrowRect());
    EXPECT_EQ(stored.back(), u"24:00:00");
    EXPECT_FALSE(popover->row().minute().isEnabled());
    EXPECT_EQ(popover->row().minute().field()->text(), u"00");
    saveWidgetScreenshot(*popover, QStringLiteral("time_popover_light"));
    clickAt(hour, hour.upArrowRect());
    EXPECT_EQ(stored.back(), u"00:00:00");
    EXPECT_TRUE(popover->row().minute().isEnabled());

    // Typing: letters are dropped; 99 in the hour stores 23 while the field shows 99.
    picker.control->popover().setPresented(false);
    Hosted<RuleInlineTimePicker> typed(std::nullopt, std::nullopt, 23);
    QString typedValue;
    QObject::connect(typed.control, &RuleInlineTimePicker::valueEdited,
                     [&](const QString& v) { typedValue = v; });
    typed.control->popover().setPresented(true);
    RuleTimeStepperRow& row = typed.control->popoverContent()->row();
    row.minute().field()->setFocus();
    QTest::keyClicks(row.minute().field(), QStringLiteral("a1b"));
    EXPECT_EQ(row.minute().field()->text(), u"1");
    EXPECT_EQ(typedValue, u"00:01:00");
    row.hour().field()->setFocus();
    QTest::keyClicks(row.hour().field(), QStringLiteral("99"));
    EXPECT_EQ(typedValue, u"23:01:00");
    EXPECT_EQ(row.hour().field()->text(), u"99");
    QTest::keyClick(row.hour().field(), Qt::Key_Return);
    EXPECT_EQ(row.hour().field()->text(), u"23");
}

class RuleInlineDatePickerUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        clock.setTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Wednesday 18 March 2026, 14:30 in Berlin.
    SimulatedClock clock{QDateTime(QDate(2026, 3, 18), QTime(13, 30), Qt::UTC)};
};

TEST_F(RuleInlineDatePickerUiTest, PicksNoPastDayAndNoPastMoment) {
    Hosted<RuleInlineDatePicker> picker(clock, RuleValueDisplay::dateTimePicker, std::nullopt);
    const QTimeZone zone = clock.timeZone();
    picker.control->setSelection(QDateTime(QDate(2026, 3, 20), QTime(9, 0), zone));
    std::vector<QDateTime> stored;
    QObject::connect(picker.control, &RuleInlineDatePicker::selectionEdited,
                     [&](const QDateTime& selection) { stored.push_back(selection); });
    picker.control->popover().setPresented(true);
    RuleInlineDatePopover* popover = picker.control->popoverContent();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->timeRow());
    EXPECT_EQ(popover->header().title(), u"Mar 2026");
    RuleInlineCellGrid& days = popover->days();
    ASSERT_EQ(days.cells().size(), 42);
    // March 2026 begins on a Sunday, the first column here: the 17th is cell 16, today cell 17.
    EXPECT_FALSE(days.cells()[16].isEnabled);
    saveWidgetScreenshot(*popover, QStringLiteral("date_popover_light"));
    UiEnvironment::set(picker.root, UiEnvironment::of(&picker.root).withPalette(AppPalette::dark()));
    picker.control->popover().setPresented(false);
    picker.control->popover().setPresented(true);
    popover = picker.control->popoverContent();
    saveWidgetScreenshot(*popover, QStringLiteral("date_popover_dark"));

    clickAt(popover->days(), popover->days().cellRect(16));
    EXPECT_TRUE(stored.empty()) << "a day before today cannot be picked";
    clickAt(popover->days(), popover->days().cellRect(17));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], clock.now().addSecs(60)) << "today at 9:00 lies in the past";
    EXPECT_EQ(popover->timeRow()->hour().field()->text(), u"14");
    EXPECT_EQ(popover->timeRow()->minute().field()->text(), u"31");

    // Back from January is December of the year before.
    for (int i = 0; i < 3; ++i) {
        clickAt(const_cast<RuleInlineMonthHeader&>(popover->header()), popover->header().backRect());
    }
    EXPECT_EQ(popover->header().title(), u"Dec 2025");
}

TEST_F(RuleInlineDatePickerUiTest, DateOnlyHasNoTimeRowAndFollowsTheLocalesFirstWeekday) {
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Hosted<RuleInlineDatePicker> picker(clock, RuleValueDisplay::datePicker, std::nullopt);
    picker.control->setSelection(QDateTime(QDate(2026, 3, 20), QTime(9, 0), clock.timeZone()));
    picker.control->popover().setPresented(true);
    RuleInlineDatePopover* popover = picker.control->popoverContent();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->timeRow(), nullptr);
    EXPECT_EQ(popover->headings().cells().front().text, u"Mon");
    EXPECT_EQ(popover->days().cells().front().text, u"23") << "Monday 23 February";
}

} // namespace
} // namespace mivo::test
