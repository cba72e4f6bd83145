#include "widgets/controls/text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct TextFieldUiTest : ::testing::Test {
    QWidget window;
    QHBoxLayout* layout = new QHBoxLayout(&window);
    int submitted = 0;
    AutomationTextField* field = new AutomationTextField({.placeholder = "Search",
                                                          .width = {},
                                                          .leadingSystemName = "magnifyingglass",
                                                          .accessorySystemName = {},
                                                          .showsClearButton = true,
                                                          .onSubmit = [this] {
                                                              ++submitted;
                                                          }});
    QPushButton* button = new QPushButton("Elsewhere");

    void SetUp() override {
        layout->addWidget(field);
        layout->addWidget(button);
        window.resize(400, 60);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(TextFieldUiTest, IsThirtyOneHighAndTakesTheOfferedWidth) {
    EXPECT_EQ(field->height(), 31);
    EXPECT_GT(field->width(), 200);
    AutomationTextField fixed({.placeholder = {},
                               .width = 120,
                               .leadingSystemName = {},
                               .accessorySystemName = {},
                               .onSubmit = {}});
    EXPECT_EQ(fixed.sizeHint(), QSize(120, 31));
}

TEST_F(TextFieldUiTest, APressOutsideEndsEditingAndStillReachesWhatItHit) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(15, 15)); // the leading icon
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(field->focusDismissMonitor().isActive());
    QTest::keyClicks(field->lineEdit(), "abc");
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(field->focusDismissMonitor().isActive());
    EXPECT_EQ(field->text(), "abc");
}

// Presses as the window system sends them: to the window first, then to the widget they hit.
TEST_F(TextFieldUiTest, EditingFollowsWherePressesLandAndSurvivesTheWindowLosingTheActivation) {
    const auto pressAt = [this](QWidget* target, QPoint point) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, point));
    };
    const QPoint inEdit = field->lineEdit()->rect().center();
    pressAt(field->lineEdit(), inEdit);
    ASSERT_TRUE(field->isFocused());

    // Into the field it is editing already.
    pressAt(field->lineEdit(), inEdit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(field->focusDismissMonitor().isActive());

    // Out and straight back in, before the dismissal's turn came.
    button->setFocusPolicy(Qt::NoFocus);
    pressAt(button, button->rect().center());
    pressAt(field->lineEdit(), inEdit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->focusDismissMonitor().isActive());

    // Another window takes the activation and gives it back: still the same edit.
    QSignalSpy changes(field, &AutomationTextField::focusedChanged);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(field->isFocused());
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(changes.count(), 0);

    // A press outside ends it, and so does being told to while the window is inactive.
    pressAt(button, button->rect().center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->isFocused());
    field->setFocused(true);
    QApplication::setActiveWindow(&other);
    field->setFocused(false);
    EXPECT_FALSE(field->isFocused());
    EXPECT_NE(window.focusWidget(), field->lineEdit()) << "the edit would resume with the window";
    QApplication::setActiveWindow(&window);
}

TEST_F(TextFieldUiTest, ClearButtonEmptiesTheTextAndKeepsTheFocus) {
    field->setFocused(true);
    field->setText("query");
    const QRectF clear = *TextFieldLayout::make(field->width(), true, true, true, false).clearButton;
    QTest::mouseClick(field, Qt::LeftButton, {}, clear.center().toPoint());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->focusDismissMonitor().isActive());
}

} // namespace
} // namespace mivo
