#pragma once

#include "ui/controls/rule_node_editor_popover.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace mivo {

/// Presents a control's popover with fresh content at every opening (so it loads the stored
/// value anew) and forgets it when it closes, however it closed: a click on the control, an
/// outside click, the node editor's dismissal.
class RuleInlinePopoverPresenter final : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    /// The popover hangs below `anchor` (arrow on its top edge).
    RuleInlinePopoverPresenter(QWidget& anchor, ContentFactory makeContent);
    ~RuleInlinePopoverPresenter() override;

    bool isPresented() const;
    void setPresented(bool presented);
    void toggle() { setPresented(!isPresented()); }
    /// The open popover's content, or null.
    QWidget* content() const;
    RuleNodeEditorPopoverModifier* popover() const { return m_popover; }

signals:
    void presentedChanged(bool presented);

private:
    QWidget& m_anchor;
    ContentFactory m_makeContent;
    QPointer<RuleNodeEditorPopoverModifier> m_popover;
};

} // namespace mivo
