#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

// The strip at the foot of the canvas: a one-line hint with "Got it", which hides the hint for
// good (stored under "dismissesCanvasHelpTip"), and "Reset", which brings a panned or zoomed
// canvas back. The flow editor decides what each part needs and how wide the strip may be; the
// strip decides what shows. With neither part shown it takes no room. Main thread.

namespace mivo {

class AutomationLinkButton;
class Settings;

class RuleFlowCanvasTip final : public QWidget {
    Q_OBJECT
public:
    static inline const QString dismissalKey = QStringLiteral("dismissesCanvasHelpTip");

    struct Configuration {
        bool showsReset = false;
        /// Hides the hint for now, without dismissing it.
        bool hidesHelpTip = false;
        std::function<void()> reset;
        /// Called after "Got it" stored the dismissal.
        std::function<void()> dismissHelpTip;
        qreal tipOpacity = 0.6;
        /// Shown as it is.
        QString tipText;
    };

    RuleFlowCanvasTip(Settings& settings, Configuration configuration, QWidget* parent = nullptr);

    void setConfiguration(Configuration configuration);
    const Configuration& configuration() const { return m_configuration; }
    /// The widest the strip may be: a hint that does not fit is cut short with an ellipsis, the
    /// links keep their size.
    void setAvailableWidth(int width);

    bool isHintShown() const;
    bool isResetShown() const;
    /// The action of "Got it".
    void acknowledgeTip();

    QLabel* hintLabel() const { return m_hint; }
    AutomationLinkButton* gotItButton() const { return m_gotIt; }
    AutomationLinkButton* resetButton() const { return m_reset; }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    Settings& m_settings;
    Configuration m_configuration;
    int m_availableWidth = QWIDGETSIZE_MAX;
    QWidget* m_hintRow;
    QLabel* m_hint;
    AutomationLinkButton* m_gotIt;
    AutomationLinkButton* m_reset;
};

} // namespace mivo
