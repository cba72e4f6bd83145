#pragma once

#include "support/process_lines.h"

#include <QPointF>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo::test {

/// Whether any modifier key (of the server's modifier map) is down now.
inline bool anyModifierDown() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    auto* modifiers = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    bool down = false;
    if (keymap != nullptr && modifiers != nullptr) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
        for (int index = 0; index < xcb_get_modifier_mapping_keycodes_length(modifiers); ++index) {
            const xcb_keycode_t key = keycodes[index];
            down = down || (key != 0 && (keymap->keys[key / 8] & (1 << (key % 8))) != 0);
        }
    }
    free(keymap);
    free(modifiers);
    xcb_disconnect(c);
    return down;
}

/// The typing target, focused, and where its field's centre is.
class TypingTarget {
public:
    explicit TypingTarget(const QString& program,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, {});
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_TRUE(waitForLine(m_process, [&](const QString& line) {
            if (!line.startsWith(u"at ")) {
                return false;
            }
            const QStringList parts = line.split(u' ');
            m_centre = QPointF(parts[1].toInt(), parts[2].toInt());
            return true;
        }));
    }
    ~TypingTarget() {
        m_process.write("close\n");
        m_process.waitForFinished(5000);
    }

    QPointF centre() const { return m_centre; }
    qint64 processIdentifier() const { return m_process.processId(); }
    /// Sends one command line ("select <text>", see the typing target).
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    /// The field's text as last printed.
    QString lastText() const { return m_text; }

    /// The next `count` lines that begin with one of `prefixes`, in order.
    QStringList next(int count, const QStringList& prefixes) {
        QStringList lines;
        waitForLine(
            m_process,
            [&](const QString& line) {
                for (const QString& prefix : prefixes) {
                    if (line.startsWith(prefix)) {
                        lines.append(line);
                        break;
                    }
                }
                return lines.size() >= count;
            },
            &m_text);
        return lines;
    }

private:
    QProcess m_process;
    QPointF m_centre;
    QString m_text;
};

} // namespace mivo::test
