#pragma once

#include <QObject>
#include <functional>

namespace mivo {

/// How the application presents itself: `regular` while one of its windows is on screen,
/// `accessory` (only the tray icon, if shown) otherwise.
enum class ActivationPolicy { regular, accessory };

/// Keeps the three facts that decide the activation policy (main window shown, log window
/// shown, open content panels) and applies the policy after every change, also when it stays
/// the same. Linux has no activation policy of its own: the policy is computed and handed to
/// `apply`, which the simulated desktop records. Main thread.
class AppWindowLifecycleCoordinator final : public QObject {
    Q_OBJECT
public:
    using PolicySink = std::function<void(ActivationPolicy)>;

    explicit AppWindowLifecycleCoordinator(PolicySink apply = {}, QObject* parent = nullptr);

    void noteMainWindowShown();
    void noteMainWindowClosed();
    void noteLogWindowShown();
    void noteLogWindowClosed();
    /// Replaces the count of open content panels; a negative count is stored as 0.
    void setContentWindowCount(int count);

    bool isMainWindowVisible() const { return m_isMainWindowVisible; }
    bool isLogWindowVisible() const { return m_isLogWindowVisible; }
    int contentWindowCount() const { return m_contentWindowCount; }
    /// What the three facts give now.
    ActivationPolicy activationPolicy() const;

signals:
    void activationPolicyApplied(ActivationPolicy policy);

private:
    void applyPolicy();

    PolicySink m_apply;
    bool m_isMainWindowVisible = false;
    bool m_isLogWindowVisible = false;
    int m_contentWindowCount = 0;
};

QString activationPolicyName(ActivationPolicy policy);

} // namespace mivo
