#include "ui/controls/rule_hotkey_recorder.h"

#include "platform/keyboard_grab.h"
#include "shared/analytics_event.h"
#include "shared/localization.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace mivo {

namespace {

/// A release this far outside the host still counts as inside.
constexpr int releaseTolerance = 3;

void layOut(QHBoxLayout& row, RuleInlineSymbolView* symbol, RuleInlineTextLabel* label) {
    row.setSpacing(RuleInlineControlMetrics::contentSpacing);
    row.addWidget(symbol);
    row.addWidget(label);
    label->setMinimumTextWidth(80);
}

/// The label colour: the label colour while a value is set (recording too), the inactive one
/// otherwise.
void paintLabel(const QWidget& widget, RuleInlineSymbolView& symbol, RuleInlineTextLabel& label,
                bool hasValue) {
    const AppPalette palette = appPaletteOf(&widget);
    const QColor color = hasValue ? palette.activeForeground : palette.inlineControl.inactiveForeground;
    label.setColor(color);
    symbol.setColor(withOpacity(color, 0.82));
}

} // namespace

KeystrokeRecorder::KeystrokeRecorder(QWidget& host, KeyboardGrab& grab, bool requiresPrimaryModifier)
    : QObject(&host)
    , m_host(host)
    , m_grab(grab)
    , m_requiresPrimaryModifier(requiresPrimaryModifier) {
    m_host.setFocusPolicy(Qt::ClickFocus);
    m_host.installEventFilter(this);
}

KeystrokeRecorder::~KeystrokeRecorder() {
    if (isRecording()) {
        if (m_window) {
            m_grab.release(*m_window);
        }
        qApp->removeEventFilter(this);
    }
}

void KeystrokeRecorder::setRecording(bool recording) {
    if (recording) {
        start();
    } else {
        stop();
    }
}

void KeystrokeRecorder::start() {
    if (isRecording()) {
        return;
    }
    QWidget* topLevel = m_host.window();
    QWindow* window = topLevel ? topLevel->windowHandle() : nullptr;
    if (!window || !m_host.isVisible() || !m_grab.grab(*window)) {
        m_grab.beep();
        return;
    }
    m_window = window;
    m_topLevel = topLevel;
    m_session.emplace(m_requiresPrimaryModifier);
    qApp->installEventFilter(this);
    m_host.setFocus(Qt::MouseFocusReason);
    emit recordingChanged(true);
}

void KeystrokeRecorder::stop() {
    if (!isRecording()) {
        return;
    }
    m_session.reset();
    qApp->removeEventFilter(this);
    if (m_window) {
        m_grab.release(*m_window);
    }
    m_window = nullptr;
    m_topLevel = nullptr;
    if (m_host.hasFocus()) {
        m_host.clearFocus();
    }
    emit recordingChanged(false);
}

void KeystrokeRecorder::handleKey(const QKeyEvent& event) {
    const auto key = m_grab.readHeldKeyEvent(event);
    if (!key || !m_session) {
        return;
    }
    const KeystrokeRecorderSession::Outcome outcome = m_session->handle(*key);
    if (outcome.beep) {
        m_grab.beep();
    }
    if (outcome.refused) {
        emit refused(*outcome.refused);
    }
    if (outcome.commit) {
        // The value first, then the end of the recording, as the control reports them.
        const RuleKeystroke keystroke = *outcome.commit;
        emit recorded(keystroke);
        stop();
    }
}

bool KeystrokeRecorder::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &m_host) {
        if (type == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            start();
            return true;
        }
        if (!isRecording()) {
            return false;
        }
        switch (type) {
        case QEvent::ShortcutOverride:
            // Every key is the recording's: no shortcut of the window acts on it.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            handleKey(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::FocusOut:
        case QEvent::Hide:
            stop();
            return false;
        default:
            return false;
        }
    }
    if (!isRecording()) {
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect grown =
            m_host.rect().adjusted(-releaseTolerance, -releaseTolerance, releaseTolerance, releaseTolerance);
        if (!grown.contains(m_host.mapFromGlobal(mouse->globalPosition()).toPoint())) {
            stop();
        }
    } else if (type == QEvent::WindowDeactivate && watched == m_topLevel) {
        // Keys keep coming to us under the grab, but the user has gone elsewhere.
        stop();
    }
    return false;
}

RuleInlineHotkeyRecorder::RuleInlineHotkeyRecorder(KeyboardGrab& grab, QWidget* parent)
    : RuleInlineControlShell(false, RuleInlineControlMetrics::height, parent)
    , m_recorder(new KeystrokeRecorder(*this, grab, true))
    , m_symbol(new RuleInlineSymbolView(QStringLiteral("keyboard"), 12, this))
    , m_label(new RuleInlineTextLabel(this)) {
    layOut(*contentLayout(), m_symbol, m_label);
    // The reason for refused keys is a sentence: in a narrow row it goes on over two lines.
    m_label->setWraps(true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    connect(m_recorder, &KeystrokeRecorder::recordingChanged, this, [this](bool recording) {
        m_refusedKeys.reset();
        setActive(recording);
        refresh();
        const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>();
        if (!context) {
            return;
        }
        if (recording) {
            context->track(AnalyticsEvent::componentEditorOpenParameterControl);
        } else {
            context->track(AnalyticsEvent::componentEditorCloseParameterControl,
                           {{QStringLiteral("close_reason"), QStringLiteral("complete_or_cancel")}});
        }
    });
    connect(m_recorder, &KeystrokeRecorder::refused, this, [this](const RuleKeystroke& keystroke) {
        m_refusedKeys = hotkeyLabelText(keystroke.combination());
        refresh();
    });
    connect(m_recorder, &KeystrokeRecorder::recorded, this, [this](const RuleKeystroke& keystroke) {
        m_refusedKeys.reset();
        const RuleHotkey recorded = hotkeyOfKeystroke(keystroke);
        if (m_hotkey == recorded) {
            return; // the stored hotkey again: nothing written, no change reported
        }
        m_hotkey = recorded;
        refresh();
        emit hotkeyEdited(m_hotkey);
        if (const auto context = UiEnvironment::of(this).value<ComponentEditorAnalyticsContextKey>()) {
            context->trackParameterChange(QStringLiteral("hotkey_recorder"), QStringLiteral("record"));
        }
    });
    refresh();
}

RuleInlineHotkeyRecorder::~RuleInlineHotkeyRecorder() {
    // Destroying the widget hides it, which ends a running recording: its report must not reach a
    // control that is already half gone.
    disconnect(m_recorder, nullptr, this, nullptr);
}

void RuleInlineHotkeyRecorder::setHotkey(const std::optional<RuleHotkey>& hotkey) {
    if (hotkey != m_hotkey) {
        m_hotkey = hotkey;
        refresh();
    }
}

QString RuleInlineHotkeyRecorder::refusalText() const {
    if (!m_refusedKeys) {
        return {};
    }
    return localizedAppStringWithArguments(QStringLiteral("hotkey-recorder.refused"),
                                           QStringLiteral("{keys} needs Ctrl, Alt or Super"),
                                           {{QStringLiteral("keys"), *m_refusedKeys}});
}

QString RuleInlineHotkeyRecorder::labelText() const {
    if (m_refusedKeys && isRecording()) {
        return refusalText();
    }
    if (isRecording()) {
        return QStringLiteral("Type Shortcut");
    }
    return m_hotkey ? hotkeyLabelText(*m_hotkey) : QStringLiteral("Shortcut");
}

void RuleInlineHotkeyRecorder::enterEvent(QEnterEvent* event) {
    setHovering(true);
    RuleInlineControlShell::enterEvent(event);
}

void RuleInlineHotkeyRecorder::leaveEvent(QEvent* event) {
    setHovering(false);
    RuleInlineControlShell::leaveEvent(event);
}

bool RuleInlineHotkeyRecorder::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return RuleInlineControlShell::event(event);
}

void RuleInlineHotkeyRecorder::refresh() {
    m_label->setText(labelText());
    m_symbol->setVisible(m_hotkey && !isRecording());
    paintLabel(*this, *m_symbol, *m_label, m_hotkey.has_value());
    // Refused keys read as a refused value does: the danger colour, the reason as the tooltip.
    const QString refusal = refusalText();
    if (!refusal.isEmpty()) {
        m_label->setColor(appPaletteOf(this).dangerForeground);
    }
    setToolTip(refusal);
    setAccessibleDescription(refusal);
}

RuleInlineKeystrokeContent::RuleInlineKeystrokeContent(KeyboardGrab& grab, QWidget* parent)
    : QWidget(parent)
    , m_recorder(new KeystrokeRecorder(*this, grab, false))
    , m_symbol(new RuleInlineSymbolView(QStringLiteral("keyboard"), 12, this))
    , m_label(new RuleInlineTextLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    layOut(*row, m_symbol, m_label);
    setFixedHeight(RuleInlineControlMetrics::height);
    connect(m_recorder, &KeystrokeRecorder::recordingChanged, this, [this] { refresh(); });
    connect(m_recorder, &KeystrokeRecorder::recorded, this, [this](const RuleKeystroke& keystroke) {
        if (m_keystroke != keystroke) {
            m_keystroke = keystroke;
            refresh();
            emit keystrokeEdited(keystroke);
        }
    });
    refresh();
}

RuleInlineKeystrokeContent::~RuleInlineKeystrokeContent() {
    disconnect(m_recorder, nullptr, this, nullptr); // as the hotkey recorder's
}

void RuleInlineKeystrokeContent::setKeystroke(const std::optional<RuleKeystroke>& keystroke) {
    if (keystroke != m_keystroke) {
        m_keystroke = keystroke;
        refresh();
    }
}

QString RuleInlineKeystrokeContent::labelText() const {
    if (m_recorder->isRecording()) {
        return QStringLiteral("Press a key or shortcut");
    }
    return m_keystroke ? hotkeyLabelText(m_keystroke->combination()) : QStringLiteral("Click to record");
}

bool RuleInlineKeystrokeContent::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

void RuleInlineKeystrokeContent::refresh() {
    m_label->setText(labelText());
    m_symbol->setVisible(m_keystroke && !m_recorder->isRecording());
    paintLabel(*this, *m_symbol, *m_label, m_keystroke.has_value());
}

} // namespace mivo
