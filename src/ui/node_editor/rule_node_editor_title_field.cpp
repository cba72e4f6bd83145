#include "ui/node_editor/rule_node_editor_title_field.h"

#include "widgets/controls/text_field.h"

#include <QVBoxLayout>

namespace mivo {

bool RuleNodeEditorTitleEditing::commitIfChanged(QString& title) {
    title = title.trimmed();
    if (title.isEmpty()) {
        title = m_fallbackTitle;
    }
    if (m_titleBeforeEditing && *m_titleBeforeEditing == title) {
        return false;
    }
    m_titleBeforeEditing = title;
    return true;
}

RuleNodeEditorTitleField::RuleNodeEditorTitleField(QString title, QString fallbackTitle, Callbacks callbacks,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_editing(std::move(fallbackTitle))
    , m_callbacks(std::move(callbacks)) {
    AutomationTextField::Configuration configuration;
    configuration.placeholder = QStringLiteral("Node title");
    configuration.leadingSystemName = QStringLiteral("square.and.pencil");
    configuration.showsClearButton = true;
    configuration.onSubmit = [this] {
        commitIfChanged();
    };
    m_field = new AutomationTextField(std::move(configuration), this);
    m_field->setText(m_title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field, 0, Qt::AlignVCenter);
    setMinimumHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_field, &AutomationTextField::textChanged, this, [this](const QString& text) {
        if (!m_writing && text != m_title) {
            m_title = text;
            if (m_callbacks.titleChanged) {
                m_callbacks.titleChanged(text);
            }
        }
    });
    connect(m_field, &AutomationTextField::focusedChanged, this, [this](bool focused) {
        if (focused) {
            m_editing.focusGained(m_title);
            if (m_callbacks.focus) {
                m_callbacks.focus();
            }
        } else {
            commitIfChanged();
        }
    });
}

void RuleNodeEditorTitleField::setTitle(const QString& title) {
    if (title == m_title) {
        return;
    }
    m_title = title;
    m_writing = true;
    if (m_field->text() != title) {
        m_field->setText(title);
    }
    m_writing = false;
}

void RuleNodeEditorTitleField::writeTitle(const QString& title) {
    setTitle(title);
    if (m_callbacks.titleChanged) {
        m_callbacks.titleChanged(title);
    }
}

void RuleNodeEditorTitleField::commitIfChanged() {
    QString title = m_title;
    const bool changed = m_editing.commitIfChanged(title);
    // Only a title the edit settled differently is written back (trimmed, or the fallback for
    // an emptied field). The text as it stands is the node's own already (each keystroke wrote
    // it) or the fallback an untitled node shows, which is no edit of the node.
    if (title != m_title) {
        writeTitle(title);
    }
    if (changed && m_callbacks.commit) {
        m_callbacks.commit();
    }
}

} // namespace mivo
