#include "platform/sim/memory_settings.h"
#include "support/task_helpers.h"
#include "ui/prompts/rule_prompt_presenter.h"
#include "ui/ui_test_support.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

struct PromptFixture : ::testing::Test {
    MemorySettings settings;
    RulePromptPresenter presenter{{settings, nullptr}};
    QList<QWidget*> opened;

    void SetUp() override {
        QObject::connect(&presenter, &RulePromptPresenter::promptOpened, &presenter,
                         [this](QWidget* prompt) { opened.append(prompt); });
    }
    void TearDown() override { test::runQueuedCalls(); }

    template <typename T> static T* child(QWidget* prompt, const char* name) {
        return prompt->findChild<T*>(QString::fromUtf8(name));
    }
};

TEST_F(PromptFixture, KeysAndButtonsAnswerAndClose) {
    test::TaskProbe<bool> escaped(
        presenter.presentConfirmation(QStringLiteral("Deploy?"), QStringLiteral("Now"), {}));
    ASSERT_EQ(opened.size(), 1);
    QTest::keyClick(opened.back(), Qt::Key_Escape);
    ASSERT_TRUE(escaped.done());
    EXPECT_FALSE(escaped.value());

    test::TaskProbe<bool> returned(
        presenter.presentConfirmation(QStringLiteral("Deploy?"), QStringLiteral("Now"), {}));
    QTest::keyClick(opened.back(), Qt::Key_Return);
    ASSERT_TRUE(returned.done());
    EXPECT_TRUE(returned.value());

    test::TaskProbe<bool> closed(
        presenter.presentConfirmation(QStringLiteral("Deploy?"), QStringLiteral("Now"), {}));
    opened.back()->close();
    ASSERT_TRUE(closed.done());
    EXPECT_FALSE(closed.value());
}

TEST_F(PromptFixture, InputIsCappedAndReturnInTheFieldContinues) {
    test::TaskProbe<RuleInputPromptResult> asked(
        presenter.presentInput(QStringLiteral("Name"), QStringLiteral("Type it"), {}));
    ASSERT_EQ(opened.size(), 1);
    auto* field = child<QPlainTextEdit>(opened.back(), "promptInput");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->size(), QSize(320, 72));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Enter input"));
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    field->setPlainText(flag.repeated(301));
    EXPECT_EQ(field->toPlainText(), flag.repeated(300));
    EXPECT_EQ(field->textCursor().position(), flag.repeated(300).size());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(asked.done());
    EXPECT_EQ(asked.value(), (RuleInputPromptResult{flag.repeated(300), true}));
}

TEST_F(PromptFixture, PromptsAreIndependentPlainTextAndEndWithTheirToken) {
    CancellationSource stop;
    test::TaskProbe<RuleInputPromptResult> first(
        presenter.presentInput(QStringLiteral("<b>x</b>"), QStringLiteral("a"), stop.token()));
    test::TaskProbe<bool> second(
        presenter.presentConfirmation(QStringLiteral("Second"), QStringLiteral("b"), {}));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(child<QLabel>(opened[0], "promptTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLabel>(opened[0], "promptTitle")->text(), QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(opened[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(opened[0]->isModal());

    child<QPlainTextEdit>(opened[0], "promptInput")->setPlainText(QStringLiteral("half"));
    stop.cancel();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.value(), (RuleInputPromptResult{QStringLiteral("half"), false}));
    EXPECT_FALSE(second.done());

    settings.setValue(QString::fromLatin1(appThemeSettingKey), QStringLiteral("dark"));
    EXPECT_EQ(appThemeOf(opened[1]), AppTheme::Dark);
    QTest::keyClick(opened[1], Qt::Key_Return);
    ASSERT_TRUE(second.done());
    EXPECT_TRUE(second.value());
}

} // namespace
