#pragma once

#include <QLayout>
#include <QWidget>

namespace mivo {

/// Takes `widget` out of its layout and out of view now, and deletes it on the next turn of the
/// event loop. Rebuilds use it for what they replace: a rebuild is often reached from inside the
/// widget it replaces (a key typed into a field writes the value whose change rebuilds the
/// sentence), and that widget, with every closure it owns, must outlive the call it is in.
inline void retireLater(QWidget* widget) {
    if (!widget) {
        return;
    }
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout()) {
        parent->layout()->removeWidget(widget);
    }
    widget->hide();
    widget->deleteLater();
}

} // namespace mivo
