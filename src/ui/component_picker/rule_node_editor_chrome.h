#pragma once

#include "model/document/rule_enumerations.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/theme/app_palette.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class AutomationIconButton;
class AutomationPrimaryButton;
class Clock;

/// The one-point hairline between sections and rows: `secondaryText` at 0.1, full width.
class RuleNodeEditorSectionDivider final : public QWidget {
    Q_OBJECT
public:
    explicit RuleNodeEditorSectionDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The capsule primary button of the node editor's panes (26 high, 13.5-point medium title,
/// 11.5-point symbol 7 before it).
AutomationPrimaryButton* makeRuleNodeEditorPrimaryButton(const QString& title, const QString& systemName,
                                                         std::function<void()> action,
                                                         std::optional<qreal> width = std::nullopt,
                                                         bool fillsWidth = false, QWidget* parent = nullptr);

/// The symbol and colour roles of a node kind's badge.
struct RuleNodeKindStyle {
    QString symbolName;
    QColor foreground;
    QColor background;

    /// "bolt.fill" (trigger), "arrow.triangle.branch" (condition), "arrow.up.right" (action),
    /// with the kind's foreground and background roles.
    static RuleNodeKindStyle of(RuleNodeKind kind, const AppPalette& palette);
};

/// The 18-point round badge with a node kind's symbol.
class RuleNodeEditorKindBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal side = 18;

    explicit RuleNodeEditorKindBadge(RuleNodeKind kind, QWidget* parent = nullptr);
    RuleNodeKind kind() const { return m_kind; }
    void setKind(RuleNodeKind kind);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RuleNodeKind m_kind;
};

/// The backdrop of the drawer and its picker layers: `inspectorBackground`, a 12-point shade
/// along the leading edge (after a clear 2-point strip), the border at 0.55 around it and the
/// divider at 0.52 along the top, all three over the content and deaf to the pointer.
class RuleNodeEditorDrawerShell final : public QWidget {
    Q_OBJECT
public:
    explicit RuleNodeEditorDrawerShell(QWidget* parent = nullptr);

    /// Takes ownership of `content`, which fills the shell.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    QPointer<QWidget> m_content;
    Overlay* m_overlay;
};

/// The header row of a component picker: back button, the title, and the request button.
struct RuleNodeEditorPickerHeaderConfiguration {
    QString title;
    std::optional<QString> requestTitle;
    QString requestTooltip;
    std::function<void()> back;
    /// Runs once per entry of the pointer into the request button, never on leaving.
    std::function<void()> requestHover;
    std::function<void()> requestClick;
};

class RuleNodeEditorPickerHeader final : public QWidget {
    Q_OBJECT
public:
    /// The request button's tooltip runs on `clock`; a click on it opens `supportLink` after
    /// `requestClick`.
    RuleNodeEditorPickerHeader(Clock& clock, SupportEmailLink supportLink,
                               RuleNodeEditorPickerHeaderConfiguration configuration,
                               QWidget* parent = nullptr);

    const RuleNodeEditorPickerHeaderConfiguration& configuration() const { return m_configuration; }
    void setTitle(const QString& title);
    AutomationIconButton* backButton() const { return m_back; }
    FeedbackIconButton* requestButton() const { return m_request; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RuleNodeEditorPickerHeaderConfiguration m_configuration;
    AutomationIconButton* m_back;
    FeedbackIconButton* m_request;
};

} // namespace mivo
