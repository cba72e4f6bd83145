#include "ui/editor/rule_title_field.h"

#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/app_ui_text.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace mivo {

RuleTitleField::RuleTitleField(AnalyticsTracker& analytics, std::function<void(const QString&)> renameTitle,
                               QWidget* parent)
    : QWidget(parent)
    , m_analytics(analytics)
    , m_renameTitle(std::move(renameTitle)) {
    AutomationTextField::Configuration configuration;
    configuration.placeholder = appUIText(QStringLiteral("Rule title"));
    configuration.width = kWidth;
    configuration.leadingSystemName = QStringLiteral("square.and.pencil");
    configuration.showsClearButton = true;
    configuration.onSubmit = [this] {
        setFocused(false);
    };
    m_field = new AutomationTextField(std::move(configuration), this);
    m_field->setObjectName(QStringLiteral("automation.rule-title"));
    m_field->lineEdit()->setAccessibleName(QStringLiteral("automation.rule-title"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Filters run last installed first: the reason is known before the field reports the focus.
    m_field->lineEdit()->installEventFilter(this);

    connect(m_field, &AutomationTextField::textChanged, this, [this](const QString& text) {
        if (!m_settingText) {
            liveRename(text);
        }
    });
    connect(m_field, &AutomationTextField::focusedChanged, this, [this](bool focused) {
        if (focused) {
            beginEditing();
        } else {
            commit();
            showStart();
        }
        emit focusedChanged(focused);
    });
}

RuleTitleField::~RuleTitleField() {
    // The field going away ends an edit like leaving it.
    commit();
}

bool RuleTitleField::isFocused() const { return m_field->isFocused(); }

void RuleTitleField::setFocused(bool focused) { m_field->setFocused(focused); }

QString RuleTitleField::editingTitle() const { return m_field->text(); }

void RuleTitleField::setRule(const QUuid& ruleID, const QString& title) {
    const bool otherRule = ruleID != m_ruleID;
    m_ruleID = ruleID;
    m_title = title;
    if (otherRule) {
        reset();
    } else if (!isFocused()) {
        setEditingTitle(title);
    }
}

void RuleTitleField::setEditingTitle(const QString& text) {
    if (text == m_field->text()) {
        return;
    }
    m_settingText = true;
    m_field->setText(text);
    m_settingText = false;
    if (!isFocused()) {
        showStart();
    }
}

void RuleTitleField::showStart() {
    // Setting a text puts the cursor after it, and leaving the field keeps the cursor where the
    // typing ended: either way a long title would show its end.
    m_field->lineEdit()->setCursorPosition(0);
}

void RuleTitleField::reset() {
    setEditingTitle(m_title);
    m_titleBeforeEditing.reset();
}

void RuleTitleField::liveRename(const QString& text) {
    if (!isFocused()) {
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    m_grouping.run(uuidText(m_ruleID) + QStringLiteral(":rule-title"),
                   [this, trimmed] { m_renameTitle(trimmed); });
}

bool RuleTitleField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field->lineEdit() && event->type() == QEvent::FocusIn) {
        m_focusInReason = static_cast<QFocusEvent*>(event)->reason();
    }
    return QWidget::eventFilter(watched, event);
}

void RuleTitleField::beginEditing() {
    // A click in the text puts the cursor where it landed; any other way in types at the end,
    // away from the start an unfocused title shows.
    if (m_focusInReason != Qt::MouseFocusReason) {
        m_field->lineEdit()->end(false);
    }
    m_focusInReason = Qt::OtherFocusReason;
    m_titleBeforeEditing = m_title;
    m_analytics.track(AnalyticsEvent::canvasClickRenameRule,
                      TelemetryProperties{{QStringLiteral("rule_id"), uuidText(m_ruleID)}});
    if (m_field->text().isEmpty()) {
        setEditingTitle(m_title);
    }
}

void RuleTitleField::commit() {
    if (!m_titleBeforeEditing) {
        return;
    }
    const QString before = *m_titleBeforeEditing;
    const QString trimmed = m_field->text().trimmed();
    if (!trimmed.isEmpty()) {
        setEditingTitle(trimmed);
        m_renameTitle(trimmed);
        if (trimmed != before) {
            m_analytics.track(AnalyticsEvent::ruleRenamed,
                              TelemetryProperties{{QStringLiteral("rule_id"), uuidText(m_ruleID)}});
        }
    } else {
        setEditingTitle(before);
        m_renameTitle(before);
    }
    m_titleBeforeEditing.reset();
}

} // namespace mivo
