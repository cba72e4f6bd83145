#include "../../../widgets/widget_screenshots.h"
#include "ui/controls/analytics_fixture.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/ui_test_support.h"
#include "widgets/environment/ui_environment.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace mivo::test {
namespace {

class TypedStringField : public AnalyticsFixture {
protected:
    TypedStringField() {
        UiEnvironment::set(root, UiEnvironment::defaults(&root)
                                     .with<ComponentEditorAnalyticsContextKey>(editorContext())
                                     .with<RuleTextUndoGroupingKey>(RuleTextUndoGroupingAction(
                                         [this](const QString& key, const std::function<void()>& body) {
                                             groupingKeys.append(key);
                                             body();
                                         })));
        layout = new QVBoxLayout(&root);
        other = new QLineEdit(&root);
        layout->addWidget(other);
    }

    RuleInlineTypedStringField* makeField(RuleInlineTypedStringSizing sizing,
                                          RuleInlineTypedStringFieldOptions options = {}) {
        auto* field = new RuleInlineTypedStringField(std::move(sizing),
                                                     {[this] { return text; },
                                                      [this](QString value) {
                                                          text = value, ++writes;
                                                      }},
                                                     std::move(options));
        layout->insertWidget(0, field);
        return field;
    }

    void show() {
        root.resize(400, 200);
        root.show();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
        runQueuedCalls();
    }

    void focus(RuleInlineTypedStringField* field) {
        field->content()->setFocus(Qt::MouseFocusReason);
        runQueuedCalls();
    }

    QStringList changeTypes() {
        QStringList types;
        for (const auto& event : tracked()) {
            if (event.first == "Component Editor - Change Parameter") {
                types.append(std::get<QString>(event.second.value("change_type")));
            }
        }
        return types;
    }

public:
    QWidget* outside() const { return other; }

protected:
    QWidget root;
    QVBoxLayout* layout;
    QLineEdit* other;
    QString text;
    int writes = 0;
    QStringList groupingKeys;
};

qreal controlWidth(const QString& text) {
    return QFontMetricsF(ruleInlineControlFont()).horizontalAdvance(text);
}

TEST_F(TypedStringField, EmptyAndUnfocusedItIsAsWideAsThePlaceholder) {
    auto* field = makeField({"Text to type", std::nullopt, 58, 180});
    auto* narrow = makeField({"Hi", std::nullopt, 58, 180});
    show();
    EXPECT_EQ(field->content()->width(), int(std::ceil(controlWidth("Text to type")) + 6));
    EXPECT_EQ(narrow->content()->width(), 58);
    EXPECT_TRUE(field->content()->showsPlaceholder());
    EXPECT_EQ(field->content()->textColor(), appPaletteOf(&root).inlineControl.inactiveForeground);
    focus(field);
    EXPECT_FALSE(field->content()->showsPlaceholder());
    EXPECT_EQ(field->content()->width(), int(std::ceil(controlWidth("Text to type")) + 6));
    EXPECT_EQ(field->height(), 21);
    saveWidgetScreenshot(root, "typed_string_field_light");
}

TEST_F(TypedStringField, SizingTable) {
    const QFont font = ruleInlineControlFont();
    const QString longText = "a rather long piece of text that cannot stay on one line of the field";
    struct Case {
        const char* name;
        QString text;
        RuleInlineTypedStringSizing sizing;
        qreal width;
        bool wraps;
    };
    const std::vector<Case> cases{
        {"spaces count as empty",
         "   ",
         {"Placeholder", std::nullopt, 20, 180},
         std::ceil(controlWidth("Placeholder")) + 6,
         false},
        {"kept spaces count",
         "   ",
         {"Placeholder", std::nullopt, 20, 180, true},
         std::ceil(controlWidth("   ")) + 6,
         false},
        {"past the maximum", longText, {"", std::nullopt, 58, 180}, 180, true},
        {"no maximum never wraps",
         longText,
         {"", std::nullopt, 58, std::nullopt},
         std::ceil(controlWidth(longText)) + 6,
         false},
        {"width is a lower bound", "x", {"", 120, 58, 180}, 120, false},
        {"maximum wins over width", "x", {"", 300, 58, 180}, 180, false},
    };
    for (const Case& c : cases) {
        const auto metrics = RuleInlineTypedStringMetrics::measure(c.text, c.sizing, font);
        EXPECT_EQ(metrics.width, c.width) << c.name;
        EXPECT_EQ(metrics.wraps, c.wraps) << c.name;
        EXPECT_GE(metrics.height, 21) << c.name;
        if (c.wraps) {
            EXPECT_GT(metrics.height, 21) << c.name;
            EXPECT_EQ(metrics.verticalInset, 0) << c.name;
        }
    }
}

TEST_F(TypedStringField, LongTextWrapsAtTheMaximumWithPadding) {
    auto* field = makeField({"", std::nullopt, 58, 180});
    show();
    focus(field);
    QTest::keyClicks(field->content(),
                     "a rather long piece of text that cannot stay on one line of the field");
    const auto metrics = field->content()->metrics();
    EXPECT_TRUE(metrics.wraps);
    EXPECT_EQ(field->content()->width(), 180);
    EXPECT_EQ(field->content()->height(), int(metrics.height) + 8);
    EXPECT_EQ(field->content()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(TypedStringField, ALongTextBeingTypedShowsFromItsStartInAFieldThatHoldsIt) {
    // Just too wide for one line of the widest field's text area: 175 to 180 points.
    QString nearlyFits;
    while (std::ceil(controlWidth(nearlyFits)) < 175) {
        nearlyFits += u'n';
    }
    const QStringList texts{
        "Press Confirm to write the file",
        "https://example.com/downloads/report-2026.pdf",
        nearlyFits,
        "a rather long piece of text that cannot stay on one line of the field",
    };
    for (const QString& typed : texts) {
        SCOPED_TRACE(typed.toStdString());
        text.clear();
        auto* field = makeField({"", std::nullopt, 58, 180, true});
        show();
        focus(field);
        QTest::keyClicks(field->content(), typed);
        runQueuedCalls();
        RuleInlineTypedStringContent* content = field->content();
        ASSERT_TRUE(content->isFocused());
        ASSERT_EQ(content->toPlainText(), typed);
        // The first letter is at the field's top left and the caret after the last one is inside.
        EXPECT_EQ(content->cursorForPosition(QPoint(1, 1)).position(), 0);
        EXPECT_EQ(content->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(content->verticalScrollBar()->value(), 0);
        const QRect end = content->cursorRect();
        EXPECT_LE(end.bottom(), content->viewport()->height());
        EXPECT_LE(end.right(), content->viewport()->width());
        // As wide as the text up to the maximum, then wrapping onto as many lines as it takes.
        EXPECT_EQ(content->width(), 180);
        EXPECT_TRUE(content->metrics().wraps);
        EXPECT_EQ(content->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_GT(content->height(), 21);
        delete field;
    }
}

TEST_F(TypedStringField, LeavingAfterAChangeSendsOneSubmitWhicheverWayItEnds) {
    struct Case {
        const char* name;
        std::function<void(TypedStringField&, RuleInlineTypedStringField*)> leave;
    };
    const std::vector<Case> cases{
        {"Return",
         [](auto&, auto* field) {
             QTest::keyClick(field->content(), Qt::Key_Return);
         }},
        {"Escape",
         [](auto&, auto* field) {
             QTest::keyClick(field->content(), Qt::Key_Escape);
         }},
        {"Tab",
         [](auto&, auto* field) {
             QTest::keyClick(field->content(), Qt::Key_Tab);
         }},
        {"outside click",
         [](auto& test, auto*) {
             QTest::mouseClick(test.outside(), Qt::LeftButton);
         }},
    };
    auto* field = makeField({"Name", std::nullopt, 58, 180});
    show();
    focus(field);
    QTest::keyClick(field->content(), Qt::Key_Escape);
    runQueuedCalls();
    EXPECT_TRUE(changeTypes().isEmpty()) << "unchanged";
    int expected = 0;
    for (const Case& c : cases) {
        focus(field);
        ASSERT_TRUE(field->content()->isFocused()) << c.name;
        QTest::keyClicks(field->content(), "x");
        c.leave(*this, field);
        runQueuedCalls();
        EXPECT_FALSE(field->content()->isFocused()) << c.name;
        EXPECT_EQ(changeTypes().size(), ++expected) << c.name;
    }
    EXPECT_EQ(changeTypes(), QStringList(4, "submit"));
    EXPECT_EQ(trackedNames().count("Component Editor - Focus Parameter"), 5);
}

TEST_F(TypedStringField, EndingAnEditShowsTheTextFromItsStart) {
    struct Case {
        const char* name;
        RuleInlineTypedStringSizing sizing;
        Qt::Alignment alignment;
        QString typed;
        std::function<void(TypedStringField&, RuleInlineTypedStringField*)> leave;
    };
    const auto pressReturn = [](auto&, auto* field) {
        QTest::keyClick(field->content(), Qt::Key_Return);
    };
    const auto clickOutside = [](auto& test, auto*) {
        QTest::mouseClick(test.outside(), Qt::LeftButton);
    };
    const std::vector<Case> cases{
        {"text, Return", {"Text", std::nullopt, 58, 180, true}, Qt::AlignLeft, "pasted words", pressReturn},
        {"text, click outside",
         {"Text", std::nullopt, 58, 180, true},
         Qt::AlignLeft,
         "pasted words",
         clickOutside},
        {"number, Return", {"", std::nullopt, 41, 180}, Qt::AlignRight, "30abc", pressReturn},
        {"number, click outside", {"", std::nullopt, 41, 180}, Qt::AlignRight, "30abc", clickOutside},
    };
    for (const Case& c : cases) {
        text.clear();
        RuleInlineTypedStringFieldOptions options;
        options.textAlignment = c.alignment;
        auto* field = makeField(c.sizing, options);
        show();
        focus(field);
        QTest::keyClicks(field->content(), c.typed);
        c.leave(*this, field);
        runQueuedCalls();
        ASSERT_FALSE(field->content()->isFocused()) << c.name;
        EXPECT_EQ(field->content()->toPlainText(), c.typed) << c.name;
        EXPECT_EQ(field->content()->horizontalScrollBar()->value(), 0) << c.name;
        EXPECT_EQ(field->content()->textCursor().position(), 0) << c.name;
        delete field;
    }
}

TEST_F(TypedStringField, OnlyReturnTrimsAndSubmitsAndEscapeKeepsTheText) {
    int submits = 0;
    RuleInlineTypedStringFieldOptions options;
    options.onSubmit = [&] {
        ++submits;
    };
    auto* field = makeField({"Name", std::nullopt, 58, 180}, options);
    show();
    focus(field);
    QTest::keyClicks(field->content(), " padded ");
    QTest::keyClick(field->content(), Qt::Key_Escape);
    EXPECT_EQ(text, " padded ");
    EXPECT_EQ(submits, 0);
    focus(field);
    QTest::keyClick(field->content(), Qt::Key_Return);
    EXPECT_EQ(text, "padded");
    EXPECT_EQ(field->content()->toPlainText(), "padded");
    EXPECT_EQ(submits, 1);
}

TEST_F(TypedStringField, ClearButtonEmptiesCallsOnClearAndRefocuses) {
    int clears = 0;
    RuleInlineTypedStringFieldOptions options;
    options.onClear = [&] {
        ++clears;
    };
    text = "something";
    auto* field = makeField({"Name", std::nullopt, 58, 180}, options);
    show();
    ASSERT_TRUE(field->clearButton()->isVisible());
    const int keysBefore = int(groupingKeys.size());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    runQueuedCalls();
    EXPECT_EQ(text, "");
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(field->content()->isFocused());
    EXPECT_FALSE(field->clearButton()->isVisible());
    EXPECT_EQ(groupingKeys.size(), keysBefore); // the clear is not grouped with typing
}

TEST_F(TypedStringField, EachFieldGroupsItsEditsUnderItsOwnKey) {
    auto* first = makeField({"First", std::nullopt, 58, 180});
    auto* second = makeField({"Second", std::nullopt, 58, 180});
    show();
    focus(first);
    QTest::keyClicks(first->content(), "ab");
    focus(second);
    QTest::keyClicks(second->content(), "c");
    EXPECT_EQ(groupingKeys,
              QStringList({first->undoGroupingKey(), first->undoGroupingKey(), second->undoGroupingKey()}));
    EXPECT_NE(first->undoGroupingKey(), second->undoGroupingKey());
    EXPECT_EQ(first->undoGroupingKey().size(), 36);
}

TEST(RuleTextUndoGrouping, DefaultOnlyRunsTheBody) {
    int runs = 0;
    RuleTextUndoGroupingKey::defaultValue().run("key", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(RuleTextUndoGroupingKey::defaultValue(), RuleTextUndoGroupingKey::defaultValue());
}

} // namespace
} // namespace mivo::test
