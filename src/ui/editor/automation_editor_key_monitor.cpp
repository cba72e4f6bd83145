#include "ui/editor/automation_editor_key_monitor.h"

#include <QApplication>
#include <QKeyEvent>

namespace mivo {

AutomationEditorKeyMonitor::AutomationEditorKeyMonitor(QWidget& anchor, QObject* parent)
    : QObject(parent)
    , m_anchor(&anchor) {
    qApp->installEventFilter(this);
}

AutomationEditorKeyMonitor::~AutomationEditorKeyMonitor() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

AutomationEditorKeyMonitor::Command AutomationEditorKeyMonitor::command(int key,
                                                                        Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_Z) {
        if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
            return Command::none;
        }
        return (modifiers & Qt::ShiftModifier) ? Command::redo : Command::undo;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        return Command::escape;
    }
    return Command::none;
}

bool AutomationEditorKeyMonitor::handles(Command command) const {
    switch (command) {
    case Command::undo:
        return m_undo.canUndo && m_undo.canUndo();
    case Command::redo:
        return m_undo.canRedo && m_undo.canRedo();
    case Command::escape:
        return m_escapeActive;
    case Command::none:
        return false;
    }
    return false;
}

void AutomationEditorKeyMonitor::perform(Command command) {
    switch (command) {
    case Command::undo:
        m_undo.undo();
        break;
    case Command::redo:
        m_undo.redo();
        break;
    case Command::escape:
        // The editor's state changes after the key's dispatch, not inside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_closeTopLayer) {
                    m_closeTopLayer();
                }
            },
            Qt::QueuedConnection);
        break;
    case Command::none:
        break;
    }
}

bool AutomationEditorKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || !m_anchor || receiver->window() != m_anchor->window()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const Command asked = command(key->key(), key->modifiers());
    if (!handles(asked)) {
        return false;
    }
    key->accept();
    if (type == QEvent::KeyPress) {
        perform(asked);
    }
    return true;
}

} // namespace mivo
