#include "ui/component_picker/rule_component_picker_groups.h"

#include "shared/ordinal_compare.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_views/rule_picker_group_icon.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mivo {

namespace {

constexpr qreal kHorizontalPadding = 12;
constexpr qreal kRowSpacing = 5;
constexpr qreal kCountWidth = 24;
constexpr qreal kChevronSide = 12;
constexpr qreal kSubgroupVerticalPadding = 6;
constexpr qreal kSubgroupIconSide = 16;

qint64 subgroupSortKey(const RuleComponentPickerSubgroup& subgroup) {
    return subgroup.sortOrder.value_or(std::numeric_limits<qint64>::max());
}

} // namespace

QList<RuleComponentDefinition> RuleComponentPickerGroup::ungroupedDefinitions() const {
    QList<RuleComponentDefinition> result;
    for (const RuleComponentDefinition& definition : definitions) {
        if (!definition.pickerGroup) {
            result.append(definition);
        }
    }
    return result;
}

QList<RuleComponentPickerSubgroup> RuleComponentPickerGroup::subgroups() const {
    QList<RuleComponentPickerSubgroup> result;
    for (const RuleComponentDefinition& definition : definitions) {
        if (!definition.pickerGroup) {
            continue;
        }
        const QString& name = *definition.pickerGroup;
        const auto existing = std::find_if(result.begin(), result.end(), [&](const auto& subgroup) {
            return ordinalCompare(subgroup.title, name) == 0;
        });
        if (existing != result.end()) {
            existing->definitions.append(definition);
        } else {
            result.append(
                {title + QLatin1Char('/') + name, name, definition.pickerGroupSortOrder, {definition}});
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        const qint64 left = subgroupSortKey(a);
        const qint64 right = subgroupSortKey(b);
        if (left != right) {
            return left < right;
        }
        return ordinalCompare(a.title, b.title) < 0;
    });
    return result;
}

QString pickerGroupHeaderSymbol(const QList<RuleComponentDefinition>& definitions, RuleNodeKind nodeKind) {
    const QString fallback = RuleNodeKindStyle::of(nodeKind, AppPalette::light()).symbolName;
    if (definitions.isEmpty()) {
        return fallback;
    }
    return RulePickerGroupIcon::systemImageName(definitions.first(), fallback).value_or(fallback);
}

QString pickerHeaderCountText(qsizetype count) { return QLocale().toString(qlonglong(count)); }

RulePickerHeaderRow::RulePickerHeaderRow(Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration)) {
    UiEnvironment::onChange(*this, [this] { update(); });
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RulePickerHeaderRow::sizeHint() const { return QSize(260, fixedHeight()); }

void RulePickerHeaderRow::paintRow(QPainter& painter, const Look& look) const {
    const AppPalette palette = appPaletteOf(this);
    const QRectF row = labelRowRect();
    const qreal centerY = row.center().y();
    qreal x = row.left() + look.iconWidth + kRowSpacing;

    // Count and chevron sit at the trailing edge; the title takes what is left.
    const QRectF chevron(row.right() - kChevronSide, centerY - kChevronSide / 2, kChevronSide, kChevronSide);
    const QRectF count(chevron.left() - kRowSpacing - kCountWidth, row.top(), kCountWidth, row.height());
    QFont titleFont = systemFont(look.titleSize, QFont::DemiBold);
    if (look.titleTracking != 0) {
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, look.titleTracking);
    }
    const qreal titleWidth = std::max<qreal>(0, count.left() - 8 - x);
    painter.setFont(titleFont);
    painter.setPen(
        withOpacity(palette.secondaryText, m_hovering ? look.titleOpacity.first : look.titleOpacity.second));
    painter.drawText(QRectF(x, row.top(), titleWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_configuration.title, Qt::ElideRight, titleWidth));

    QFont countFont = systemFont(12);
    painter.setFont(countFont);
    painter.setPen(
        withOpacity(palette.secondaryText, m_hovering ? look.countOpacity.first : look.countOpacity.second));
    painter.drawText(count, Qt::AlignRight | Qt::AlignVCenter, pickerHeaderCountText(m_configuration.count));

    painter.save();
    painter.translate(chevron.center());
    if (m_configuration.isExpanded) {
        painter.rotate(90);
    }
    const qreal symbol = 9;
    paintSymbol(painter, QRectF(-symbol / 2, -symbol / 2, symbol, symbol), u"chevron.right",
                withOpacity(palette.secondaryText,
                            m_hovering ? look.chevronOpacity.first : look.chevronOpacity.second));
    painter.restore();
}

void RulePickerHeaderRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && clickRect().contains(event->position());
    event->setAccepted(m_pressed);
}

void RulePickerHeaderRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = std::exchange(m_pressed, false);
    if (!wasPressed || event->button() != Qt::LeftButton || !clickRect().contains(event->position())) {
        event->ignore();
        return;
    }
    if (m_configuration.toggleExpansion) {
        const std::function<void()> toggle = m_configuration.toggleExpansion;
        toggle();
    }
}

void RulePickerHeaderRow::mouseMoveEvent(QMouseEvent* event) {
    setHovering(hoverRect().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void RulePickerHeaderRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void RulePickerHeaderRow::setHovering(bool hovering) {
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

RuleComponentPickerGroupHeader::RuleComponentPickerGroupHeader(Configuration configuration,
                                                               QString symbolName, qreal topPadding,
                                                               QWidget* parent)
    : RulePickerHeaderRow(std::move(configuration), parent)
    , m_symbolName(std::move(symbolName))
    , m_topPadding(topPadding) {
    setFixedHeight(heightFor(topPadding));
}

int RuleComponentPickerGroupHeader::heightFor(qreal topPadding) {
    return int(std::ceil(1 + topPadding + 25));
}

QRectF RuleComponentPickerGroupHeader::buttonRect() const { return QRectF(0, 1, width(), m_topPadding + 25); }

QRectF RuleComponentPickerGroupHeader::labelRowRect() const {
    const QRectF button = buttonRect();
    return QRectF(kHorizontalPadding, button.top() + m_topPadding,
                  std::max<qreal>(0, width() - 2 * kHorizontalPadding), button.height() - m_topPadding - 10);
}

void RuleComponentPickerGroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    painter.fillRect(rect(), palette.browserBackground);
    if (m_topPadding > 0) {
        painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(palette.secondaryText, 0.1));
    }
    const QRectF row = labelRowRect();
    // The group symbol: 12 square with 4 before it.
    const QRectF icon(row.left() + 4, row.center().y() - 6, 12, 12);
    paintSymbol(painter, icon, m_symbolName, withOpacity(palette.secondaryText, isHovering() ? 0.92 : 0.74));
    Look look;
    look.titleTracking = 0.2;
    paintRow(painter, look);
}

RuleComponentPickerSubgroupHeader::RuleComponentPickerSubgroupHeader(Configuration configuration,
                                                                     std::optional<QString> bundleIdentifier,
                                                                     ApplicationLookup lookup,
                                                                     ApplicationIconCache* icons,
                                                                     QWidget* parent)
    : RulePickerHeaderRow(std::move(configuration), parent)
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_lookup(std::move(lookup))
    , m_icons(icons) {
    setFixedHeight(fixedHeightValue());
    setCursor(Qt::ArrowCursor);
    // The lookup runs once the header is on its way to the screen, not while it is built.
    QTimer::singleShot(0, this, &RuleComponentPickerSubgroupHeader::lookUpApplication);
}

int RuleComponentPickerSubgroupHeader::fixedHeightValue() {
    const qreal line = QFontMetricsF(systemFont(12.5, QFont::DemiBold)).height();
    return int(std::ceil(2 * kSubgroupVerticalPadding + std::max(kSubgroupIconSide, line)));
}

QRectF RuleComponentPickerSubgroupHeader::labelRowRect() const {
    return QRectF(0, kSubgroupVerticalPadding, width(), height() - 2 * kSubgroupVerticalPadding);
}

void RuleComponentPickerSubgroupHeader::lookUpApplication() {
    std::optional<QString> path;
    if (m_bundleIdentifier && m_lookup) {
        path = m_lookup(*m_bundleIdentifier);
    }
    m_applicationPath = path;
    if (path && !m_icon) {
        m_icon = new RuleApplicationIcon(m_icons, path, kSubgroupIconSide, 2, this);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->show();
        resizeEvent(nullptr);
    } else if (m_icon) {
        m_icon->setPath(path);
        m_icon->setVisible(path.has_value());
    }
    update();
}

void RuleComponentPickerSubgroupHeader::resizeEvent(QResizeEvent*) {
    if (m_icon) {
        const QRectF row = labelRowRect();
        m_icon->setGeometry(int(row.left()), int(std::round(row.center().y() - kSubgroupIconSide / 2)),
                            int(kSubgroupIconSide), int(kSubgroupIconSide));
    }
}

void RuleComponentPickerSubgroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    const QRectF row = labelRowRect();
    if (!m_applicationPath) {
        const QRectF frame(row.left(), row.center().y() - kSubgroupIconSide / 2, kSubgroupIconSide,
                           kSubgroupIconSide);
        const qreal symbol = 11;
        paintSymbol(painter,
                    QRectF(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol, symbol),
                    u"app.dashed", withOpacity(palette.secondaryText, isHovering() ? 0.88 : 0.68));
    }
    Look look;
    look.titleSize = 12.5;
    look.titleOpacity = {0.88, 0.68};
    look.chevronOpacity = {0.68, 0.46};
    paintRow(painter, look);
}

} // namespace mivo
