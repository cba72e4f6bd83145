#include "ui/component_picker/rule_condition_variable_picker_pane.h"

#include "platform/settings.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "ui/component_picker/rule_condition_match_mode_switch.h"
#include "ui/component_picker/rule_condition_variable_card.h"
#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_picker/rule_picker_pane_parts.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mivo {

namespace {

using namespace std::chrono_literals;
namespace sections = conditionVariableSections;

constexpr auto kSearchRefreshDelay = 120ms;
constexpr auto kFocusDelay = 300ms;
constexpr qreal kTabBarHeight = 30;
constexpr qreal kTabBarInset = 2;

RuleConditionVariableTab tabOf(RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::common:
        return RuleConditionVariableTab::common;
    case RuleVariableReference::Source::trigger:
        return RuleConditionVariableTab::trigger;
    case RuleVariableReference::Source::action:
        return RuleConditionVariableTab::action;
    }
    return RuleConditionVariableTab::common;
}

/// A still picture drawn at an opacity, deaf to the pointer.
class FadingPicture final : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

RuleConditionVariableTabBar::RuleConditionVariableTabBar(std::function<void(RuleConditionVariableTab)> select,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_select(std::move(select)) {
    setFixedHeight(int(kTabBarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The same slide as the condition node's AND/OR switch.
    m_slide.setDuration(RuleConditionMatchModeSwitch::animationMilliseconds);
    m_slide.setEasingCurve(RuleConditionMatchModeSwitch::animationCurve());
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_slide.state() == QAbstractAnimation::Running) {
            m_position = value.toReal();
            update();
        }
    });
}

void RuleConditionVariableTabBar::setTabs(QList<RuleConditionVariableTab> tabs,
                                          RuleConditionVariableTab selected, bool animated) {
    if (tabs == m_tabs && selected == m_selected) {
        return;
    }
    m_tabs = std::move(tabs);
    m_selected = selected;
    // At the start when its tab is not offered.
    const qreal target = qreal(std::max<qsizetype>(0, m_tabs.indexOf(m_selected)));
    m_slide.stop();
    if (animated && target != m_position) {
        m_slide.setStartValue(m_position);
        m_slide.setEndValue(target);
        m_slide.start();
    } else {
        m_position = target;
    }
    update();
}

QRectF RuleConditionVariableTabBar::selectionRect() const {
    if (m_tabs.isEmpty()) {
        return {};
    }
    const QRectF bar = barRect();
    const qreal segment = bar.width() / m_tabs.size();
    return QRectF(bar.left() + m_position * segment, bar.top(), segment, bar.height());
}

QSize RuleConditionVariableTabBar::sizeHint() const { return QSize(266, int(kTabBarHeight)); }

QRectF RuleConditionVariableTabBar::barRect() const {
    return QRectF(rect()).adjusted(kTabBarInset, kTabBarInset, -kTabBarInset, -kTabBarInset);
}

QRectF RuleConditionVariableTabBar::segmentRect(RuleConditionVariableTab tab) const {
    const qsizetype index = m_tabs.indexOf(tab);
    if (index < 0) {
        return {};
    }
    const QRectF bar = barRect();
    const qreal segment = bar.width() / m_tabs.size();
    return QRectF(bar.left() + index * segment, bar.top(), segment, bar.height());
}

void RuleConditionVariableTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    painter.fillPath(capsule, withOpacity(palette.secondaryText, 0.07));
    painter.strokePath(capsule, QPen(withOpacity(palette.border, 0.66), 1));

    // The selection capsule lies behind the segments.
    if (!m_tabs.isEmpty()) {
        const QRectF selection = selectionRect();
        QPainterPath selected;
        selected.addRoundedRect(selection, selection.height() / 2, selection.height() / 2);
        painter.fillPath(selected.translated(0, 1), QColor(0, 0, 0, int(255 * 0.09)));
        painter.fillPath(selected, palette.cardBackground);
    }
    painter.setFont(systemFont(11, QFont::Medium));
    for (int i = 0; i < m_tabs.size(); ++i) {
        const RuleConditionVariableTab tab = m_tabs[i];
        const QRectF segment = segmentRect(tab);
        painter.setPen(tab == m_selected ? palette.conditionMatchModeActiveForeground
                                         : palette.conditionMatchModeInactiveForeground);
        painter.drawText(segment.translated(0, 0.5), Qt::AlignCenter, conditionVariableTabTitle(tab));
        // Separators after Common, and after Trigger while Action follows.
        if (i + 1 < m_tabs.size()) {
            const qreal x = segment.right() - 1.5;
            painter.fillRect(QRectF(x, segment.center().y() - 7, 1, 14), withOpacity(palette.border, 0.58));
        }
    }
}

void RuleConditionVariableTabBar::mouseReleaseEvent(QMouseEvent* event) {
    for (RuleConditionVariableTab tab : m_tabs) {
        if (segmentRect(tab).contains(event->position())) {
            if (tab != m_selected && m_select) {
                m_select(tab);
            }
            return;
        }
    }
}

RuleConditionVariablePickerPane::RuleConditionVariablePickerPane(RulePickerPaneServices services,
                                                                 RuleVariableScope scope, Callbacks callbacks,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_scope(std::move(scope))
    , m_callbacks(std::move(callbacks)) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    RuleNodeEditorPickerHeaderConfiguration header;
    header.title = QStringLiteral("Select Variable");
    header.requestTooltip = QStringLiteral("Can't find a variable? Click to email us.");
    m_header = makePickerPaneHeader(m_services, std::move(header), m_analytics, [this] {
        if (m_callbacks.back) {
            m_callbacks.back();
        }
    });
    column->addWidget(m_header);

    m_searchField = makePickerSearchField(QStringLiteral("Search Variables"));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(12, 0, 12, 6);
    fieldRow->addWidget(m_searchField);
    column->addLayout(fieldRow);
    connect(m_searchField, &AutomationTextField::textChanged, this, [this] {
        scheduleSearchRefresh();
        scheduleSearchAnalytics();
    });

    m_tabBar = new RuleConditionVariableTabBar([this](VariableTab tab) { selectTab(tab); });
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 0, 12, 6);
    tabRow->addWidget(m_tabBar);
    column->addLayout(tabRow);

    m_description = new RulePickerPaletteText(QString(), systemFont(12),
                                              [](const AppPalette& palette) { return palette.tertiaryText; });
    m_description->setWordWrap(true);
    m_description->setContentsMargins(12, 0, 12, 10);
    column->addWidget(m_description);

    m_listColumn = new QVBoxLayout;
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listColumn, 1);
    // The list area changes tabs with the capsule's timing.
    m_listTransition.setDuration(RuleConditionMatchModeSwitch::animationMilliseconds);
    m_listTransition.setEasingCurve(RuleConditionMatchModeSwitch::animationCurve());
    m_listTransition.setStartValue(1.0);
    m_listTransition.setEndValue(0.0);
    connect(&m_listTransition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* picture = static_cast<FadingPicture*>(m_outgoingList.data())) {
            picture->setOpacity(value.toReal());
        }
    });
    connect(&m_listTransition, &QAbstractAnimation::finished, this, [this] {
        if (m_outgoingList) {
            m_outgoingList->hide();
            m_outgoingList->deleteLater();
        }
    });
    m_tabBar->setTabs(availableTabs(), m_selectedTab);
    rebuildList();
}

RuleConditionVariablePickerPane::~RuleConditionVariablePickerPane() = default;

QList<RuleConditionVariableTab> RuleConditionVariablePickerPane::availableTabs() const {
    return sections::availableTabs(m_scope);
}

std::optional<RuleConditionVariableTab> RuleConditionVariablePickerPane::selectionTab() const {
    if (!m_reference) {
        return std::nullopt;
    }
    const VariableTab tab = tabOf(m_reference->source);
    if (tab == VariableTab::action && m_scope.actionVariableGroups.isEmpty()) {
        return std::nullopt;
    }
    return tab;
}

QString RuleConditionVariablePickerPane::searchText() const { return m_searchField->text(); }

void RuleConditionVariablePickerPane::setSearchText(const QString& text) { m_searchField->setText(text); }

void RuleConditionVariablePickerPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appear();
}

void RuleConditionVariablePickerPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appPaletteOf(this).inspectorBackground);
}

void RuleConditionVariablePickerPane::appear() {
    if (m_didAppear) {
        return;
    }
    m_didAppear = true;
    const QString stored =
        m_services.settings ? m_services.settings->stringValue(selectedTabSettingsKey) : QString();
    const VariableTab tab = conditionVariableTabFromRawValue(stored).value_or(VariableTab::common);
    m_selectedTab =
        tab == VariableTab::action && m_scope.actionVariableGroups.isEmpty() ? VariableTab::common : tab;
    m_tabBar->setTabs(availableTabs(), m_selectedTab);
    refreshDisplayedGroups();
    rebuildList();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isReadyForTabAnimation = true;
            prepareSelection();
        },
        Qt::QueuedConnection);
}

void RuleConditionVariablePickerPane::normalizeSelectedTab() {
    if (m_selectedTab == VariableTab::action && m_scope.actionVariableGroups.isEmpty()) {
        setSelectedTab(VariableTab::common);
    }
}

void RuleConditionVariablePickerPane::selectTab(VariableTab tab) {
    if (availableTabs().contains(tab)) {
        setSelectedTab(tab);
    }
}

void RuleConditionVariablePickerPane::setSelectedTab(VariableTab tab) {
    if (tab == m_selectedTab) {
        return;
    }
    m_selectedTab = tab;
    if (m_services.settings) {
        m_services.settings->setValue(selectedTabSettingsKey, rawValue(tab));
    }
    m_tabBar->setTabs(availableTabs(), m_selectedTab, m_isReadyForTabAnimation);
    if (m_isReadyForTabAnimation) {
        fadeOutListArea();
    }
    refreshDisplayedGroups();
    rebuildList();
    if (m_isVisible && m_reference && selectionTab() == tab) {
        prepareSelection();
    }
}

void RuleConditionVariablePickerPane::setScope(RuleVariableScope scope) {
    if (scope == m_scope) {
        return;
    }
    m_scope = std::move(scope);
    normalizeSelectedTab();
    m_tabBar->setTabs(availableTabs(), m_selectedTab);
    refreshDisplayedGroups();
    pushToList();
}

void RuleConditionVariablePickerPane::setSelectedVariableReference(
    std::optional<RuleVariableReference> reference) {
    if (reference == m_reference) {
        return;
    }
    m_reference = std::move(reference);
    const std::optional<VariableTab> tab = selectionTab();
    if (tab && *tab != m_selectedTab) {
        setSelectedTab(*tab);
    } else {
        m_list->reload(); // the selected card changed
        prepareSelection();
    }
}

void RuleConditionVariablePickerPane::setPaneVisible(bool visible) {
    if (visible == m_isVisible) {
        return;
    }
    m_isVisible = visible;
    const qint64 request = ++m_searchFocusRequestID;
    if (!visible) {
        m_searchField->setFocused(false);
        m_analytics.cancelSearch();
        m_searchRefreshTask.stop();
        m_focusTask.stop();
        return;
    }
    m_analytics.showingStarted();
    normalizeSelectedTab();
    const std::optional<VariableTab> tab = selectionTab();
    if (!tab || *tab == m_selectedTab) {
        prepareSelection();
    } else {
        setSelectedTab(*tab);
    }
    m_focusTask = m_services.clock->startTimer(kFocusDelay, [this, request] {
        if (m_isVisible && request == m_searchFocusRequestID) {
            m_searchField->setFocused(true);
            // The last search stays, selected: the next one typed replaces it.
            m_searchField->lineEdit()->selectAll();
        }
    });
}

void RuleConditionVariablePickerPane::refreshDisplayedGroups() {
    ++m_sectionBuilds;
    m_displayedGroups = sections::variableGroups(m_selectedTab, m_scope, searchText());
    const std::optional<QString> description = sections::descriptionText(m_selectedTab);
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
}

void RuleConditionVariablePickerPane::prepareSelection() {
    if (!m_isVisible || !m_reference) {
        return;
    }
    if (m_reference->source == RuleVariableReference::Source::action &&
        m_scope.actionVariableGroups.isEmpty()) {
        return;
    }
    const VariableTab tab = tabOf(m_reference->source);
    if (tab != m_selectedTab) {
        setSelectedTab(tab); // which prepares the selection on the new tab
        return;
    }
    if (searchText().isEmpty()) {
        revealSelection(tab);
        return;
    }
    m_isPreparingSelection = true;
    setSearchText(QString());
    QMetaObject::invokeMethod(
        this, [this, tab] { revealSelection(tab); }, Qt::QueuedConnection);
}

void RuleConditionVariablePickerPane::revealSelection(VariableTab tab) {
    if (m_reference) {
        bool found = false;
        for (const VariableGroup& group : sections::variableGroups(tab, m_scope, searchText())) {
            for (const RuleAvailableVariable& variable : group.variables) {
                if (variable.reference == *m_reference) {
                    m_expandedSectionIDs.insert(group.id);
                    found = true;
                    break;
                }
            }
            if (found) {
                break;
            }
        }
    }
    m_didApplyInitialSelectionPosition = false;
    ++m_initialScrollToken;
    m_list->setExpandedGroupIDs(m_expandedSectionIDs);
    m_list->setInitialScrollToken(m_initialScrollToken);
}

void RuleConditionVariablePickerPane::applyInitialScroll(VariableTab tab) {
    if (!m_isVisible || m_selectedTab != tab || m_didApplyInitialSelectionPosition || !m_reference) {
        return;
    }
    const QList<VariableGroup> groups = sections::variableGroups(tab, m_scope, searchText());
    std::optional<QString> sectionID;
    for (const VariableGroup& group : groups) {
        for (const RuleAvailableVariable& variable : group.variables) {
            if (variable.reference == *m_reference) {
                sectionID = group.id;
                break;
            }
        }
        if (sectionID) {
            break;
        }
    }
    if (!sectionID) {
        return;
    }
    const bool isLast = !groups.isEmpty() && groups.last().variables.last().reference == *m_reference;
    const QPointF anchor = isLast ? QPointF(0.5, 1) : QPointF(0.5, 0.5);
    const QString row = sections::rowID(*m_reference);
    QMetaObject::invokeMethod(
        this,
        [this, id = *sectionID, row, anchor] {
            m_list->scrollToGroup(id);
            QMetaObject::invokeMethod(
                this,
                [this, row, anchor] {
                    m_list->scrollToRow(row, anchor);
                    m_didApplyInitialSelectionPosition = true;
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RuleConditionVariablePickerPane::scheduleSearchRefresh() {
    m_searchRefreshTask.stop();
    const QString query = searchText();
    const VariableTab tab = m_selectedTab;
    // Only the refresh that the clearing for a reveal starts is marked; any later change
    // replaces it.
    const bool marked = std::exchange(m_isPreparingSelection, false);
    m_searchRefreshTask = m_services.clock->startTimer(kSearchRefreshDelay, [this, query, tab, marked] {
        if (searchText() != query || m_selectedTab != tab) {
            return;
        }
        refreshDisplayedGroups();
        if (!marked) {
            m_expandedSectionIDs.clear();
            for (const VariableGroup& group : m_displayedGroups) {
                m_expandedSectionIDs.insert(group.id);
            }
            ++m_scrollToTopToken;
        }
        pushToList();
    });
}

void RuleConditionVariablePickerPane::scheduleSearchAnalytics() {
    m_analytics.scheduleSearch(*m_services.clock, searchText(), [this]() -> std::optional<qint64> {
        if (!m_isVisible) {
            return std::nullopt;
        }
        qint64 count = 0;
        for (const VariableGroup& group : m_displayedGroups) {
            count += group.variables.size();
        }
        return count;
    });
}

void RuleConditionVariablePickerPane::fadeOutListArea() {
    if (!isVisible()) {
        return; // nobody sees the change
    }
    if (layout()) {
        layout()->activate(); // the list may not have been placed since the last change
    }
    QRect area = m_list->geometry();
    if (m_description->isVisible()) {
        area = area.united(m_description->geometry());
    }
    // Taken from the pane, so a picture still fading is part of it: a second change
    // mid-fade starts from what shows.
    auto* picture = new FadingPicture(grab(area), this);
    m_listTransition.stop();
    if (m_outgoingList) {
        m_outgoingList->hide();
        m_outgoingList->deleteLater();
    }
    m_outgoingList = picture;
    picture->setGeometry(area);
    picture->show();
    picture->raise();
    m_listTransition.start();
}

void RuleConditionVariablePickerPane::rebuildList() {
    // The list belongs to one tab: a change of tab starts a fresh list, scroll and all.
    if (m_list) {
        m_listColumn->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    const VariableTab tab = m_selectedTab;
    RuleCollapsibleStickyGroupList::Delegate delegate;
    delegate.header = [this](int section, bool expanded, std::function<void()> toggle) -> QWidget* {
        const VariableGroup& group = m_displayedGroups[section];
        return new RuleConditionVariableSectionHeader(
            {group.title, group.variables.size(), expanded, std::move(toggle)});
    };
    delegate.headerHeight = [](int, int) {
        return RuleConditionVariableSectionHeader::fixedHeightValue();
    };
    delegate.headerContent = [this](int section) {
        const VariableGroup& group = m_displayedGroups[section];
        return QString::number(group.variables.size()) + QLatin1Char(' ') + group.title;
    };
    delegate.rows = [this](int section) {
        return sectionRows(section);
    };
    delegate.emptyState = [this](QSize size) {
        return makeEmptyState(size);
    };
    delegate.initialScroll = [this, tab](RuleCollapsibleStickyGroupList&) {
        applyInitialScroll(tab);
    };
    m_list = new RuleCollapsibleStickyGroupList(std::move(delegate));
    connect(m_list, &RuleCollapsibleStickyGroupList::expandedGroupIDsChanged, this,
            [this](const QSet<QString>& ids) { m_expandedSectionIDs = ids; });
    pushToList();
    m_list->setScrollToTopToken(m_scrollToTopToken);
    m_list->setInitialScrollToken(m_initialScrollToken);
    m_listColumn->addWidget(m_list);
    m_list->show(); // at once, not on the layout's next turn
    if (m_outgoingList) {
        m_outgoingList->raise();
    }
}

void RuleConditionVariablePickerPane::pushToList() {
    QStringList ids;
    for (const VariableGroup& group : m_displayedGroups) {
        ids.append(group.id);
    }
    m_list->setGroups(ids, m_expandedSectionIDs);
    m_list->setScrollToTopToken(m_scrollToTopToken);
}

QList<RuleStickyGroupListRow> RuleConditionVariablePickerPane::sectionRows(int section) {
    QList<RuleStickyGroupListRow> rows;
    if (section < 0 || section >= m_displayedGroups.size()) {
        return rows;
    }
    const QList<RuleAvailableVariable>& variables = m_displayedGroups[section].variables;
    for (int index = 0; index < variables.size(); ++index) {
        const RuleAvailableVariable& variable = variables[index];
        RuleConditionVariableCard::Configuration card;
        card.variable = variable;
        card.isSelected = m_reference && *m_reference == variable.reference;
        card.action = [this, variable] {
            if (m_callbacks.select) {
                m_callbacks.select(variable);
            }
        };
        card.analyticsTargetKey = variable.reference.key;
        card.analyticsTargetTitle = sections::analyticsTargetTitle(variable, m_services.catalog);
        RuleStickyGroupListRow row;
        row.id = sections::rowID(variable.reference);
        row.contentKey = card.isSelected ? QStringLiteral("selected") : QString();
        row.margins = QMargins(12, index == 0 ? 2 : 0, 12, index + 1 == variables.size() ? 10 : 8);
        row.height = [variable, selected = card.isSelected](int width) {
            return RuleConditionVariableCard::measuredHeight(variable, selected, width);
        };
        row.make = [this, card] {
            return new RuleConditionVariableCard(card, m_services.permissions);
        };
        rows.append(std::move(row));
    }
    return rows;
}

QWidget* RuleConditionVariablePickerPane::makeEmptyState(QSize size) {
    const bool searching = !searchText().isEmpty();
    QList<RulePickerEmptyStateLink> links;
    if (searching) {
        links.append({QStringLiteral("Show All"), [this] {
                          setSearchText(QString());
                      }});
    }
    return makePickerEmptyState(size,
                                appUIText(searching ? QStringLiteral("No Variables Found")
                                                    : QStringLiteral("No Variables Available")),
                                13, links);
}

void RuleConditionVariablePickerPane::trackRequestHover() { m_analytics.trackRequestHover(); }

void RuleConditionVariablePickerPane::trackRequestClick() { m_analytics.trackRequestClick(); }

} // namespace mivo
