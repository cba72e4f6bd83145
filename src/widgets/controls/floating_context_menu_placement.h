#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace mivo {

/// Where a submenu of `size` opens, all in desktop pixels. `item` is the row that opens it in
/// the menu at `parent`; `ancestors` are the menus further up the chain (the parent's own
/// parent menu and so on); `screen` is the area the menus must stay in.
///
/// The submenu's top meets the row's top, moved up as far as the bottom of `screen` needs and
/// never above its top. It sits beside the parent, on a side where it stays inside `screen` and
/// covers neither the parent nor an ancestor: the side the cascade runs to (the right, or the
/// left once the parent opened to the left of its own parent), else the other one. When neither
/// side allows that (a narrow screen), it is pushed inside `screen` on the side where it covers
/// the least of those menus, the right on a tie.
QRect floatingSubmenuGeometry(QRect screen, QRect parent, QRect item, QSize size,
                              const QList<QRect>& ancestors);

} // namespace mivo
