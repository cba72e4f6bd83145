#pragma once

// What the hotkey benchmarks share: one XTEST connection that presses Super and a key, and the
// rules file of a Mivo home with one rule whose Run Shell Script action runs a command.

#include "../support/bench_xcb.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"

#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace mivo::bench {

constexpr xcb_keysym_t kSuperKeysym = 0xffeb;
constexpr xcb_keysym_t kF9Keysym = 0xffc6;
constexpr xcb_keysym_t kF12Keysym = 0xffc9;

/// One XTEST connection for every press of Super and `key`; it also asks whether another client
/// holds that combination (only while no tool is starting: the question is a grab of its own).
class SuperKeyPresser final {
public:
    explicit SuperKeyPresser(xcb_keysym_t key) {
        if (m_x.isConnected()) {
            m_connection = m_x.connection();
            m_root = m_x.root();
            m_super = m_x.keycode(kSuperKeysym);
            m_key = m_x.keycode(key);
        }
    }

    bool isUsable() const { return m_x.isConnected() && m_super != 0 && m_key != 0; }

    void press() {
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_super, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_super, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    /// Whether another client holds Super and the key: our own grab of it is refused.
    bool isHeldElsewhere() {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_4, m_key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error == nullptr) {
            xcb_ungrab_key(m_connection, m_key, m_root, XCB_MOD_MASK_4);
            xcb_flush(m_connection);
        }
        free(error);
        return error != nullptr;
    }

    bool waitUntilHeld(bool held) {
        for (int attempt = 0; attempt < 3000; ++attempt) {
            if (isHeldElsewhere() == held) {
                return true;
            }
            QThread::msleep(5);
        }
        return false;
    }

private:
    BenchXcb m_x;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_super = 0;
    xcb_keycode_t m_key = 0;
};

/// The rules file of one rule whose Run Shell Script action runs `script`, under the hotkey
/// `hotkey` (its stored form, "keycode:101;modifiers:command;display:F9") or, without one, under
/// a shell-script trigger; `ruleID`, when given, receives the rule's id.
inline QByteArray stampRuleFile(const QString& script, const std::optional<QString>& hotkey,
                                QUuid* ruleID = nullptr) {
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = QStringLiteral("Stamp");
    rule.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    rule.metadata.updatedAt = rule.metadata.createdAt;
    RuleNode action;
    action.id = QUuid::createUuid();
    action.kind = RuleNodeKind::action;
    RuleComponentInstance run =
        *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
    RuleScriptSourceConfiguration source;
    source.text = script;
    run.configuration.values[QStringLiteral("script")] = source.componentValue();
    action.instances = {run};
    RuleComponentInstance trigger;
    if (hotkey) {
        trigger = *catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.input.hot-key-pressed")));
        trigger.configuration.values[QStringLiteral("key")] = RuleComponentValue::string(*hotkey);
    } else {
        trigger = *catalog.newInstance(RuleComponentKey(QStringLiteral("trigger.script.shell")));
    }
    rule.ruleData.id = QUuid::createUuid();
    rule.ruleData.kind = RuleNodeKind::trigger;
    rule.ruleData.instances = {trigger};
    rule.ruleData.children = {action};
    if (ruleID != nullptr) {
        *ruleID = rule.id;
    }
    file.rules.push_back(rule);
    return encodeRuleFile(file);
}

inline qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

} // namespace mivo::bench
