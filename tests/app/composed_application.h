#pragma once

#include "app/application.h"
#include "app/main_window.h"
#include "app/rule_store_composition.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "store/rule_store.h"
#include "support/task_helpers.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"
#include "ui/canvas/rule_flow_canvas.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_view.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/node_editor/rule_node_editor_drawer.h"
#include "ui/workspace/main_window_view.h"
#include "ui/workspace/workspace_model.h"
#include "ui/workspace/workspace_view.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace mivo::test {

/// Counts the deferred work the application delivers: queued calls, layout and polish requests,
/// deferred deletions, results of background work and the posted events of its own.
class DeliveredEvents final : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    /// How many were delivered since the last call.
    int take() { return std::exchange(m_count, 0); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MetaCall:
        case QEvent::LayoutRequest:
        case QEvent::PolishRequest:
        case QEvent::DeferredDelete:
        case QEvent::FutureCallOut:
            ++m_count;
            break;
        default:
            m_count += event->type() >= QEvent::User ? 1 : 0;
        }
        return false;
    }

private:
    int m_count = 0;
};

/// Mivo as `main` builds it, on the simulated desktop, with its folders in a temporary home.
/// Nothing is installed by the test: every service the window uses is the composition's own.
class ComposedApplication : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            saved.emplace_back(name, qgetenv(name));
            const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, folder.toUtf8());
        }
        // The session bus stays out of reach: the tests beside this one that start Mivo on it
        // must find its name free.
        saved.emplace_back("DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QDir(home.path()).filePath("no-bus").toUtf8());
        launch();
    }

    void TearDown() override {
        application.reset();
        for (const auto& [name, value] : saved) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    /// Builds and starts the application on the home's folders and waits for its rules and for
    /// the main window's content, which comes after the first arming.
    void launch() {
        application = std::make_unique<Application>(PlatformBackend::Simulated, QStringList{"mivo"});
        application->start();
        ASSERT_TRUE(detail::spinUntil(
            [&] {
                return store().loadState() == RuleStore::LoadState::loaded &&
                       qobject_cast<MainWindowView*>(application->mainWindow()->centralWidget()) != nullptr;
            },
            10000ms));
    }

    /// Quits as the application does (the final save), then starts it again.
    void restart() {
        runTask(store().flushPendingChanges(), 10000ms);
        application.reset();
        launch();
    }

    WorkspaceModel& workspace() {
        auto* view = static_cast<MainWindowView*>(application->mainWindow()->centralWidget());
        return view->workspace()->model();
    }

    RuleStore& store() { return application->composition().store(); }

    /// Adds an enabled rule that runs when Super+F9 is pressed and enables itself (the quickest
    /// action that ends well); its id.
    QUuid addSuperF9RuleEnablingItself() {
        const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
        const QUuid ruleID = store().addRule();
        AutomationRule rule = *store().rule(ruleID);
        RuleComponentInstance hotkey =
            *catalog.newInstance(RuleComponentKey(TriggerKeys::inputHotKeyPressed));
        hotkey.configuration.values[QStringLiteral("key")] =
            RuleComponentValue::string(QStringLiteral("keycode:101;modifiers:command;display:F9"));
        rule.ruleData.instances = {hotkey};
        RuleComponentInstance enable =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("action.control.enable-rule")));
        enable.configuration.values[QStringLiteral("targetRuleID")] =
            RuleComponentValue::string(ruleID.toString(QUuid::WithoutBraces).toUpper());
        rule.ruleData.children.front().instances = {enable};
        rule.isEnabled = true;
        store().updateRule(ruleID, rule);
        return ruleID;
    }

    /// The preview rows' texts of a node's card, as the canvas of the shown editor draws them.
    QStringList cardTexts(const QUuid& nodeID) {
        auto* editor = application->mainWindow()->findChild<AutomationEditorView*>();
        if (!editor) {
            return {QStringLiteral("<no editor>")};
        }
        RuleFlowNodeButton* card = editor->flowEditor().canvas().canvas().card(nodeID);
        if (!card) {
            return {QStringLiteral("<no card>")};
        }
        QStringList texts;
        for (const RuleFlowPreviewRow& row : card->previewRows()->rows()) {
            texts.append(row.text);
        }
        return texts;
    }

    /// The editor once it shows `ruleID`, else null.
    AutomationEditorView* editorShowing(const QUuid& ruleID) {
        auto* editor = application->mainWindow()->findChild<AutomationEditorView*>();
        return editor && editor->isVisible() && editor->ruleID() == ruleID ? editor : nullptr;
    }

    /// The node drawer on screen, if any.
    RuleNodeEditorDrawer* drawer() {
        for (RuleNodeEditorDrawer* found : application->mainWindow()->findChildren<RuleNodeEditorDrawer*>()) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    /// Clicks the node's card on the canvas of the rule's editor until the drawer edits the node.
    bool openDrawer(const QUuid& ruleID, const QUuid& nodeID) {
        RuleFlowNodeButton* card = nullptr;
        detail::spinUntil(
            [&] {
                AutomationEditorView* editor = editorShowing(ruleID);
                card = editor ? editor->flowEditor().canvas().canvas().card(nodeID) : nullptr;
                return card && card->isVisible();
            },
            5000ms);
        if (!card) {
            ADD_FAILURE() << "no card for the node";
            return false;
        }
        // The canvas may still be moving into place: click until the drawer edits the node.
        const bool editing = detail::spinUntil(
            [&] {
                QGraphicsView* view = card->scene() ? card->scene()->views().value(0) : nullptr;
                if (!view) {
                    return false;
                }
                const QPoint title =
                    view->mapFromScene(card->mapToScene(QPointF(RuleFlowNodeButton::width / 2, 14)));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, title);
                finishDeferredWork();
                return drawer() && drawer()->model().node().id == nodeID;
            },
            5000ms);
        if (!editing) {
            ADD_FAILURE() << "clicking the card did not open the drawer on its node";
            return false;
        }
        // The drawer gives its controls no press until it has slid in: a click sooner is lost.
        const bool settled = detail::spinUntil(
            [&] {
                const auto contents =
                    application->mainWindow()->findChildren<AutomationEditorDrawerContent*>();
                return std::all_of(contents.cbegin(), contents.cend(),
                                   [](const AutomationEditorDrawerContent* content) {
                                       return !content->isVisible() ||
                                              !content->testAttribute(Qt::WA_TransparentForMouseEvents);
                                   });
            },
            5000ms);
        if (!settled) {
            ADD_FAILURE() << "the drawer did not slide in";
        }
        return settled;
    }

    /// Waits until the window has done the work the last input deferred: none of it still runs
    /// on the thread pool (an application list being read) and a turn of the event loop delivers
    /// no more of it (queued calls, with those they queue in turn; layouts; deletions).
    static void finishDeferredWork() {
        if (!waitQuiet(false)) {
            ADD_FAILURE() << "the window's deferred work never ended";
        }
    }

    /// Waits until the window has settled: its deferred work done and none of its transitions
    /// still moving.
    static void settle() {
        if (!waitQuiet(true)) {
            ADD_FAILURE() << "the window never came to rest";
        }
    }

    static bool waitQuiet(bool withTransitions) {
        DeliveredEvents delivered;
        return detail::spinUntil(
            [&] {
                const bool idlePool = QThreadPool::globalInstance()->activeThreadCount() == 0;
                QCoreApplication::processEvents();
                return idlePool && delivered.take() == 0 && !(withTransitions && anyTransitionMoving());
            },
            5000ms);
    }

    static bool anyTransitionMoving() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>()) {
                if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0) {
                    return true;
                }
            }
        }
        return false;
    }

    /// The text input that would take typed keys, described; empty when none would.
    static QString focusedTextInput() {
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
            qobject_cast<QPlainTextEdit*>(focus)) {
            const QWidget* named = focus;
            while (named && named->objectName().isEmpty()) {
                named = named->parentWidget();
            }
            return QString::fromLatin1(focus->metaObject()->className()) + QStringLiteral(" in ") +
                   (named ? named->objectName() : QStringLiteral("?"));
        }
        return {};
    }

    QTemporaryDir home;
    std::vector<std::pair<const char*, QByteArray>> saved;
    std::unique_ptr<Application> application;
};

} // namespace mivo::test
