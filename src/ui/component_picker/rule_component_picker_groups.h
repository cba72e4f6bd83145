#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/document/rule_enumerations.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace mivo {

class ApplicationIconCache;
class RuleApplicationIcon;

/// The components of one application inside a picker group ("App Integrations/Safari").
struct RuleComponentPickerSubgroup {
    /// The group's title, "/", then `title`.
    QString id;
    /// The common `pickerGroup` of its definitions.
    QString title;
    /// The `pickerGroupSortOrder` of the definition that opened it.
    std::optional<qint64> sortOrder;
    QList<RuleComponentDefinition> definitions;
};

/// One category of the picker, its definitions in search order.
struct RuleComponentPickerGroup {
    QString id;
    QString title;
    QList<RuleComponentDefinition> definitions;

    /// The definitions without a `pickerGroup`, in order (an empty one counts as present).
    QList<RuleComponentDefinition> ungroupedDefinitions() const;
    /// One subgroup per distinct `pickerGroup` (canonically equal, case-sensitive), joined in
    /// order by later definitions of the same name; ordered by sort order (none last, tying
    /// with the largest integer), then by title in ordinal order, otherwise stable.
    QList<RuleComponentPickerSubgroup> subgroups() const;
};

/// The symbol of a group header: the group symbol of the first definition, the node kind's
/// default symbol as its fallback and for an empty header.
QString pickerGroupHeaderSymbol(const QList<RuleComponentDefinition>& definitions, RuleNodeKind nodeKind);
/// A header's count, in the current locale's integer style (digit grouping).
QString pickerHeaderCountText(qsizetype count);

/// What the group and subgroup headers share: a painted row of icon, title, count and chevron
/// that toggles on a click inside its label row and nowhere else.
class RulePickerHeaderRow : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QString title;
        qsizetype count = 0;
        bool isExpanded = false;
        std::function<void()> toggleExpansion;
    };

    const Configuration& configuration() const { return m_configuration; }
    bool isHovering() const { return m_hovering; }
    /// The label row that takes clicks, in the widget's coordinates.
    virtual QRectF labelRowRect() const = 0;
    QSize sizeHint() const override;

protected:
    RulePickerHeaderRow(Configuration configuration, QWidget* parent);

    struct Look {
        qreal titleSize = 12;
        qreal titleTracking = 0;
        // Opacities of `secondaryText`, hovered and at rest.
        std::pair<qreal, qreal> titleOpacity{0.92, 0.74};
        std::pair<qreal, qreal> countOpacity{0.68, 0.48};
        std::pair<qreal, qreal> chevronOpacity{0.72, 0.5};
        qreal iconWidth = 16;
    };
    /// Paints title, count and chevron into the label row after `iconWidth` + 5.
    void paintRow(QPainter& painter, const Look& look) const;
    virtual int fixedHeight() const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// The area whose hovering changes the colours (the button).
    virtual QRectF hoverRect() const = 0;
    /// The area that takes clicks: the label row unless a header says otherwise.
    virtual QRectF clickRect() const { return labelRowRect(); }

private:
    void setHovering(bool hovering);

    Configuration m_configuration;
    bool m_hovering = false;
    bool m_pressed = false;
};

/// The header of a picker group: a divider (invisible with no top padding, still in place),
/// then a button `topPadding` + 25 high whose label row carries the category's symbol, title,
/// count and chevron, on `browserBackground`.
class RuleComponentPickerGroupHeader final : public RulePickerHeaderRow {
    Q_OBJECT
public:
    RuleComponentPickerGroupHeader(Configuration configuration, QString symbolName, qreal topPadding,
                                   QWidget* parent = nullptr);

    /// The height for a top padding: the divider's point and the button.
    static int heightFor(qreal topPadding);
    const QString& symbolName() const { return m_symbolName; }
    /// The padded button below the divider.
    QRectF buttonRect() const;
    QRectF labelRowRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    int fixedHeight() const override { return heightFor(m_topPadding); }
    QRectF hoverRect() const override { return buttonRect(); }

private:
    QString m_symbolName;
    qreal m_topPadding;
};

/// The header of a per-application subgroup: the application's icon (found by its identifier;
/// "app.dashed" until then or without one), title, count and chevron, 6 points above and
/// below. Keeps the arrow pointer.
class RuleComponentPickerSubgroupHeader final : public RulePickerHeaderRow {
    Q_OBJECT
public:
    /// Finds the path of an application by its identifier; none when unknown.
    using ApplicationLookup = std::function<std::optional<QString>(const QString& bundleIdentifier)>;

    RuleComponentPickerSubgroupHeader(Configuration configuration, std::optional<QString> bundleIdentifier,
                                      ApplicationLookup lookup, ApplicationIconCache* icons,
                                      QWidget* parent = nullptr);

    static int fixedHeightValue();
    const std::optional<QString>& applicationPath() const { return m_applicationPath; }
    RuleApplicationIcon* applicationIcon() const { return m_icon; }
    QRectF labelRowRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    int fixedHeight() const override { return fixedHeightValue(); }
    QRectF hoverRect() const override { return labelRowRect(); }

private:
    void lookUpApplication();

    std::optional<QString> m_bundleIdentifier;
    ApplicationLookup m_lookup;
    QPointer<ApplicationIconCache> m_icons;
    std::optional<QString> m_applicationPath;
    RuleApplicationIcon* m_icon = nullptr;
};

} // namespace mivo
