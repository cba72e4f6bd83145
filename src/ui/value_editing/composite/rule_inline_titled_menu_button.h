#pragma once

#include "widgets/controls/floating_context_menu_item.h"

#include <QWidget>

class QLabel;

namespace mivo {

class NativeMenuButton;

/// A capsule that opens a menu at its leading edge: a title in the inline control font with 7
/// points after it and, when asked for, the drop-down chevron. The title shows whether a choice
/// is set: the active colour when it is, the inactive one when not.
class RuleInlineTitledMenuButton final : public QWidget {
    Q_OBJECT
public:
    explicit RuleInlineTitledMenuButton(bool showsChevron, QWidget* parent = nullptr);

    void setTitle(const QString& title, bool isSet);
    void setItems(QList<FloatingContextMenuItem> items);
    QString title() const;
    bool isSet() const { return m_set; }
    /// The colour the title is drawn in.
    QColor titleColor() const;

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();

    QLabel* m_text;
    NativeMenuButton* m_button;
    bool m_set = false;
};

} // namespace mivo
