#include "platform/sim/simulated_clock.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_views/rule_node_editor_card_shell.h"
#include "ui/node_editor/rule_node_editor_title_field.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace mivo {
namespace {

const AppPalette& palette() { return AppPalette::light(); }

RuleNodeEditorCardShellStyle hoverStyle(bool interactive) {
    RuleNodeEditorCardShellStyle style;
    style.backgroundColor = Qt::white;
    style.overlayColor = Qt::transparent;
    style.hoverBackgroundColor = QColor(1, 2, 3);
    style.hoverOverlayColor = QColor(4, 5, 6);
    style.hoverBorderColor = QColor(7, 8, 9);
    style.shadow = {Qt::transparent, 0, 0};
    style.hoverShadow = AppShadowStyle{QColor(10, 11, 12), 4, 1};
    style.isInteractive = interactive;
    return style;
}

void enter(QWidget& widget) {
    QEnterEvent event(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

TEST(RuleNodeEditorCardShellLookTest, ColoursByHoverAndIncompleteness) {
    const RuleNodeEditorCardShellStyle style = hoverStyle(true);
    const auto rest = RuleNodeEditorCardShellLook::of(style, palette(), false, false);
    EXPECT_EQ(rest.fill, QColor(Qt::white));
    EXPECT_EQ(rest.border, palette().border);
    EXPECT_EQ(rest.shadow, style.shadow);

    const auto hovered = RuleNodeEditorCardShellLook::of(style, palette(), true, false);
    EXPECT_EQ(hovered.fill, QColor(1, 2, 3));
    EXPECT_EQ(hovered.overlay, QColor(4, 5, 6));
    EXPECT_EQ(hovered.border, QColor(7, 8, 9));
    EXPECT_EQ(hovered.shadow, *style.hoverShadow);

    // An incomplete card keeps its incomplete border hovered, only stronger; the rest follows hover.
    const auto incomplete = RuleNodeEditorCardShellLook::of(style, palette(), false, true);
    const auto incompleteHovered = RuleNodeEditorCardShellLook::of(style, palette(), true, true);
    EXPECT_EQ(incomplete.border, withOpacity(palette().secondaryText, 0.24));
    EXPECT_EQ(incompleteHovered.border, withOpacity(palette().secondaryText, 0.32));
    EXPECT_EQ(incompleteHovered.fill, QColor(1, 2, 3));

    // Without hover colours only the default hover border differs from rest.
    RuleNodeEditorCardShellStyle plain;
    plain.backgroundColor = Qt::white;
    plain.overlayColor = Qt::transparent;
    const auto plainHovered = RuleNodeEditorCardShellLook::of(plain, palette(), true, false);
    EXPECT_EQ(plainHovered.fill, QColor(Qt::white));
    EXPECT_EQ(plainHovered.border, withOpacity(palette().label(), 0.1));
}

TEST(RuleNodeEditorCardShellTest, HoverOnlyWhenInteractiveOrClickable) {
    RuleNodeEditorCardShell inert(hoverStyle(false), nullptr);
    inert.resize(200, 60);
    enter(inert);
    EXPECT_FALSE(inert.isHovering());
    EXPECT_EQ(inert.look().fill, QColor(Qt::white));

    RuleNodeEditorCardShell interactive(hoverStyle(true), nullptr);
    interactive.resize(200, 60);
    enter(interactive);
    EXPECT_TRUE(interactive.isHovering());
    leave(interactive);
    EXPECT_FALSE(interactive.isHovering());

    int clicks = 0;
    RuleNodeEditorCardShell clickable(hoverStyle(false), [&] { ++clicks; });
    clickable.resize(200, 60);
    enter(clickable);
    EXPECT_TRUE(clickable.isHovering());
    QTest::mouseClick(&clickable, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicks, 1);
    // The corner outside the rounded shape takes no click.
    QTest::mouseClick(&clickable, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks, 1);
}

TEST(RuleNodeEditorCardShellTest, ContentFillsTheCardInsideTheShadowRoom) {
    RuleNodeEditorCardShellStyle style = hoverStyle(true);
    style.shadow = {QColor(0, 0, 0, 40), 4, 1};
    style.hoverShadow = AppShadowStyle{QColor(0, 0, 0, 60), 8, 3};
    RuleNodeEditorCardShell shell(style, nullptr);
    auto* label = new QLabel(QStringLiteral("Content"));
    shell.setContent(label);
    shell.resize(200, 80);
    shell.show();
    EXPECT_EQ(RuleNodeEditorCardShell::shadowMargins(style), QMarginsF(8, 5, 8, 11));
    EXPECT_EQ(label->geometry(), QRect(8, 5, 184, 64));
}

TEST(RuleNodeEditorCardShellTest, PaintsTheLookAndSizeItHasNowThoughCardsShareTheirDrawnFrames) {
    RuleNodeEditorCardShellStyle style = hoverStyle(true);
    style.backgroundColor = QColor(200, 30, 30);
    style.shadow = {QColor(0, 0, 0, 40), 4, 1};
    RuleNodeEditorCardShell first(style, nullptr);
    RuleNodeEditorCardShell second(style, nullptr);
    first.resize(200, 80);
    second.resize(200, 80);
    const QImage shown = first.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 40), QColor(200, 30, 30));
    EXPECT_EQ(second.grab().toImage(), shown); // the same size and look paint the same
    struct Case {
        const char* change;
        std::function<void()> apply;
        QPoint point;
        QColor color;
    };
    const QList<Case> cases{
        {"taller", [&] { first.resize(200, 140); }, QPoint(100, 120), QColor(200, 30, 30)},
        {"hovered (opaque overlay)", [&] { enter(first); }, QPoint(100, 120), QColor(4, 5, 6)},
        {"back at rest", [&] { leave(first); }, QPoint(100, 40), QColor(200, 30, 30)},
        {"restyled",
         [&] {
             RuleNodeEditorCardShellStyle blue = style;
             blue.backgroundColor = QColor(30, 30, 200);
             first.setStyle(blue);
         },
         QPoint(100, 40), QColor(30, 30, 200)},
    };
    for (const Case& testCase : cases) {
        testCase.apply();
        EXPECT_EQ(first.grab().toImage().pixelColor(testCase.point), testCase.color) << testCase.change;
    }
    EXPECT_EQ(second.grab().toImage(), shown);
}

TEST(RuleNodeEditorTitleEditingTest, CommitsOnlyChangedTrimmedTitles) {
    RuleNodeEditorTitleEditing editing(QStringLiteral("Action #1"));
    QString title = QStringLiteral("Old");
    editing.focusGained(title);
    EXPECT_FALSE(editing.commitIfChanged(title)); // left untyped
    EXPECT_EQ(title, QStringLiteral("Old"));

    editing.focusGained(title);
    title = QStringLiteral(" x \n");
    EXPECT_TRUE(editing.commitIfChanged(title)); // Return
    EXPECT_EQ(title, QStringLiteral("x"));
    EXPECT_FALSE(editing.commitIfChanged(title)); // then leaving

    editing.focusGained(title);
    title = QStringLiteral("   ");
    EXPECT_TRUE(editing.commitIfChanged(title));
    EXPECT_EQ(title, QStringLiteral("Action #1"));

    editing.focusGained(title);
    title.clear();
    EXPECT_FALSE(editing.commitIfChanged(title)); // already the fallback when the edit began
}

TEST(RuleNodeEditorTitleFieldTest, ReturnThenLeavingCommitsOnce) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStringList written;
    int focuses = 0;
    int commits = 0;
    auto* field = new RuleNodeEditorTitleField(QStringLiteral("Old"), QStringLiteral("Action #1"),
                                               {[&](const QString& title) { written.append(title); },
                                                [&] { ++focuses; },
                                                [&] {
                                                    ++commits;
                                                }});
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    field->textField()->setFocused(true);
    QApplication::processEvents();
    EXPECT_EQ(focuses, 1);
    field->textField()->lineEdit()->selectAll();
    QTest::keyClicks(field->textField()->lineEdit(), QStringLiteral(" x "));
    QTest::keyClick(field->textField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(field->title(), QStringLiteral("x"));
    field->textField()->setFocused(false);
    QApplication::processEvents();
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(written.last(), QStringLiteral("x"));
}

TEST(RuleNodeEditorPickerHeaderTest, RequestHoverRunsOncePerEntry) {
    SimulatedClock clock;
    int hovers = 0;
    int backs = 0;
    RuleNodeEditorPickerHeader header(clock, {},
                                      {QStringLiteral("Add Action"), std::nullopt, QStringLiteral("Request"),
                                       [&] { ++backs; }, [&] { ++hovers; }, nullptr});
    header.resize(290, 47);
    header.show();
    enter(*header.requestButton());
    leave(*header.requestButton());
    EXPECT_EQ(hovers, 1);
    enter(*header.requestButton());
    EXPECT_EQ(hovers, 2);
    leave(*header.requestButton());
    EXPECT_EQ(hovers, 2);
}

TEST(RuleNodeEditorChromeTest, DividerIsOnePointHigh) {
    RuleNodeEditorSectionDivider divider;
    divider.resize(300, 20);
    EXPECT_EQ(divider.height(), 1);
}

TEST(RuleNodeEditorChromeScreenshots, HeaderBadgesAndCards) {
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const AppPalette& colors = theme == AppTheme::Dark ? AppPalette::dark() : AppPalette::light();
        SimulatedClock clock;
        RuleNodeEditorDrawerShell shell;
        UiEnvironment::set(shell, UiEnvironment::defaults().withPalette(colors));
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new RuleNodeEditorPickerHeader(clock, {},
                                           {QStringLiteral("Add Action"), std::nullopt,
                                            QStringLiteral("Request"), nullptr, nullptr, nullptr}));
        auto* badges = new QHBoxLayout;
        badges->setContentsMargins(12, 8, 12, 8);
        for (RuleNodeKind kind : allRuleNodeKinds()) {
            badges->addWidget(new RuleNodeEditorKindBadge(kind));
        }
        badges->addStretch();
        layout->addLayout(badges);
        layout->addWidget(new RuleNodeEditorSectionDivider);
        RuleNodeEditorCardShellStyle style;
        style.backgroundColor = colors.cardBackground;
        style.overlayColor = Qt::transparent;
        style.shadow = colors.pickerCard.defaultShadow;
        auto* card = new RuleNodeEditorCardShell(style, nullptr);
        auto* label = new QLabel(QStringLiteral("A card"));
        label->setContentsMargins(12, 10, 12, 10);
        card->setContent(label);
        auto* cardRow = new QVBoxLayout;
        cardRow->setContentsMargins(12, 8, 12, 8);
        cardRow->addWidget(card);
        auto* incomplete = new RuleNodeEditorCardShell(style, nullptr);
        incomplete->setIncomplete(true);
        auto* incompleteLabel = new QLabel(QStringLiteral("An incomplete card"));
        incompleteLabel->setContentsMargins(12, 10, 12, 10);
        incomplete->setContent(incompleteLabel);
        cardRow->addWidget(incomplete);
        layout->addLayout(cardRow);
        layout->addWidget(
            makeRuleNodeEditorPrimaryButton(QStringLiteral("Add Action"), QStringLiteral("plus"), nullptr), 0,
            Qt::AlignHCenter);
        layout->addStretch();
        shell.setContent(content);
        shell.resize(290, 300);
        test::saveWidgetScreenshot(
            shell, QStringLiteral("node_editor_chrome_%1")
                       .arg(theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

} // namespace
} // namespace mivo
