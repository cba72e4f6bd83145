#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace mivo {

/// One entry of a context menu or menu button.
struct FloatingContextMenuItem {
    enum class Role {
        /// A standard menu item.
        normal,
        /// Title and symbol in red, white while highlighted.
        destructive,
        /// A disabled row of secondary text, wrapping when a maximum width is given.
        informational,
        /// A disabled row of dimmed text with its own check mark and symbol columns.
        unavailable,
        /// A row holding a link that closes the menu and runs the action.
        link,
        /// A separator line; every other field is ignored.
        separator,
    };

    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> systemImage;
    Role role = Role::normal;
    std::function<void()> action;
    /// Present (even empty): the item opens a submenu.
    std::optional<QList<FloatingContextMenuItem>> submenuItems;
    bool isEnabled = true;
    /// Shows the check mark.
    bool isSelected = false;
    /// Width of a custom-drawn row, in points.
    std::optional<qreal> customMaximumWidth;
    /// Font size of a custom-drawn row, in points.
    std::optional<qreal> customFontSize;

    /// The one separator item, made on first use; lists may hold it several times.
    static const FloatingContextMenuItem& sharedSeparator();
};

/// Where the parts of a custom-drawn menu row stand, from the measured size of its text.
struct FloatingContextMenuRowLayout {
    QSizeF container;
    QRectF label;
    /// Unavailable rows only.
    std::optional<QRectF> checkMark;
    std::optional<QRectF> symbol;

    static constexpr qreal rowHeight = 22;
    static constexpr qreal labelX = 12.5;
    static constexpr qreal informationalFontSize = 11;
    /// An informational row with a maximum width wraps its text within this much less.
    static constexpr qreal informationalMargin = 25;
    static constexpr qreal unavailableLabelX = 40.5;
    static constexpr qreal unavailableTrailing = 10;

    /// The width an informational text wraps within, none for one unwrapped line.
    static std::optional<qreal> informationalWrapWidth(std::optional<qreal> maximumWidth);
    /// `text`: the fitted line without a maximum width, or the wrapped block's height (raised to
    /// a whole point) at the wrap width with one.
    static FloatingContextMenuRowLayout informational(QSizeF text, std::optional<qreal> maximumWidth);
    /// `text`: the fitted single line.
    static FloatingContextMenuRowLayout unavailable(QSizeF text, std::optional<qreal> maximumWidth,
                                                    bool isSelected, bool hasSymbol);
    static FloatingContextMenuRowLayout link(qreal maximumWidth);
};

} // namespace mivo
