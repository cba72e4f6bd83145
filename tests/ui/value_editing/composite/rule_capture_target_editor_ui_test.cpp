#include "../../../widgets/widget_screenshots.h"
#include "composite_test_support.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_screens.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_capture_target_fragment_widgets.h"
#include "ui/value_editing/composite/rule_inline_titled_menu_button.h"
#include "ui/value_editing/composite/rule_window_parameter_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/environment/ui_environment.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;
using Fragment = RuleCaptureTargetEditorFragment;

/// A text recognition sentence over two screens, with a scripted region capture.
struct CaptureSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    SimulatedScreens screens;
    SimulatedScreenRegionCaptureController regionCapture;
    RuleComponentInstance instance;
    const RuleParameterDefinition target =
        parameterWith("captureTarget", RuleValueSchema::captureTarget(), "Capture Target");

    CaptureSentence() {
        instance.key = RuleComponentKey(QStringLiteral("action.image.recognize-text-on-screen"));
        screens.setScreens({{QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true},
                            {QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false}});
    }

    RuleInlineControlServices services() {
        RuleInlineControlServices services;
        services.clock = &clock;
        services.settings = &settings;
        services.keyboardGrab = &grab;
        services.screens = &screens;
        services.regionCapture = &regionCapture;
        return services;
    }

    std::unique_ptr<RuleComponentInlineDescriptionView> view(QWidget* parent = nullptr) {
        return shownActionSentence(instance,
                                   {RuleComponentDescriptionSegment::text("Recognize text on"),
                                    RuleComponentDescriptionSegment::parameter(target)},
                                   services(), 760, parent);
    }
    RuleComponentEditorPresentationContext context(const RuleVariableScope& scope = {}) {
        RuleComponentEditorPresentationContext context;
        context.instance = bindingOver(instance);
        context.variableScope = scope;
        return context;
    }
    /// One fragment's control on its own, over the same instance and services, shown.
    RuleInlinePartSlot fragmentSlot(Fragment fragment, const RuleVariableScope& scope = {}) {
        RuleComponentInlineEditorPart part = RuleComponentInlineEditorPart::of(Kind::captureTarget, target);
        part.captureFragment = fragment;
        RuleInlinePartSlot slot = makeCaptureTargetFragmentSlot(part, context(scope), services());
        if (slot.widget) {
            slot.widget->show();
        }
        return slot;
    }
    void store(const RuleComponentValue& value) { instance.configuration.values["captureTarget"] = value; }
    RuleComponentValue storedValue() const {
        const auto found = instance.configuration.values.find("captureTarget");
        return found == instance.configuration.values.end() ? RuleComponentValue() : found->second;
    }
    RuleCaptureTarget stored() const {
        const auto found = instance.configuration.values.find("captureTarget");
        return RuleCaptureTarget::fromComponentValue(
            found == instance.configuration.values.end() ? RuleComponentValue() : found->second);
    }
};

int captureParts(const RuleComponentInlineDescriptionView& view) {
    int count = 0;
    for (const RuleInlinePartSlot& slot : view.partSlots()) {
        count += slot.part.kind == Kind::captureTarget ? 1 : 0;
    }
    return count;
}

/// The sentence's words, and each control by its fragment ("<kind>", "<screen>", …).
QStringList pieces(const RuleComponentInlineDescriptionView& view) {
    QStringList shown;
    for (const RuleInlinePartSlot& slot : view.partSlots()) {
        if (slot.part.kind != Kind::captureTarget) {
            shown.append(slot.part.text);
            continue;
        }
        switch (slot.part.captureFragment) {
        case Fragment::kind:
            shown.append("<kind>");
            break;
        case Fragment::screen:
            shown.append("<screen>");
            break;
        case Fragment::screenMode:
            shown.append("<mode>");
            break;
        case Fragment::variable:
            shown.append("<window>");
            break;
        case Fragment::regionPosition:
            shown.append("<position>");
            break;
        case Fragment::regionSize:
            shown.append("<size>");
            break;
        }
    }
    return shown;
}

TEST(CaptureTargetInSentence, ScreensCommandsAndTheDraggedArea) {
    CaptureSentence sentence;
    auto view = sentence.view();
    // As the node reads it: "Recognize text on screen from Screen as full screen".
    EXPECT_EQ(pieces(*view),
              QStringList({"Recognize", "text", "on", "<kind>", "from", "<screen>", "as", "<mode>"}));
    auto* kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->title(), "screen");

    test::chooseScreenEntry(*kind, "RIGHT");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().screenIdentifier, "RIGHT");
    EXPECT_EQ(captureParts(*view), 3);
    auto* screen = view->findChild<RuleWindowScreenMenuPickerWidget*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->button()->title(), "RIGHT");

    // Esc in the overlay changes nothing; a drag writes the area.
    kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    const RuleCaptureTarget before = sentence.stored();
    sentence.regionCapture.setSelection(std::nullopt);
    test::chooseScreenEntry(*kind, "Capture Area…");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored(), before);
    sentence.regionCapture.setSelection(RuleScreenRegionSelection{"LEFT", 10, 20, 300, 200, std::nullopt});
    test::chooseScreenEntry(*kind, "Capture Area…");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().screenMode, RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(sentence.stored().screenIdentifier, "LEFT");
    EXPECT_EQ(pieces(*view),
              QStringList({"Recognize", "text", "on", "<kind>", "from", "<screen>", "as", "<mode>",
                           "starting from the top-left at", "<position>", "with a size of", "<size>"}));
    EXPECT_EQ(sentence.regionCapture.purposes(),
              QList<RuleScreenRegionCapturePurpose>(2, RuleScreenRegionCapturePurpose::ocr));

    kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    test::chooseScreenEntry(*kind, "Capture on Run…");
    runQueuedCalls();
    EXPECT_EQ(pieces(*view), QStringList({"Recognize", "text", "on", "<kind>", "as", "<mode>"}));
    auto* mode = view->findChild<RuleInlineEnumPicker*>();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->configuration().title, "capture on run");

    sentence.store(dictionary({{"kind", text("window")}}));
    view = sentence.view();
    EXPECT_EQ(pieces(*view), QStringList({"Recognize", "text", "on", "<kind>", "using", "<window>"}));
    EXPECT_EQ(view->findChild<RuleSpatialTargetPickerWidget*>()->title(), "window");
}

QStringList titles(const QList<FloatingContextMenuItem>& items) {
    QStringList shown;
    for (const FloatingContextMenuItem& item : items) {
        shown.append(item.role == FloatingContextMenuItem::Role::separator ? QStringLiteral("—")
                                                                           : item.title);
    }
    return shown;
}

RuleComponentValue number(double value) { return RuleComponentValue::number(value); }

TEST(CaptureTargetInSentence, TheScreenMenuOnItsOwn) {
    const RuleComponentValue area = dictionary({{"screen", text("LEFT")},
                                                {"screenMode", text("specified-area")},
                                                {"x", number(5)},
                                                {"y", number(6)},
                                                {"width", number(70)},
                                                {"height", number(80)}});
    struct Case {
        const char* name;
        RuleComponentValue stored;
        QString title;
        bool titleIsSet;
        QString entry;
        std::optional<RuleScreenRegionSelection> dragged;
        /// Entries the write leaves; none: nothing is written.
        std::optional<RuleComponentValue::Dictionary> expected;
        QStringList absent;
    };
    const Case cases[] = {
        {"empty, a screen chosen",
         {},
         "Screen",
         false,
         "RIGHT",
         std::nullopt,
         RuleComponentValue::Dictionary{
             {"kind", text("screen")}, {"screen", text("RIGHT")}, {"screenMode", text("full-screen")}},
         {}},
        {"a disconnected screen is titled Screen and another keeps the area",
         dictionary({{"screen", text("GONE")}, {"screenMode", text("specified-area")}, {"x", number(5)}}),
         "Screen",
         true,
         "LEFT",
         std::nullopt,
         RuleComponentValue::Dictionary{
             {"screen", text("LEFT")}, {"screenMode", text("specified-area")}, {"x", number(5)}},
         {}},
        {"a window target keeps its kind",
         dictionary({{"kind", text("window")}}),
         "Screen",
         false,
         "LEFT",
         std::nullopt,
         RuleComponentValue::Dictionary{{"kind", text("window")}, {"screen", text("LEFT")}},
         {}},
        {"capture on run drops the screen and numbers",
         area,
         "LEFT",
         true,
         "Capture on Run…",
         std::nullopt,
         RuleComponentValue::Dictionary{{"kind", text("screen")}, {"screenMode", text("capture-on-run")}},
         {"screen", "x", "y", "width", "height"}},
        {"a dragged area replaces unknown modes",
         dictionary({{"kind", text("window")},
                     {"positionMode", text("golden-ratio")},
                     {"sizeMode", text("stretch")}}),
         "Screen",
         false,
         "Capture Area…",
         RuleScreenRegionSelection{"RIGHT", 1, 2, 3, 4, std::nullopt},
         RuleComponentValue::Dictionary{{"kind", text("screen")},
                                        {"screen", text("RIGHT")},
                                        {"screenMode", text("specified-area")},
                                        {"positionMode", text("coordinates")},
                                        {"sizeMode", text("fixed")},
                                        {"x", number(1)},
                                        {"y", number(2)},
                                        {"width", number(3)},
                                        {"height", number(4)}},
         {}},
        {"Esc in the overlay", area, "LEFT", true, "Capture Area…", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        CaptureSentence sentence;
        sentence.store(c.stored);
        const RuleInlinePartSlot slot = sentence.fragmentSlot(Fragment::screen);
        const std::unique_ptr<QWidget> owner(slot.widget);
        auto* picker = qobject_cast<RuleWindowScreenMenuPickerWidget*>(slot.widget);
        ASSERT_NE(picker, nullptr) << c.name;
        EXPECT_EQ(picker->button()->title(), c.title) << c.name;
        EXPECT_EQ(picker->button()->isSet(), c.titleIsSet) << c.name;

        sentence.regionCapture.setSelection(c.dragged);
        ASSERT_TRUE(runMenuEntry(picker->menuItems(), c.entry)) << c.name;
        runQueuedCalls();
        if (!c.expected) {
            EXPECT_EQ(sentence.storedValue(), c.stored) << c.name;
            continue;
        }
        const RuleComponentValue written = sentence.storedValue();
        const RuleComponentValue::Dictionary* entries = written.asDictionary();
        ASSERT_NE(entries, nullptr) << c.name;
        for (const auto& [key, value] : *c.expected) {
            EXPECT_EQ(entries->contains(key) ? entries->at(key) : RuleComponentValue(), value)
                << c.name << ": " << key.toStdString();
        }
        for (const QString& key : c.absent) {
            EXPECT_FALSE(entries->contains(key)) << c.name << ": " << key.toStdString();
        }
        // Handed the rebuilt sentence's bindings, it names the stored screen.
        slot.refresh(sentence.context());
        EXPECT_EQ(picker->button()->title(),
                  entries->contains("screen") ? *entries->at("screen").asString() : QStringLiteral("Screen"))
            << c.name;
    }

    CaptureSentence sentence;
    const RuleInlinePartSlot slot = sentence.fragmentSlot(Fragment::screen);
    const std::unique_ptr<QWidget> owner(slot.widget);
    EXPECT_EQ(titles(qobject_cast<RuleWindowScreenMenuPickerWidget*>(slot.widget)->menuItems()),
              QStringList({"Capture Area…", "Capture on Run…", "—", "LEFT", "RIGHT"}));
    EXPECT_EQ(sentence.regionCapture.purposes(), QList<RuleScreenRegionCapturePurpose>())
        << "nothing is captured until asked";
}

TEST(CaptureTargetInSentence, TheWindowVariableOnItsOwn) {
    CaptureSentence sentence;
    sentence.store(dictionary({{"screen", text("LEFT")}, {"screenMode", text("specified-area")}}));
    RuleVariableScope scope;
    scope.commonVariables = {variableWith("common.previously-focused-window", RuleValueSchema::window()),
                             variableWith("common.focused-window-title", RuleValueSchema::text())};
    const RuleInlinePartSlot slot = sentence.fragmentSlot(Fragment::variable, scope);
    const std::unique_ptr<QWidget> owner(slot.widget);
    auto* picker = qobject_cast<RuleInlineVariablePicker*>(slot.widget);
    ASSERT_NE(picker, nullptr);

    EXPECT_FALSE(runMenuEntry(picker->menuItems(), "common.focused-window-title"))
        << "only window variables are offered";
    ASSERT_TRUE(runMenuEntry(picker->menuItems(), "common.previously-focused-window"));
    const RuleCaptureTarget stored = sentence.stored();
    ASSERT_TRUE(stored.variable);
    EXPECT_EQ(stored.variable->key, "common.previously-focused-window");
    EXPECT_EQ(stored.kind, RuleSpatialTargetKind::screen) << "the kind is left as it was";
    EXPECT_EQ(stored.screenIdentifier, "LEFT");
    EXPECT_EQ(stored.screenMode, RuleCaptureScreenMode::specifiedArea);
}

TEST(CaptureTargetInSentence, Screenshots) {
    for (const bool dark : {false, true}) {
        EditorBackdrop root;
        UiEnvironment::set(root, UiEnvironment::defaults(&root).withPalette(dark ? AppPalette::dark()
                                                                                 : AppPalette::light()));
        root.resize(780, 80);
        CaptureSentence sentence;
        sentence.store(dictionary({{"screen", text("RIGHT")},
                                   {"screenMode", text("specified-area")},
                                   {"positionMode", text("coordinates")},
                                   {"sizeMode", text("fixed")},
                                   {"x", number(40)},
                                   {"y", number(60)},
                                   {"width", number(320)},
                                   {"height", number(200)}}));
        auto view = sentence.view(&root);
        view->move(10, 10);
        root.show();
        runQueuedCalls();
        saveWidgetScreenshot(root, QStringLiteral("composite_capture_target") + (dark ? "_dark" : "_light"));
        view.reset();
    }
}

} // namespace
} // namespace mivo
