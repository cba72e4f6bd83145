#include "composed_application.h"
#include "model/catalog/rule_component_catalog.h"
#include "ui/application_picker/rule_application_picker_popover.h"
#include "ui/application_picker/rule_application_picker_views.h"
#include "ui/component_picker/rule_component_picker_list.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"
#include "ui/controls/rule_inline_popover_presenter.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/controls/text/rule_script_editor_popover.h"
#include "ui/node_editor/rule_component_instance_list.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/native_menu_button.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

namespace mivo::test {
namespace {

/// Components are tried in shards, so that ctest runs them side by side.
constexpr int kShards = 8;

QString describe(const QWidget* widget) {
    return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("none");
}

QWidget* textInputWithFocus() {
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                   qobject_cast<QPlainTextEdit*>(focus)
               ? focus
               : nullptr;
}

bool isTypedStringField(const QWidget* widget) {
    return widget && QLatin1String(widget->metaObject()->className()) ==
                         QLatin1String("mivo::RuleInlineTypedStringContent");
}

/// The texts a control's inputs show; a popover it opened and closed, not yet deleted, shows none.
QString shownText(const QWidget* widget) {
    QStringList texts;
    const auto add = [&](const QWidget* edit, const QString& text) {
        if (edit->window()->isVisible()) {
            texts.append(text);
        }
    };
    for (const QLineEdit* edit : widget->findChildren<QLineEdit*>()) {
        add(edit, edit->text());
    }
    for (const QTextEdit* edit : widget->findChildren<QTextEdit*>()) {
        add(edit, edit->toPlainText());
    }
    for (const QPlainTextEdit* edit : widget->findChildren<QPlainTextEdit*>()) {
        add(edit, edit->toPlainText());
    }
    return texts.join(u'\n');
}

/// The script editor popover `input` is in, if it is in one.
RuleAppleScriptEditorPopover* scriptPopoverOf(QWidget* input) {
    for (QWidget* widget = input; widget; widget = widget->parentWidget()) {
        if (auto* popover = qobject_cast<RuleAppleScriptEditorPopover*>(widget)) {
            return popover;
        }
    }
    return nullptr;
}

bool isWord(const QWidget* widget) {
    return widget &&
           QLatin1String(widget->metaObject()->className()) == QLatin1String("mivo::RuleInlineWordLabel");
}

int firstControl(const RuleComponentInlineDescriptionView& sentence) {
    for (int index = 0; index < sentence.partSlots().size(); ++index) {
        if (!isWord(sentence.partSlots()[index].widget)) {
            return index;
        }
    }
    return 0;
}

/// A click where the pointer is: on the deepest widget there, as the window would deliver it.
void clickAt(QWidget* widget, QPoint point) {
    QWidget* target = widget->childAt(point);
    if (!target) {
        target = widget;
    }
    QTest::mouseClick(target, Qt::LeftButton, {},
                      widget->mapTo(target->window(), point) - target->mapTo(target->window(), QPoint(0, 0)));
}

void clickCentre(QWidget* widget) { clickAt(widget, widget->rect().center()); }

QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

/// The application picker on screen, if a control opened one.
RuleApplicationPickerPopover* openApplicationPicker() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup->findChild<RuleApplicationPickerPopover*>() : nullptr;
}

void closePopups() {
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard) {
        QApplication::activePopupWidget()->close();
        QCoreApplication::processEvents();
    }
}

/// A user going through every component the catalogue offers on this desktop: each is added
/// through the node editor's picker, and each of its controls is driven with the keyboard, the
/// clipboard and the pointer, every variable menu followed to its last level.
class EveryComponentsFields : public ComposedApplication, public ::testing::WithParamInterface<int> {
protected:
    struct Offered {
        RuleComponentDefinition definition;
        RuleNodeKind kind;
    };

    QList<Offered> offeredComponents() {
        const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
        QList<Offered> offered;
        for (const RuleNodeKind kind : {RuleNodeKind::trigger, RuleNodeKind::action}) {
            for (const RuleComponentPickerGroup& group :
                 RuleNodeBlockPickerPane::makeDefinitionGroups(catalog, kind, QString())) {
                for (const RuleComponentDefinition& definition : group.definitions) {
                    if (definition.availability == RuleComponentAvailability::available) {
                        offered.append({definition, kind});
                    }
                }
            }
        }
        return offered;
    }

    RuleComponentInlineDescriptionView* sentence() {
        RuleNodeEditorDrawer* shown = drawer();
        if (!shown) {
            return nullptr;
        }
        for (auto* view : shown->instanceList()->findChildren<RuleComponentInlineDescriptionView*>()) {
            if (view->isVisible()) {
                return view;
            }
        }
        return nullptr;
    }

    /// The component's instance as the rules file holds it, written out as JSON.
    QString storedInstance(const QUuid& ruleID, const QUuid& nodeID) {
        runTask(store().flushPendingChanges(), 10000ms);
        const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Mivo/Rules/rules.json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return QStringLiteral("<no rules file>");
        }
        const QString wantedRule = ruleID.toString(QUuid::WithoutBraces).toUpper();
        const QString wantedNode = nodeID.toString(QUuid::WithoutBraces).toUpper();
        const auto findNode = [&](const auto& self, const QJsonObject& node) -> QJsonObject {
            if (node.value("id").toString().toUpper() == wantedNode) {
                return node;
            }
            for (const QJsonValue child : node.value("children").toArray()) {
                const QJsonObject found = self(self, child.toObject());
                if (!found.isEmpty()) {
                    return found;
                }
            }
            return {};
        };
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        const QJsonArray rules =
            document.isArray() ? document.array() : document.object().value("rules").toArray();
        for (const QJsonValue rule : rules) {
            if (rule.toObject().value("id").toString().toUpper() != wantedRule) {
                continue;
            }
            const QJsonObject node = findNode(findNode, rule.toObject().value("ruleData").toObject());
            const QJsonArray instances = node.value("instances").toArray();
            return instances.isEmpty()
                       ? QStringLiteral("<no instance>")
                       : QString::fromUtf8(QJsonDocument(instances.first().toObject()).toJson());
        }
        return QStringLiteral("<no rule>");
    }

    QHash<int, QString> lastChoice;
    int typedFields = 0;
    int chosenEntries = 0;

    void clickElsewhere() {
        RuleNodeEditorDrawer* shown = drawer();
        ASSERT_NE(shown, nullptr);
        clickAt(shown, QPoint(shown->width() / 2, shown->height() - 6));
        finishDeferredWork();
    }

    /// Adds `offered` to a new rule through the drawer's picker; returns the node's id.
    std::optional<std::pair<QUuid, QUuid>> addThroughDrawer(const Offered& offered) {
        const QUuid ruleID = store().addRule();
        workspace().selectRule(ruleID);
        if (!detail::spinUntil([&] { return editorShowing(ruleID) != nullptr; }, 5000ms)) {
            ADD_FAILURE() << "the editor did not show the new rule";
            return std::nullopt;
        }
        const AutomationRule rule = *store().rule(ruleID);
        const QUuid nodeID =
            offered.kind == RuleNodeKind::trigger ? rule.ruleData.id : rule.ruleData.children.front().id;
        if (!openDrawer(ruleID, nodeID)) {
            return std::nullopt;
        }
        RuleNodeBlockPickerPane* pane = nullptr;
        bool asked = false;
        const bool picking = detail::spinUntil(
            [&] {
                RuleNodeEditorDrawer* shown = drawer();
                if (!shown) {
                    return false;
                }
                if (auto* add = shown->instanceList()->addButton(); !asked && add && add->isVisible()) {
                    clickCentre(add);
                    asked = true;
                }
                pane = shown->layer(offered.kind)
                           ? shown->layer(offered.kind)->findChild<RuleNodeBlockPickerPane*>()
                           : nullptr;
                return pane && pane->isPaneVisible() && pane->isVisible();
            },
            5000ms);
        if (!picking) {
            ADD_FAILURE() << "the picker did not open; drawer " << (drawer() ? "shown" : "not shown");
            return std::nullopt;
        }
        pane->setSearchText(RuleComponentPickerItemView::localizedTitle(offered.definition));
        RuleComponentPickerItemView* item = nullptr;
        detail::spinUntil(
            [&] {
                for (auto* candidate : pane->findChildren<RuleComponentPickerItemView*>()) {
                    if (candidate->isVisible() &&
                        candidate->configuration().definition.key == offered.definition.key) {
                        item = candidate;
                        return true;
                    }
                }
                return false;
            },
            5000ms);
        if (!item) {
            ADD_FAILURE() << "the picker does not list it";
            return std::nullopt;
        }
        if (!item->configuration().isInteractive) {
            return std::nullopt; // shown as unavailable here
        }
        clickAt(item, QPoint(item->width() / 2, 12));
        const bool added = detail::spinUntil(
            [&] {
                const auto stored = store().rule(ruleID);
                const RuleNode* node = stored ? &stored->ruleData : nullptr;
                if (node && offered.kind == RuleNodeKind::action) {
                    node = &node->children.front();
                }
                // The picker slides away before the sentence takes clicks.
                return node && node->instances.size() == 1 &&
                       node->instances.front().key == offered.definition.key && !pane->isVisible();
            },
            5000ms);
        if (!added) {
            ADD_FAILURE() << "choosing it in the picker did not add it";
            return std::nullopt;
        }
        finishDeferredWork();
        return std::pair{ruleID, nodeID};
    }

    /// Two keys, a paste and Return into the text input that has the focus, then a click
    /// elsewhere; the text shown then is what the rules file holds. A picker's filter only
    /// narrows its list: the rules file keeps what it held.
    void typeInto(QWidget* input, int slot, const QUuid& ruleID, const QUuid& nodeID) {
        QPointer<QWidget> field = input;
        const bool filters = qobject_cast<RuleApplicationSearchField*>(input) != nullptr;
        const QString before = storedInstance(ruleID, nodeID);
        ++typedFields;
        for (const Qt::Key key : {Qt::Key_4, Qt::Key_2}) {
            QWidget* target = textInputWithFocus() ? textInputWithFocus() : field.data();
            if (!target) {
                break;
            }
            QTest::keyClick(target, key);
            finishDeferredWork();
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("7"));
        if (QWidget* target = textInputWithFocus()) {
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            finishDeferredWork();
        }
        // The script editor edits a draft that only its Save stores.
        if (QPointer<RuleAppleScriptEditorPopover> script = scriptPopoverOf(field)) {
            EXPECT_TRUE(script->draft().contains(QStringLiteral("427")))
                << "control " << slot << ": the script's draft is " << script->draft().toStdString();
            AutomationPrimaryButton* save = script->findChild<AutomationPrimaryButton*>();
            ASSERT_NE(save, nullptr);
            clickCentre(save);
            finishDeferredWork();
            EXPECT_FALSE(script && script->isVisible())
                << "control " << slot << ": Save left the editor open";
            EXPECT_TRUE(detail::spinUntil(
                [&] { return storedInstance(ruleID, nodeID).contains(QStringLiteral("427")); }, 5000ms))
                << "control " << slot << ": the saved script is not in the rules file, which holds "
                << storedInstance(ruleID, nodeID).toStdString();
            return;
        }
        QString shown;
        if (auto* current = sentence(); current && slot < current->partSlots().size()) {
            shown = shownText(current->partSlots()[slot].widget);
        }
        // A text field shows the keys in the order they were typed, the paste after them.
        if (isTypedStringField(field)) {
            EXPECT_TRUE(shown.contains(QStringLiteral("427")))
                << "control " << slot << " shows " << shown.toStdString()
                << " after typing 4, 2 and pasting 7";
        }
        if (QWidget* target = textInputWithFocus()) {
            QTest::keyClick(target, Qt::Key_Return);
            finishDeferredWork();
        }
        clickElsewhere();
        if (filters) {
            EXPECT_EQ(storedInstance(ruleID, nodeID).toStdString(), before.toStdString())
                << "control " << slot << ": a filter that matches nothing changed the value";
            return;
        }
        // What the field shows once the edit ended (a number field may have kept it in range) is
        // what the rules file holds.
        if (auto* current = sentence(); current && slot < current->partSlots().size()) {
            shown = shownText(current->partSlots()[slot].widget);
        }
        if (shown.contains(QStringLiteral("427"))) {
            // The field hands its text to the store as the edit ends, which may take a timer's turn.
            EXPECT_TRUE(detail::spinUntil(
                [&] { return storedInstance(ruleID, nodeID).contains(QStringLiteral("427")); }, 5000ms))
                << "control " << slot << " showed " << shown.toStdString() << " but the rules file holds "
                << storedInstance(ruleID, nodeID).toStdString();
        }
    }

    /// Follows `entry`'s submenu, and each last submenu below it, to the last level and
    /// chooses that level's last entry; the rules file then holds a changed instance.
    void chooseDeepest(QMenu* menu, QAction* entry, int slot, const QUuid& ruleID, const QUuid& nodeID) {
        const QString before = storedInstance(ruleID, nodeID);
        QStringList path;
        for (int level = 0; level < 8 && entry && entry->menu(); ++level) {
            path.append(entry->text());
            menu->setActiveAction(entry);
            QTest::keyClick(menu, Qt::Key_Right);
            QMenu* submenu = entry->menu();
            if (!detail::spinUntil([&] { return submenu->isVisible(); }, 5000ms)) {
                ADD_FAILURE() << "submenu " << path.join(" > ").toStdString() << " did not open";
                return;
            }
            menu = submenu;
            QAction* next = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isEnabled() && !action->isSeparator() && action->isVisible()) {
                    next = action; // the last one: a submenu is followed, else it is chosen
                }
            }
            entry = next;
        }
        if (!entry) {
            return; // an empty last level offers nothing to choose
        }
        path.append(entry->text());
        const bool wasChosen = entry->isChecked();
        ++chosenEntries;
        menu->setActiveAction(entry);
        QTest::keyClick(menu, Qt::Key_Return);
        finishDeferredWork();
        closePopups();
        // The same entry chosen again through another of the control's menus changes nothing.
        const bool again = std::exchange(lastChoice[slot], path.join(" > ")) == path.join(" > ");
        if (!wasChosen && !again) {
            EXPECT_TRUE(detail::spinUntil([&] { return storedInstance(ruleID, nodeID) != before; }, 5000ms))
                << "control " << slot << ": choosing " << path.join(" > ").toStdString() << " stored nothing";
        }
    }

    /// The control of sentence slot `slot` as it is now (sentences are rebuilt as they are edited).
    QWidget* control(int slot) {
        auto* current = sentence();
        return current && slot < current->partSlots().size() ? current->partSlots()[slot].widget : nullptr;
    }

    /// The visible menu buttons of a control, in order.
    static QList<QWidget*> menuButtons(QWidget* control) {
        QList<QWidget*> buttons;
        for (auto* button : control->findChildren<NativeMenuButton*>()) {
            if (button->isVisible()) {
                buttons.append(button);
            }
        }
        return buttons;
    }

    /// Opens the menu that clicking `target()` opens, once per entry with a submenu, and follows
    /// each of those to its last level.
    void followMenus(const std::function<QWidget*()>& target, int slot, const QUuid& ruleID,
                     const QUuid& nodeID) {
        QMenu* menu = openMenu();
        if (!menu) {
            return;
        }
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->isEnabled()) {
                entries.append(action->text());
            }
        }
        closePopups();
        for (const QString& title : entries) {
            QWidget* again = target();
            if (!again) {
                break;
            }
            clickCentre(again);
            QMenu* reopened = nullptr;
            if (!detail::spinUntil([&] { return (reopened = openMenu()) != nullptr; }, 5000ms)) {
                ADD_FAILURE() << "control " << slot << ": the menu did not open again";
                break;
            }
            QAction* entry = nullptr;
            for (QAction* action : reopened->actions()) {
                if (action->text() == title && action->menu()) {
                    entry = action;
                }
            }
            chooseDeepest(reopened, entry, slot, ruleID, nodeID);
            closePopups();
        }
    }

    /// Popovers and dialogs a control opened go, as a click elsewhere makes them go.
    void dismissWindows() {
        closePopups();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != application->mainWindow() &&
                qobject_cast<QDialog*>(window)) {
                window->close();
            }
        }
        finishDeferredWork();
    }

    void driveControl(int slot, const QUuid& ruleID, const QUuid& nodeID) {
        QPointer<QWidget> shown = control(slot);
        if (!shown || !shown->isVisible() || isWord(shown)) {
            return;
        }
        clickCentre(shown);
        finishDeferredWork();
        // The application picker shows its filter once its list is ready, and the script editor
        // its text area, a moment after they opened.
        const auto* script = qobject_cast<const RuleAppleScriptInlineEditor*>(shown.data());
        if (openApplicationPicker() || (script && script->popover().isPresented())) {
            EXPECT_TRUE(detail::spinUntil([] { return textInputWithFocus() != nullptr; }, 5000ms))
                << "control " << slot << ": the " << (script ? "script editor" : "application picker")
                << " took no focus";
        }
        if (openMenu()) {
            followMenus([&] { return control(slot); }, slot, ruleID, nodeID);
        } else if (QWidget* input = textInputWithFocus()) {
            typeInto(input, slot, ruleID, nodeID);
        }
        dismissWindows();
        // The control's own menu buttons (a value's forms and variables).
        for (int button = 0; control(slot) && button < menuButtons(control(slot)).size(); ++button) {
            const auto target = [&]() -> QWidget* {
                QWidget* now = control(slot);
                const QList<QWidget*> buttons = now ? menuButtons(now) : QList<QWidget*>{};
                return button < buttons.size() ? buttons[button] : nullptr;
            };
            clickCentre(target());
            finishDeferredWork();
            followMenus(target, slot, ruleID, nodeID);
            dismissWindows();
        }
    }
};

TEST_P(EveryComponentsFields, TakeWhatIsTypedPastedAndChosen) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QList<Offered> offered = offeredComponents();
    ASSERT_GT(offered.size(), 100);
    int tried = 0;
    for (qsizetype index = GetParam(); index < offered.size(); index += kShards) {
        const Offered& component = offered[index];
        SCOPED_TRACE(component.definition.key.rawValue().toStdString());
        const auto added = addThroughDrawer(component);
        if (!added) {
            continue;
        }
        const auto [ruleID, nodeID] = *added;
        lastChoice.clear();
        ++tried;
        // The controls the component starts with; an add button's new items are not walked again.
        const int controls = sentence() ? int(sentence()->partSlots().size()) : 0;
        for (int slot = 0; slot < controls; ++slot) {
            driveControl(slot, ruleID, nodeID);
        }
    }
    // The walk did its work: components added, fields typed into, variable menus followed.
    EXPECT_GT(tried, 5);
    EXPECT_GT(typedFields + chosenEntries, 0);
}

TEST_F(EveryComponentsFields, OneKeyThenAClickElsewhereStoresWhatTheFieldShows) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    const RuleComponentDefinition* confirmation =
        catalog.definition(RuleComponentKey(QStringLiteral("action.feedback.show-confirmation")));
    ASSERT_NE(confirmation, nullptr);
    const auto added = addThroughDrawer({*confirmation, RuleNodeKind::action});
    ASSERT_TRUE(added);
    const auto [ruleID, nodeID] = *added;
    const int titleSlot = firstControl(*sentence());
    auto* title = sentence()->partSlots()[titleSlot].widget;
    clickCentre(title);
    detail::spinUntil([] { return textInputWithFocus() != nullptr; }, 5000ms);
    QWidget* input = textInputWithFocus();
    ASSERT_NE(input, nullptr) << describe(QApplication::focusWidget()).toStdString();
    QTest::keyClick(input, Qt::Key_A);
    finishDeferredWork();
    clickElsewhere();
    EXPECT_EQ(shownText(sentence()->partSlots()[titleSlot].widget), QStringLiteral("a"));
    const QJsonObject stored = QJsonDocument::fromJson(storedInstance(ruleID, nodeID).toUtf8()).object();
    EXPECT_TRUE(QString::fromUtf8(QJsonDocument(stored.value("configuration").toObject()).toJson())
                    .contains(QStringLiteral("\"a\"")))
        << storedInstance(ruleID, nodeID).toStdString();
}

/// One kind of text field the drawer shows: the component that has it and which of the drawer's
/// widgets of `holder`'s class holds it.
struct DrawerTextField {
    const char* component;
    const char* holder;
    int index = 0;
};

void PrintTo(const DrawerTextField& field, std::ostream* out) {
    *out << field.component << " / " << field.holder << " #" << field.index;
}

class DrawerTextFields : public EveryComponentsFields {
protected:
    /// The text input inside the `index`th visible widget of class `holder` in the drawer's
    /// instance list, in the order they were made.
    QWidget* textInput(const DrawerTextField& field) {
        RuleNodeEditorDrawer* shown = drawer();
        if (!shown) {
            return nullptr;
        }
        int found = 0;
        for (QWidget* candidate : shown->instanceList()->findChildren<QWidget*>()) {
            if (!candidate->isVisible() ||
                QLatin1String(candidate->metaObject()->className()) != QLatin1String(field.holder)) {
                continue;
            }
            if (found++ != field.index) {
                continue;
            }
            for (QWidget* input : candidate->findChildren<QWidget*>()) {
                if (input->isVisible() &&
                    (qobject_cast<QLineEdit*>(input) || qobject_cast<QPlainTextEdit*>(input))) {
                    return input;
                }
            }
        }
        return nullptr;
    }

    static QString inputText(const QWidget* input) {
        if (const auto* line = qobject_cast<const QLineEdit*>(input)) {
            return line->text();
        }
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(input)) {
            return plain->toPlainText();
        }
        return QStringLiteral("<no field>");
    }

    /// The node's configuration as the store holds it now, written out.
    std::string storedConfiguration(const QUuid& ruleID, const QUuid& nodeID) {
        const auto rule = store().rule(ruleID);
        const RuleNode* node = rule ? &rule->ruleData : nullptr;
        if (node && node->id != nodeID && !node->children.empty()) {
            node = &node->children.front();
        }
        if (!node || node->instances.empty()) {
            return "<no instance>";
        }
        QJsonObject values;
        for (const auto& [key, value] : node->instances.front().configuration.values) {
            values.insert(key, value.toJson());
        }
        return QJsonDocument(values).toJson(QJsonDocument::Compact).toStdString();
    }
};

TEST_F(DrawerTextFields, ABurstOfTypingUndoesAndRedoesInOneStep) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    // A text composition's text, a typed value, a number, a special editor's field, a path and
    // a region's number.
    const QList<DrawerTextField> fields{
        {"action.folder.create", "mivo::RuleInlineVariantValueItemEditor", 0},
        {"action.clipboard.set", "mivo::RuleInlineVariantValueItemEditor", 0},
        {"action.web.open-url", "mivo::RuleInlineValueTextField", 0},
        {"action.web.download-from-url", "mivo::RuleInlineValueTextField", 1},
        {"action.variable.set-custom", "mivo::RuleInlineTypedStringField", 0},
        {"action.file.move", "mivo::RuleInlineFilePicker", 0},
        {"action.image.crop", "mivo::RuleRegionNumberContent", 0},
    };
    for (const DrawerTextField& field : fields) {
        SCOPED_TRACE(::testing::PrintToString(field));
        const RuleComponentDefinition* definition =
            catalog.definition(RuleComponentKey(QString::fromLatin1(field.component)));
        ASSERT_NE(definition, nullptr);
        const auto added = addThroughDrawer({*definition, RuleNodeKind::action});
        ASSERT_TRUE(added);
        const auto [ruleID, nodeID] = *added;
        QWidget* input = textInput(field);
        ASSERT_NE(input, nullptr);
        clickCentre(input);
        detail::spinUntil([&] { return QApplication::focusWidget() == input; }, 5000ms);
        ASSERT_EQ(QApplication::focusWidget(), input);
        const QString shownBefore = inputText(input);
        const std::string before = storedConfiguration(ruleID, nodeID);

        // One burst, in two runs of keys.
        QTest::keyClicks(input, QStringLiteral("12"));
        finishDeferredWork();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        finishDeferredWork();
        const QString shownTyped = inputText(textInput(field));
        ASSERT_TRUE(shownTyped.contains(QStringLiteral("123"))) << shownTyped.toStdString();
        const std::string typed = storedConfiguration(ruleID, nodeID);
        ASSERT_NE(typed, before);

        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        finishDeferredWork();
        EXPECT_EQ(storedConfiguration(ruleID, nodeID), before) << "one Ctrl+Z takes the whole burst back";
        EXPECT_EQ(inputText(textInput(field)).toStdString(), shownBefore.toStdString());

        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : textInput(field);
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        finishDeferredWork();
        EXPECT_EQ(storedConfiguration(ruleID, nodeID), typed) << "one redo brings the whole burst back";
        EXPECT_EQ(inputText(textInput(field)).toStdString(), shownTyped.toStdString());
        clickElsewhere();
    }
}

TEST_F(DrawerTextFields, ALongValueShowsFromItsStartWhileItIsTyped) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    // A text composition's text and a typed value.
    const QList<std::pair<DrawerTextField, QString>> fields{
        {{"action.feedback.show-confirmation", "mivo::RuleInlineVariantValueItemEditor", 1},
         "Press Confirm to write the file"},
        {{"action.web.download-from-url", "mivo::RuleInlineValueTextField", 0},
         "https://example.com/downloads/report.pdf"},
    };
    for (const auto& [field, text] : fields) {
        SCOPED_TRACE(::testing::PrintToString(field));
        const RuleComponentDefinition* definition =
            catalog.definition(RuleComponentKey(QString::fromLatin1(field.component)));
        ASSERT_NE(definition, nullptr);
        ASSERT_TRUE(addThroughDrawer({*definition, RuleNodeKind::action}));
        QWidget* input = textInput(field);
        ASSERT_NE(input, nullptr);
        clickCentre(input);
        finishDeferredWork();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), text);
        finishDeferredWork();
        auto* content = qobject_cast<QPlainTextEdit*>(textInput(field));
        ASSERT_NE(content, nullptr);
        ASSERT_TRUE(content->hasFocus());
        ASSERT_EQ(content->toPlainText(), text);
        // The box shows the text's first letter and, below it, the caret after the last one.
        EXPECT_EQ(content->cursorForPosition(QPoint(1, 1)).position(), 0);
        EXPECT_EQ(content->verticalScrollBar()->value(), 0);
        EXPECT_EQ(content->horizontalScrollBar()->value(), 0);
        EXPECT_LE(content->cursorRect().bottom(), content->viewport()->height());
        // It wraps past the widest a field gets, as tall as its lines.
        const qreal width = QFontMetricsF(content->font()).horizontalAdvance(text);
        EXPECT_GT(width, content->viewport()->width());
        EXPECT_GT(content->height(), 21);
        clickElsewhere();
    }
}

TEST_F(DrawerTextFields, ACustomVariableValueNotYetGivenReadsTheSameInTheDrawerAndOnTheCard) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    const RuleComponentDefinition* definition =
        catalog.definition(RuleComponentKey(QStringLiteral("action.variable.set-custom")));
    ASSERT_NE(definition, nullptr);
    const auto added = addThroughDrawer({*definition, RuleNodeKind::action});
    ASSERT_TRUE(added);
    const auto [ruleID, nodeID] = *added;
    const DrawerTextField value{"action.variable.set-custom", "mivo::RuleInlineVariantValueItemEditor", 0};
    const auto placeholder = [&] {
        const auto* content = qobject_cast<RuleInlineTypedStringContent*>(textInput(value));
        return content ? content->sizing().placeholder : QStringLiteral("<no text field>");
    };
    const auto cardShows = [&](const QString& words) {
        return detail::spinUntil([&] { return cardTexts(nodeID).join(u' ').contains(words); }, 3000ms);
    };
    // Nothing stored yet, then a text typed and taken back: both read the value's title.
    EXPECT_EQ(placeholder().toStdString(), "Value to Store");
    EXPECT_TRUE(cardShows(QStringLiteral("to Value to Store"))) << cardTexts(nodeID).join(u'|').toStdString();
    QWidget* input = textInput(value);
    ASSERT_NE(input, nullptr);
    clickCentre(input);
    finishDeferredWork();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    finishDeferredWork();
    EXPECT_TRUE(cardShows(QStringLiteral("to x"))) << cardTexts(nodeID).join(u'|').toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    clickElsewhere();
    EXPECT_EQ(placeholder().toStdString(), "Value to Store");
    EXPECT_TRUE(cardShows(QStringLiteral("to Value to Store"))) << cardTexts(nodeID).join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryComponentsFields, ::testing::Range(0, kShards));

} // namespace
} // namespace mivo::test
