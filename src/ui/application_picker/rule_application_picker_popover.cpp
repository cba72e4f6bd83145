#include "ui/application_picker/rule_application_picker_popover.h"

#include "ui/application_picker/rule_application_picker_views.h"
#include "ui/controls/rule_component_picker_tag_flow_layout.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mivo {

namespace {

AppPalette paletteOf(const QWidget* widget) { return appPaletteOf(widget); }

QLabel* sectionLabel(const QString& text, qreal size, QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(size, weight));
    return label;
}

void color(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

/// The rounded capsule behind the search field.
class SearchCapsule final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = paletteOf(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), 13, 13);
        painter.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 9));
        painter.fillPath(shape, palette.buttons.textFieldBackground);
        painter.strokePath(shape, QPen(palette.border, 1));
        paintSymbol(painter, QRectF(10, (height() - 2 - 13) / 2.0, 13, 13), u"magnifyingglass",
                    palette.secondaryText);
    }
};

/// The clear mark of the search capsule.
class ClearButton final : public QWidget {
public:
    explicit ClearButton(std::function<void()> action)
        : m_action(std::move(action)) {
        setFixedSize(13, 13);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(rect()), u"xmark.circle.fill", paletteOf(this).secondaryText);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && m_action) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
};

/// The footer's hairline: `secondaryText` at 0.1.
class FooterRule final : public QWidget {
public:
    FooterRule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(paletteOf(this).secondaryText, 0.1));
    }
};

} // namespace

class RuleApplicationPickerPopover::ListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setApplications(QList<RuleInstalledApplication> applications) {
        beginResetModel();
        m_applications = std::move(applications);
        endResetModel();
    }
    const QList<RuleInstalledApplication>& applications() const { return m_applications; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_applications.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_applications.size()) {
            return {};
        }
        const RuleInstalledApplication& application = m_applications[index.row()];
        if (role == Qt::DisplayRole) {
            return application.name; // plain text
        }
        if (role == Qt::ToolTipRole) {
            return application.path;
        }
        return {};
    }
    int rowOf(const QString& id) const {
        for (int row = 0; row < m_applications.size(); ++row) {
            if (m_applications[row].id() == id) {
                return row;
            }
        }
        return -1;
    }

private:
    QList<RuleInstalledApplication> m_applications;
};

class RuleApplicationPickerPopover::RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(RuleApplicationPickerPopover& popover)
        : QStyledItemDelegate(&popover)
        , m_popover(popover) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, RuleApplicationRow::height);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const RuleInstalledApplication& application = m_popover.m_listModel->applications()[index.row()];
        QPixmap icon;
        if (m_popover.m_icons) {
            if (const auto cached = m_popover.m_icons->icon(application.path)) {
                icon = *cached;
            } else {
                m_popover.m_icons->request(application.path);
            }
        }
        const RuleApplicationPickerPopoverModel& model = *m_popover.m_model;
        RuleApplicationRow::paint(*painter, QRectF(option.rect), application, model.isSelected(application),
                                  model.highlightedApplicationID() == application.id(), paletteOf(&m_popover),
                                  icon);
    }

private:
    RuleApplicationPickerPopover& m_popover;
};

RuleApplicationPickerPopover::RuleApplicationPickerPopover(Clock& clock, ApplicationIconCache* icons,
                                                           RuleApplicationPickerPopoverModel::Inputs inputs,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_model(new RuleApplicationPickerPopoverModel(clock, std::move(inputs), this))
    , m_icons(icons) {
    setFixedSize(popoverWidth, popoverHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_main = new QStackedWidget;
    column->addWidget(m_main, 1);

    m_loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch();
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 6);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(8);
    auto* loadingText = sectionLabel(appUIText(QStringLiteral("Loading Applications...")), 13, QFont::Medium);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_main->addWidget(m_loading);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(11, 11, 11, 0);
    content->setSpacing(10);
    auto* capsule = new SearchCapsule;
    capsule->setFixedHeight(31 + 2);
    auto* capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(10 + 13 + 7, 0, 11, 2);
    capsuleRow->setSpacing(7);
    m_search = new RuleApplicationSearchField(QStringLiteral("Filter Applications"),
                                              {[this] { return m_model->confirmHighlightedApplication(); },
                                               [this] { return m_model->moveHighlight(-1); },
                                               [this] {
                                                   return m_model->moveHighlight(+1);
                                               }});
    capsuleRow->addWidget(m_search, 1);
    m_clear = new ClearButton([this] { m_search->clear(); });
    capsuleRow->addWidget(m_clear);
    content->addWidget(capsule);
    connect(m_search, &QLineEdit::textChanged, m_model, &RuleApplicationPickerPopoverModel::setQuery);

    m_recentSection = new QWidget;
    auto* recent = new QVBoxLayout(m_recentSection);
    recent->setContentsMargins(0, 0, 0, 2);
    recent->setSpacing(4);
    recent->addWidget(sectionLabel(appUIText(QStringLiteral("Recent")), 12, QFont::DemiBold));
    m_chipBox = new QWidget;
    m_chipFlow = new RuleComponentPickerTagFlowLayout(5, 5, m_chipBox);
    QSizePolicy chipPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    chipPolicy.setHeightForWidth(true);
    m_chipBox->setSizePolicy(chipPolicy);
    recent->addWidget(m_chipBox);
    content->addWidget(m_recentSection);

    m_results = new QStackedWidget;
    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(4);
    empty->addStretch();
    empty->addWidget(sectionLabel(appUIText(QStringLiteral("No Applications Found")), 13, QFont::DemiBold), 0,
                     Qt::AlignHCenter);
    empty->addWidget(
        sectionLabel(appUIText(QStringLiteral("Try a different search term.")), 12, QFont::Medium), 0,
        Qt::AlignHCenter);
    empty->addStretch();
    m_results->addWidget(m_empty);
    m_listSection = new QWidget;
    auto* listColumn = new QVBoxLayout(m_listSection);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(4);
    listColumn->addWidget(sectionLabel(appUIText(QStringLiteral("All Applications")), 12, QFont::DemiBold));
    m_list = new QListView;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2); // 4 between rows
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_listModel = new ListModel(this);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new RowDelegate(*this));
    m_list->viewport()->installEventFilter(this);
    listColumn->addWidget(m_list, 1);
    m_results->addWidget(m_listSection);
    content->addWidget(m_results, 1);
    m_main->addWidget(m_content);

    if (const auto& action = m_model->inputs().supplementaryAction) {
        column->addWidget(new FooterRule);
        AutomationLinkButtonConfiguration link;
        link.title = action->title;
        link.action = [this] {
            m_model->runSupplementaryAction();
        };
        link.fontSize = 13;
        link.fontWeight = QFont::Medium;
        link.alignment = Qt::AlignCenter;
        link.expandsToFillWidth = true;
        auto* footer = new QWidget;
        auto* footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(11, 8, 11, 10);
        footerRow->addWidget(new AutomationLinkButton(std::move(link)));
        column->addWidget(footer);
    }

    connect(m_model, &RuleApplicationPickerPopoverModel::changed, this,
            &RuleApplicationPickerPopover::refresh);
    connect(m_model, &RuleApplicationPickerPopoverModel::initialScrollRequested, this,
            [this](const std::optional<QString>& id) {
                const int row = id ? m_listModel->rowOf(*id) : -1;
                if (row >= 0) {
                    m_list->scrollTo(m_listModel->index(row), QAbstractItemView::PositionAtCenter);
                } else {
                    m_list->scrollToTop();
                }
            });
    connect(m_model, &RuleApplicationPickerPopoverModel::keyboardScrollRequested, this,
            [this](const QString& id) {
                const int row = m_listModel->rowOf(id);
                if (row >= 0) {
                    m_list->scrollTo(m_listModel->index(row), QAbstractItemView::EnsureVisible);
                }
            });
    if (m_icons) {
        connect(m_icons, &ApplicationIconCache::iconLoaded, m_list->viewport(),
                qOverload<>(&QWidget::update));
    }
    refresh();
}

QString RuleApplicationPickerPopover::mainAreaState() const {
    if (m_main->currentWidget() == m_loading) {
        return QStringLiteral("loading");
    }
    return m_results->currentWidget() == m_empty ? QStringLiteral("empty") : QStringLiteral("list");
}

QList<QWidget*> RuleApplicationPickerPopover::chips() const {
    QList<QWidget*> chips;
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        chips.append(m_chipFlow->itemAt(i)->widget());
    }
    return chips;
}

void RuleApplicationPickerPopover::rebuildChips() {
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const RuleInstalledApplication& application : m_model->resolvedRecentApplications()) {
        m_chipFlow->addWidget(new RuleApplicationChip(
            application, [this, application] { m_model->pickWithPointer(application); },
            [this, application] { m_model->removeRecentChip(application); }));
    }
}

void RuleApplicationPickerPopover::refresh() {
    const AppPalette palette = paletteOf(this);
    for (QLabel* label : findChildren<QLabel*>()) {
        const bool primary = label->font().weight() == QFont::DemiBold && label->parentWidget() == m_empty;
        color(label, primary ? palette.primaryText : palette.secondaryText);
    }
    QPalette field = m_search->palette();
    field.setColor(QPalette::Text, palette.buttons.textFieldForeground);
    m_search->setPalette(field);
    m_clear->setVisible(!m_model->query().isEmpty());

    const bool ready = m_model->isContentReady();
    const bool loading = m_model->isLoading() && m_model->applications().isEmpty();
    m_main->setCurrentWidget(ready && !loading ? m_content : m_loading);
    if (ready && loading) {
        // The content's search field and recents stay hidden while only loading shows.
        m_main->setCurrentWidget(m_loading);
    }
    if (m_model->recentReferences() != m_shownRecents ||
        chips().size() != m_model->resolvedRecentApplications().size()) {
        m_shownRecents = m_model->recentReferences();
        rebuildChips();
    }
    m_recentSection->setVisible(!m_model->resolvedRecentApplications().isEmpty());
    const QList<RuleInstalledApplication> visible = m_model->visibleApplications();
    if (visible != m_listModel->applications()) {
        m_listModel->setApplications(visible);
    }
    m_results->setCurrentWidget(visible.isEmpty() ? m_empty : m_listSection);
    if (m_main->currentWidget() == m_content && !visible.isEmpty()) {
        m_model->listShown();
    }
    m_list->viewport()->update();
}

void RuleApplicationPickerPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
    if (held && !m_watchingRelease) {
        // The release of the click that opened the popover arms pointer choices; no polling.
        qApp->installEventFilter(this);
        m_watchingRelease = true;
    }
    m_model->presented(held);
}

void RuleApplicationPickerPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->dismissed();
}

bool RuleApplicationPickerPopover::eventFilter(QObject* watched, QEvent* event) {
    if (m_watchingRelease && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        qApp->removeEventFilter(this);
        m_watchingRelease = false;
        m_model->mouseButtonsReleased();
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(move->position().toPoint());
            if (index.isValid()) {
                m_model->handleRowHover(m_listModel->applications()[index.row()], move->globalPosition());
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* release = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(release->position().toPoint());
            if (release->button() == Qt::LeftButton && index.isValid()) {
                m_model->pickWithPointer(m_listModel->applications()[index.row()]);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RuleApplicationPickerPopover::paintEvent(QPaintEvent*) {}

} // namespace mivo
