#pragma once

#include "ui/sidebar/automations_sidebar_model.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/theme/app_palette.h"

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace mivo {

/// Where the parts of a sidebar row stand inside its 32-point rectangle (y down).
struct SidebarRowLayout {
    /// The title, or the rename field's place while renaming (26 points high, centred).
    QRectF title;
    /// Rule rows: the incomplete mark's 16 × 22 frame, when shown.
    std::optional<QRectF> indicatorFrame;
    /// Group rows: the chevron's 12-point square and the count's 16 × 22 frame, when shown.
    std::optional<QRectF> chevron;
    std::optional<QRectF> count;

    static constexpr qreal spacing = 2;
    static constexpr qreal indicatorWidth = 16;
    static constexpr qreal indicatorHeight = 22;
    static constexpr qreal chevronSize = 12;
    static constexpr qreal chevronTrailingPadding = 2;
    static constexpr qreal countWidth = 16;
    /// A group row's content sits this much nearer the leading edge than its insets say.
    static constexpr qreal groupLeadingShift = 3;

    static SidebarRowLayout make(const SidebarRow& row, QRectF rowRect);
    /// The field's rectangle over `title` while renaming.
    static QRectF renameFieldRect(const QRectF& title);
};

/// The incomplete mark as rows and drag previews draw it.
AutomationIncompleteIndicatorConfiguration sidebarIncompleteIndicator();

/// A rule title's colour by the row's state.
QColor sidebarRuleTitleColor(const AppSidebarPalette& palette, bool isActive, bool isRuleEnabled);

/// Draws one row (highlight, title, mark or chevron and count) into `rowRect`.
void paintSidebarRow(QPainter& painter, const SidebarRow& row, const QRectF& rowRect, bool hovering,
                     const AppPalette& palette);

/// The image under the pointer while a rule is dragged: 172 points wide, one line of title.
QPixmap ruleSidebarDragPreview(const QString& title, bool isRuleEnabled, bool hasInvalidMessage,
                               const QMarginsF& rowContentInsets, const AppPalette& palette,
                               qreal devicePixelRatio = 1);
/// The image under the pointer while a group is dragged.
QPixmap groupSidebarDragPreview(const QString& title, const QMarginsF& rowContentInsets,
                                const AppPalette& palette, qreal devicePixelRatio = 1);

/// The drag previews' width.
inline constexpr qreal sidebarDragPreviewWidth = 172;

} // namespace mivo
