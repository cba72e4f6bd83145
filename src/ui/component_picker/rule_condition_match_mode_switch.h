#pragma once

#include "model/document/rule_enumerations.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace mivo {

/// The AND/OR switch of a condition node's tip, 80 × 21: two halves over a sliding indicator
/// under the current mode. A click on the other half asks `select` for that mode; the indicator
/// follows `setMode` over 0.24 s, ease-in-out.
class RuleConditionMatchModeSwitch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMilliseconds = 240;
    static const QEasingCurve& animationCurve();

    explicit RuleConditionMatchModeSwitch(RuleConditionMatchMode mode, QWidget* parent = nullptr);

    /// Asked with the clicked half's mode when it is not the current one.
    std::function<void(RuleConditionMatchMode)> select;

    RuleConditionMatchMode mode() const { return m_mode; }
    /// Shows `mode`; the indicator slides when `animated`.
    void setMode(RuleConditionMatchMode mode, bool animated);
    /// 0 under AND, 1 under OR, in between while it slides.
    qreal indicatorPosition() const { return m_position; }
    const QVariantAnimation& indicatorAnimation() const { return m_animation; }

    QSize sizeHint() const override { return QSize(80, 21); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RuleConditionMatchMode m_mode;
    qreal m_position;
    QVariantAnimation m_animation;
};

/// "Conditions use [AND|OR] logic.": the tip line of a condition node.
class RuleConditionMatchModeTipText final : public QWidget {
    Q_OBJECT
public:
    explicit RuleConditionMatchModeTipText(RuleConditionMatchMode mode, QWidget* parent = nullptr);
    RuleConditionMatchModeSwitch* modeSwitch() const { return m_switch; }

protected:
    bool event(QEvent* event) override;

private:
    void applyPalette();
    RuleConditionMatchModeSwitch* m_switch;
};

} // namespace mivo
