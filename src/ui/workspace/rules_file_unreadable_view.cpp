#include "ui/workspace/rules_file_unreadable_view.h"

#include "ui/workspace/automation_empty_state_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace mivo {

namespace {

/// A wrapped label as tall as its text at its own width: a layout asks for the height at the
/// width of the whole column, where the sentence would take fewer lines and lose the rest.
class ColumnLabel final : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override {
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

QLabel* wrappedLabel(const QString& text, qreal size, QFont::Weight weight, QWidget* parent) {
    auto* label = new ColumnLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(systemFont(size, weight));
    label->setFixedWidth(int(AutomationEmptyStateView::explanationWidth) + 60);
    return label;
}

AutomationLinkButton* folderLink(const QString& title, std::function<void()> action, QWidget* parent) {
    AutomationLinkButtonConfiguration configuration;
    configuration.title = title;
    configuration.action = std::move(action);
    configuration.systemImage = QStringLiteral("folder");
    configuration.fontSize = 13;
    return new AutomationLinkButton(std::move(configuration), parent);
}

} // namespace

RulesFileUnreadableView::RulesFileUnreadableView(std::function<void()> onOpenRulesFolder,
                                                 std::function<void()> onOpenBackupFolder, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // The title stands where the empty state's does.
    column->setContentsMargins(0, int(AutomationEmptyStateView::topPadding), 0, 0);
    column->setSpacing(16);

    m_title = new QLabel(appUIText(QStringLiteral("Your Rules could not be read")), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(systemFont(21, QFont::DemiBold));
    m_reason = wrappedLabel(QString(), 13, QFont::Normal, this);
    // The reason names the file: the user may want to copy it.
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_explanation = wrappedLabel(
        appUIText(QStringLiteral("Mivo leaves the file and its backups as they are and saves no changes, so "
                                 "no Rule can be added now. To get your Rules back, put a backup in place of "
                                 "the rules file, then quit Mivo and start it again.")),
        15, QFont::Medium, this);

    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_reason, 0, Qt::AlignHCenter);
    column->addWidget(m_explanation, 0, Qt::AlignHCenter);
    column->addSpacing(30);

    m_rulesFolder =
        folderLink(appUIText(QStringLiteral("Open Rules Folder")), std::move(onOpenRulesFolder), this);
    m_backupFolder =
        folderLink(appUIText(QStringLiteral("Open Backup Folder")), std::move(onOpenBackupFolder), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(25);
    row->addStretch(1);
    row->addWidget(m_rulesFolder);
    row->addWidget(m_backupFolder);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    applyPalette();
}

void RulesFileUnreadableView::setReason(const QString& reason) { m_reason->setText(reason); }

void RulesFileUnreadableView::applyPalette() {
    const AppPalette palette = appPaletteOf(this);
    const auto colour = [](QLabel* label, const QColor& color) {
        QPalette shade = label->palette();
        shade.setColor(QPalette::WindowText, color);
        label->setPalette(shade);
    };
    colour(m_title, withOpacity(palette.secondaryText, 0.88));
    colour(m_reason, withOpacity(palette.secondaryText, 0.78));
    colour(m_explanation, withOpacity(palette.secondaryText, 0.68));
}

bool RulesFileUnreadableView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        applyPalette();
        update();
    }
    return QWidget::event(event);
}

void RulesFileUnreadableView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.editorBackground);
    painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(palette.divider, 0.7));
}

} // namespace mivo
