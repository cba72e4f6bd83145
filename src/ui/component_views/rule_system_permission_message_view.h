#pragma once

#include "shared/rule_system_permission_requirement.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace mivo {

class RuleComponentInlineFlow;

/// One piece of the permission sentence: a plain word run or a permission's name token.
struct RulePermissionMessagePiece {
    enum class Kind { words, token };
    Kind kind = Kind::words;
    QString text;
    bool operator==(const RulePermissionMessagePiece&) const = default;
};

/// The name a permission token shows ("Accessibility", "Automation", …).
QString permissionTokenTitle(RuleSystemPermissionRequirement requirement);
/// The tokens' green (42, 145, 82).
QColor permissionTokenColor();

/// "Needs" ⟨name⟩… "permission(s)", or for the translation Shortcut alone "Install"
/// ⟨Translation Shortcut⟩ "and choose" ⟨Always Allow⟩ "on first run.". Only the requirements
/// count; statuses do not change the words.
QList<RulePermissionMessagePiece> permissionMessagePieces(const QList<RuleSystemPermissionState>& states);

/// A permission's name as a small green capsule (18 high, 5 points inside each end).
class RulePermissionNameToken final : public QWidget {
    Q_OBJECT
public:
    RulePermissionNameToken(QString title, QColor foreground, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_foreground;
};

/// The sentence naming the permissions a component still needs, wrapping between pieces
/// (4 apart on a row, rows 2 apart).
class RuleSystemPermissionMessageView final : public QWidget {
    Q_OBJECT
public:
    explicit RuleSystemPermissionMessageView(QList<RuleSystemPermissionState> states,
                                             QWidget* parent = nullptr);

    void setPermissionStates(QList<RuleSystemPermissionState> states);
    const QList<RulePermissionMessagePiece>& pieces() const { return m_pieces; }

private:
    void rebuild();

    QList<RuleSystemPermissionState> m_states;
    QList<RulePermissionMessagePiece> m_pieces;
    RuleComponentInlineFlow* m_flow;
};

} // namespace mivo
