#include "ui/application_picker/rule_application_picker_views.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(RuleApplicationSearchFieldTest, ArrowsAndReturnGoToTheCallbacksFirst) {
    QStringList calls;
    bool consume = true;
    const auto callback = [&](const char* name) {
        return [&, name] {
            calls.append(QString::fromLatin1(name));
            return consume;
        };
    };
    RuleApplicationSearchField field(QStringLiteral("Filter Applications"),
                                     {callback("confirm"), callback("up"), callback("down")});
    field.setText(QStringLiteral("abc"));
    field.setCursorPosition(1);
    struct Case {
        Qt::Key key;
        const char* call;
    };
    for (const Case& c :
         {Case{Qt::Key_Up, "up"}, Case{Qt::Key_Down, "down"}, Case{Qt::Key_Return, "confirm"},
          Case{Qt::Key_Enter, "confirm"}, Case{Qt::Key_Escape, nullptr}, Case{Qt::Key_Tab, nullptr},
          Case{Qt::Key_Left, nullptr}, Case{Qt::Key_Right, nullptr}}) {
        calls.clear();
        QTest::keyClick(&field, c.key);
        EXPECT_EQ(calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{}) << int(c.key);
    }
    // A Return the callback does not consume is the line edit's own.
    int returns = 0;
    QObject::connect(&field, &QLineEdit::returnPressed, [&] { ++returns; });
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(returns, 0);
    consume = false;
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST(RuleApplicationChipTest, NameChoosesAndTheMarkRemoves) {
    QStringList calls;
    RuleApplicationChip chip(
        {QStringLiteral("Terminal"), std::nullopt, QStringLiteral("/apps/term.desktop")},
        [&] { calls.append(QStringLiteral("choose")); }, [&] { calls.append(QStringLiteral("remove")); });
    chip.resize(chip.sizeHint());
    chip.show();
    EXPECT_EQ(chip.toolTip(), QStringLiteral("/apps/term.desktop"));
    EXPECT_EQ(chip.removeOpacity(), 0.68);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&chip, &enter);
    EXPECT_EQ(chip.removeOpacity(), 0.9);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.removeRect().center().toPoint());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("choose"), QStringLiteral("remove")}));
}

TEST(RuleApplicationRowTest, HighlightedAndSelectedShareTheLookButOnlySelectedIsChecked) {
    const AppPalette& palette = AppPalette::light();
    EXPECT_EQ(RuleApplicationRow::nameColor(palette, false, true), palette.primaryText);
    EXPECT_EQ(RuleApplicationRow::nameColor(palette, false, false), withOpacity(palette.primaryText, 0.9));
}

} // namespace
} // namespace mivo
