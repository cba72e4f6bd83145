#include "ui/component_picker/rule_node_block_picker_pane.h"

#include "engine/applications/rule_application_runtime_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "ui/component_picker/rule_collapsible_sticky_group_list.h"
#include "ui/component_picker/rule_component_picker_list.h"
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
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

using namespace std::chrono_literals;

constexpr auto kSearchRefreshDelay = 120ms;
constexpr auto kFocusDelay = 300ms;
constexpr int kRowPadding = 12;

QString kindArticle(RuleNodeKind kind) {
    return kind == RuleNodeKind::action ? QStringLiteral("an") : QStringLiteral("a");
}

std::optional<RuleComponentKind> componentKind(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return RuleComponentKind::trigger;
    case RuleNodeKind::action:
        return RuleComponentKind::action;
    case RuleNodeKind::condition:
        break;
    }
    return std::nullopt;
}

bool holdsKey(const QList<RuleComponentDefinition>& definitions, const RuleComponentKey& key) {
    return std::any_of(definitions.cbegin(), definitions.cend(),
                       [&](const RuleComponentDefinition& definition) { return definition.key == key; });
}

} // namespace

RuleNodeBlockPickerPane::RuleNodeBlockPickerPane(RulePickerPaneServices services,
                                                 RuleNodeBlockPickerTarget target, Callbacks callbacks,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_target(target)
    , m_callbacks(std::move(callbacks)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    RuleNodeEditorPickerHeaderConfiguration header;
    header.title = m_target.nodeKindTitle();
    header.requestTitle = requestTitle(m_target.nodeKind);
    header.requestTooltip = requestTooltip(m_target.nodeKind);
    m_header = makePickerPaneHeader(m_services, std::move(header), m_analytics, [this] {
        if (m_callbacks.back) {
            m_callbacks.back();
        }
    });
    column->addWidget(m_header);

    m_searchField = makePickerSearchField(searchPlaceholder(m_target.nodeKind));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(12, 8, 12, 8);
    fieldRow->addWidget(m_searchField);
    column->addLayout(fieldRow);
    connect(m_searchField, &AutomationTextField::textChanged, this, [this] { handleSearchTextChange(); });

    RuleCollapsibleStickyGroupList::Delegate delegate;
    delegate.header = [this](int group, bool expanded, std::function<void()> toggle) {
        return makeGroupHeader(group, expanded, std::move(toggle));
    };
    delegate.headerHeight = [](int, int) {
        return RuleComponentPickerGroupHeader::heightFor(10);
    };
    delegate.headerContent = [this](int group) {
        // The count and, through the first component, the symbol.
        const RuleComponentPickerGroup& holder = m_definitionGroups[group];
        return QString::number(holder.definitions.size()) + QLatin1Char(' ') +
               (holder.definitions.isEmpty() ? QString() : holder.definitions.first().key.rawValue());
    };
    delegate.rows = [this](int group) {
        return groupRows(group);
    };
    delegate.emptyState = [this](QSize size) {
        return makeEmptyState(size);
    };
    delegate.initialScroll = [this](RuleCollapsibleStickyGroupList&) {
        applyInitialScroll();
    };
    delegate.preparedRows = [this] {
        return preparedCardRows();
    };
    m_list = new RuleCollapsibleStickyGroupList(std::move(delegate));
    connect(m_list, &RuleCollapsibleStickyGroupList::expandedGroupIDsChanged, this,
            [this](const QSet<QString>& ids) { m_expandedGroupIDs = ids; });
    column->addWidget(m_list, 1);
}

RuleNodeBlockPickerPane::~RuleNodeBlockPickerPane() = default;

QString RuleNodeBlockPickerPane::requestTitle(RuleNodeKind kind) {
    return QStringLiteral("Request ") + kindArticle(kind) + QLatin1Char(' ') + storedString(kind);
}

QString RuleNodeBlockPickerPane::requestTooltip(RuleNodeKind kind) {
    return QStringLiteral("Need another ") + storedString(kind) + QStringLiteral("? Click to email us.");
}

QString RuleNodeBlockPickerPane::searchPlaceholder(RuleNodeKind kind) {
    return QStringLiteral("Search ") + capitalizedNodeKindWord(kind);
}

QString RuleNodeBlockPickerPane::emptyStateMessage(RuleNodeKind kind) {
    return appUIText(QStringLiteral("No %1s matched your search.")).arg(storedString(kind));
}

QList<RuleComponentPickerGroup>
RuleNodeBlockPickerPane::makeDefinitionGroups(const RuleComponentCatalog& catalog, RuleNodeKind kind,
                                              const QString& query) {
    const std::optional<RuleComponentKind> wanted = componentKind(kind);
    if (!wanted) {
        return {};
    }
    QList<RuleComponentPickerGroup> groups;
    for (const RuleComponentDefinition& definition : catalog.search(wanted, query)) {
        const QString& category = definition.category.rawValue;
        if (!groups.isEmpty() && groups.last().title == category) {
            groups.last().definitions.append(definition);
        } else {
            groups.append({category, category, {definition}});
        }
    }
    return groups;
}

void RuleNodeBlockPickerPane::setTarget(RuleNodeBlockPickerTarget target) {
    if (target == m_target) {
        return;
    }
    const bool kindChanged = target.nodeKind != m_target.nodeKind;
    m_target = target;
    m_header->setTitle(m_target.nodeKindTitle());
    if (kindChanged) {
        // Another kind lists other components: start over from the current text.
        m_hasGroups = false;
        ensureGroups();
        m_list->refreshPreparedRows();
    }
}

void RuleNodeBlockPickerPane::setSelectedBlockKey(std::optional<RuleComponentKey> key) {
    if (key == m_selectedBlockKey) {
        return;
    }
    m_selectedBlockKey = std::move(key);
    m_list->reload();
}

void RuleNodeBlockPickerPane::setPaneVisible(bool visible) {
    if (visible == m_isVisible) {
        return;
    }
    m_isVisible = visible;
    handleVisibilityChange(visible);
}

void RuleNodeBlockPickerPane::setPresentationRequestID(qint64 id) {
    if (id == m_presentationRequestID) {
        return;
    }
    m_presentationRequestID = id;
    handlePresentationRequest();
}

QString RuleNodeBlockPickerPane::searchText() const { return m_searchField->text(); }

void RuleNodeBlockPickerPane::setSearchText(const QString& text) { m_searchField->setText(text); }

QList<RuleComponentPickerGroup> RuleNodeBlockPickerPane::groupsFor(const QString& query) {
    ++m_catalogSearches;
    return makeDefinitionGroups(*m_services.catalog, m_target.nodeKind, query);
}

void RuleNodeBlockPickerPane::ensureGroups() {
    if (m_hasGroups) {
        return;
    }
    m_hasGroups = true;
    m_definitionGroups = groupsFor(searchText());
    showGroups();
}

void RuleNodeBlockPickerPane::showGroups() {
    QStringList ids;
    for (const RuleComponentPickerGroup& group : m_definitionGroups) {
        ids.append(group.id);
    }
    m_list->setGroups(ids, m_expandedGroupIDs);
    m_list->setScrollToTopToken(m_scrollsToTopToken);
}

void RuleNodeBlockPickerPane::showEvent(QShowEvent* event) {
    ensureGroups();
    QWidget::showEvent(event);
}

void RuleNodeBlockPickerPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appPaletteOf(this).inspectorBackground);
}

void RuleNodeBlockPickerPane::handleSearchTextChange() {
    scheduleSearchRefresh();
    scheduleSearchAnalytics();
}

void RuleNodeBlockPickerPane::scheduleSearchRefresh() {
    m_searchRefreshTask.stop();
    const QString query = searchText();
    m_searchRefreshTask =
        m_services.clock->startTimer(kSearchRefreshDelay, [this, query] { applySearchResults(query); });
}

void RuleNodeBlockPickerPane::applySearchResults(const QString& query) {
    if (searchText() != query) {
        return;
    }
    m_hasGroups = true;
    m_definitionGroups = groupsFor(query);
    if (m_isPreparingSelection) {
        finishPreparingSelection();
        return;
    }
    m_expandedGroupIDs.clear();
    m_expandedSubgroupIDs.clear();
    for (const RuleComponentPickerGroup& group : m_definitionGroups) {
        m_expandedGroupIDs.insert(group.id);
        for (const RuleComponentPickerSubgroup& subgroup : group.subgroups()) {
            m_expandedSubgroupIDs.insert(subgroup.id);
        }
    }
    ++m_scrollsToTopToken;
    showGroups();
}

void RuleNodeBlockPickerPane::scheduleSearchAnalytics() {
    // A change made while hidden is not the user's search.
    m_analytics.scheduleSearch(*m_services.clock, searchText(),
                               [this, wasVisible = m_isVisible]() -> std::optional<qint64> {
                                   if (!wasVisible) {
                                       return std::nullopt;
                                   }
                                   qint64 count = 0;
                                   for (const RuleComponentPickerGroup& group : m_definitionGroups) {
                                       count += group.definitions.size();
                                   }
                                   return count;
                               });
}

void RuleNodeBlockPickerPane::handlePresentationRequest() {
    ensureGroups();
    if (!m_selectedBlockKey) {
        finishPresentation();
        return;
    }
    if (searchText().isEmpty()) {
        expandSelectionContainers();
        m_didApplyInitialSelectionPosition = false;
        m_list->setExpandedGroupIDs(m_expandedGroupIDs);
        m_list->setInitialScrollToken(++m_initialScrollToken);
        return;
    }
    m_isPreparingSelection = true;
    setSearchText(QString());
}

void RuleNodeBlockPickerPane::finishPreparingSelection() {
    expandSelectionContainers();
    m_didApplyInitialSelectionPosition = false;
    ++m_initialScrollToken;
    m_isPreparingSelection = false;
    showGroups();
    m_list->setInitialScrollToken(m_initialScrollToken);
}

void RuleNodeBlockPickerPane::expandSelectionContainers() {
    const std::optional<int> group = groupContainingSelection();
    if (!group) {
        return;
    }
    const RuleComponentPickerGroup& holder = m_definitionGroups[*group];
    m_expandedGroupIDs.insert(holder.id);
    for (const RuleComponentPickerSubgroup& subgroup : holder.subgroups()) {
        if (holdsKey(subgroup.definitions, *m_selectedBlockKey)) {
            m_expandedSubgroupIDs.insert(subgroup.id);
            break;
        }
    }
}

std::optional<int> RuleNodeBlockPickerPane::groupContainingSelection() const {
    if (!m_selectedBlockKey) {
        return std::nullopt;
    }
    for (int index = 0; index < m_definitionGroups.size(); ++index) {
        if (holdsKey(m_definitionGroups[index].definitions, *m_selectedBlockKey)) {
            return index;
        }
    }
    return std::nullopt;
}

QPointF RuleNodeBlockPickerPane::selectionScrollAnchor() const {
    if (m_selectedBlockKey && !m_definitionGroups.isEmpty() &&
        !m_definitionGroups.last().definitions.isEmpty() &&
        m_definitionGroups.last().definitions.last().key == *m_selectedBlockKey) {
        return QPointF(0.5, 1);
    }
    return QPointF(0.5, 0.16);
}

void RuleNodeBlockPickerPane::applyInitialScroll() {
    if (m_didApplyInitialSelectionPosition) {
        return;
    }
    const std::optional<int> group = groupContainingSelection();
    if (!group) {
        finishPresentation();
        return;
    }
    const QString groupID = m_definitionGroups[*group].id;
    const QString key = m_selectedBlockKey->rawValue();
    const QPointF anchor = selectionScrollAnchor();
    QMetaObject::invokeMethod(
        this,
        [this, groupID, key, anchor] {
            m_list->scrollToGroup(groupID);
            QMetaObject::invokeMethod(
                this,
                [this, key, anchor] {
                    m_list->scrollToRow(key, anchor);
                    finishPresentation();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RuleNodeBlockPickerPane::finishPresentation() {
    const qint64 id = m_presentationRequestID;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            m_didApplyInitialSelectionPosition = true;
            if (m_callbacks.present) {
                m_callbacks.present(id);
            }
        },
        Qt::QueuedConnection);
}

void RuleNodeBlockPickerPane::handleVisibilityChange(bool visible) {
    const qint64 request = ++m_searchFocusRequestID;
    if (!visible) {
        m_searchField->setFocused(false);
        m_analytics.cancelSearch();
        m_searchRefreshTask.stop();
        m_focusTask.stop();
        return;
    }
    m_analytics.showingStarted();
    m_focusTask = m_services.clock->startTimer(kFocusDelay, [this, request] {
        if (request == m_searchFocusRequestID) {
            m_searchField->setFocused(true);
            // The last search stays, selected: the next one typed replaces it.
            m_searchField->lineEdit()->selectAll();
        }
    });
}

QList<RuleStickyGroupListRow> RuleNodeBlockPickerPane::groupRows(int groupIndex) {
    QList<RuleStickyGroupListRow> rows;
    if (groupIndex < 0 || groupIndex >= m_definitionGroups.size()) {
        return rows;
    }
    const RuleComponentPickerGroup& group = m_definitionGroups[groupIndex];
    const int spacing = m_target.nodeKind == RuleNodeKind::trigger ? 10 : 7;

    const auto appendCards = [&](const QList<RuleComponentDefinition>& definitions, int leading, int bottom,
                                 const QString& subgroupID) {
        for (int index = 0; index < definitions.size(); ++index) {
            RuleStickyGroupListRow row = cardRow(definitions[index]);
            row.margins = QMargins(leading, index == 0 ? 2 : 0, kRowPadding,
                                   index + 1 == definitions.size() ? bottom : spacing);
            if (!subgroupID.isEmpty()) {
                // A subgroup's cards come and go together, scaling from the subgroup's top.
                row.transition = RuleStickyRowTransition::scaleAndFade;
                row.transitionBlock = subgroupID;
            }
            rows.append(std::move(row));
        }
    };

    const QList<RuleComponentPickerSubgroup> subgroups = group.subgroups();
    const QList<RuleComponentDefinition> direct = group.ungroupedDefinitions();
    if (!direct.isEmpty()) {
        appendCards(direct, kRowPadding, subgroups.isEmpty() ? 10 : 4, QString());
    }
    for (const RuleComponentPickerSubgroup& subgroup : subgroups) {
        const bool expanded = m_expandedSubgroupIDs.contains(subgroup.id);
        RuleStickyGroupListRow header;
        header.id = subgroup.id;
        const std::optional<QString> bundle = subgroup.definitions.first().pickerGroupBundleIdentifier;
        header.contentKey = (expanded ? QStringLiteral("expanded ") : QStringLiteral("collapsed ")) +
                            QString::number(subgroup.definitions.size()) + QLatin1Char(' ') +
                            bundle.value_or(QString());
        header.margins = QMargins(kRowPadding + 8, 0, kRowPadding, 0);
        header.height = [](int) {
            return RuleComponentPickerSubgroupHeader::fixedHeightValue();
        };
        header.make = [this, subgroup, bundle, expanded] {
            RulePickerHeaderRow::Configuration configuration{subgroup.title, subgroup.definitions.size(),
                                                             expanded, [this, id = subgroup.id] {
                                                                 toggleSubgroup(id);
                                                             }};
            RuleComponentPickerSubgroupHeader::ApplicationLookup lookup;
            if (m_services.workspace && m_services.clock) {
                lookup = [workspace = m_services.workspace,
                          clock = m_services.clock](const QString& identifier) {
                    RuleApplicationReference reference;
                    reference.bundleIdentifier = identifier;
                    return RuleApplicationRuntimeSupport(*workspace, *clock).applicationURL(reference);
                };
            }
            return new RuleComponentPickerSubgroupHeader(std::move(configuration), bundle, std::move(lookup),
                                                         m_services.icons);
        };
        rows.append(std::move(header));
        if (expanded) {
            appendCards(subgroup.definitions, kRowPadding, 8, subgroup.id);
        }
        RuleStickyGroupListRow divider;
        divider.id = subgroup.id + QStringLiteral("#divider");
        divider.margins = QMargins(kRowPadding, 0, kRowPadding, 0);
        divider.height = [](int) {
            return 1;
        };
        divider.make = [] {
            auto* line = new RuleNodeEditorSectionDivider;
            return line;
        };
        rows.append(std::move(divider));
    }
    return rows;
}

RuleStickyGroupListRow RuleNodeBlockPickerPane::cardRow(const RuleComponentDefinition& definition) {
    const RuleNodeKind kind = m_target.nodeKind;
    RuleComponentPickerItemView::Configuration card;
    card.definition = definition;
    card.nodeKind = kind;
    card.isSelected = m_selectedBlockKey && *m_selectedBlockKey == definition.key;
    card.showsDefinitionDetails = kind != RuleNodeKind::condition;
    card.action = [this, definition] {
        if (m_callbacks.select) {
            m_callbacks.select(definition);
        }
    };
    RuleStickyGroupListRow row;
    row.id = definition.key.rawValue();
    row.contentKey = card.isSelected ? QStringLiteral("selected") : QString();
    row.height = [card](int width) {
        return RuleComponentPickerItemView::measuredHeight(card, width);
    };
    row.make = [this, card] {
        return new RuleComponentPickerItemView(card, m_services.permissions);
    };
    return row;
}

QList<RuleStickyGroupListRow> RuleNodeBlockPickerPane::preparedCardRows() {
    // Every card of the kind: the first letters typed bring cards from all over the catalogue.
    QList<RuleStickyGroupListRow> rows;
    const std::optional<RuleComponentKind> kind = componentKind(m_target.nodeKind);
    if (!kind || !m_services.catalog) {
        return rows;
    }
    for (const RuleComponentDefinition& definition : m_services.catalog->search(kind, QString())) {
        RuleStickyGroupListRow row = cardRow(definition);
        // The cards' width in the groups.
        row.margins = QMargins(kRowPadding, 0, kRowPadding, 0);
        rows.append(std::move(row));
    }
    return rows;
}

void RuleNodeBlockPickerPane::toggleSubgroup(const QString& subgroupID) {
    if (m_expandedSubgroupIDs.contains(subgroupID)) {
        m_expandedSubgroupIDs.remove(subgroupID);
    } else {
        m_expandedSubgroupIDs.insert(subgroupID);
    }
    m_list->reloadAnimated();
}

QWidget* RuleNodeBlockPickerPane::makeGroupHeader(int group, bool expanded, std::function<void()> toggle) {
    const RuleComponentPickerGroup& holder = m_definitionGroups[group];
    RulePickerHeaderRow::Configuration configuration{holder.title, holder.definitions.size(), expanded,
                                                     std::move(toggle)};
    return new RuleComponentPickerGroupHeader(
        std::move(configuration), pickerGroupHeaderSymbol(holder.definitions, m_target.nodeKind), 10);
}

QWidget* RuleNodeBlockPickerPane::makeEmptyState(QSize size) {
    return makePickerEmptyState(size, emptyStateMessage(m_target.nodeKind), 13.5,
                                {{QStringLiteral("Show All"),
                                  [this] {
                                      setSearchText(QString());
                                  }},
                                 {requestTitle(m_target.nodeKind),
                                  [this] {
                                      openSupportMail();
                                  }}},
                                appUIText(QStringLiteral("or")));
}

void RuleNodeBlockPickerPane::trackRequestHover() { m_analytics.trackRequestHover(); }

void RuleNodeBlockPickerPane::trackRequestClick() { m_analytics.trackRequestClick(); }

void RuleNodeBlockPickerPane::openSupportMail() {
    if (m_services.supportLink.open) {
        m_services.supportLink.open(m_services.supportLink.url);
    }
}

} // namespace mivo
