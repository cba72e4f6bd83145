#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class AutomationTextField;

/// When an edit of a node's title counts as a rename. Focus records the title; leaving the
/// field or Return trims the title (the fallback when nothing is left) and commits only when
/// it differs from the recorded one, recording it again, so Return and then leaving commits once.
class RuleNodeEditorTitleEditing final {
public:
    explicit RuleNodeEditorTitleEditing(QString fallbackTitle)
        : m_fallbackTitle(std::move(fallbackTitle)) {}

    void setFallbackTitle(QString fallbackTitle) { m_fallbackTitle = std::move(fallbackTitle); }
    const std::optional<QString>& titleBeforeEditing() const { return m_titleBeforeEditing; }

    /// The field gained focus with `title` in it.
    void focusGained(const QString& title) { m_titleBeforeEditing = title; }
    /// Trims `title` (the fallback when empty) in place; true when the caller must commit.
    bool commitIfChanged(QString& title);

private:
    QString m_fallbackTitle;
    std::optional<QString> m_titleBeforeEditing;
};

/// The field in the drawer's header that renames a node ("Node title", a pencil before the
/// text, a clear button). Every keystroke goes to `titleChanged` at once, and the end of an edit
/// only when it settles the text to another title (trimmed, or the fallback for an empty field):
/// a field left as it was shown writes nothing. `focus` runs each time the field gains focus and
/// `commit` when an edit ends with a changed title.
class RuleNodeEditorTitleField final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        /// The binding's setter: the node's title as typed or as trimmed on commit.
        std::function<void(const QString&)> titleChanged;
        std::function<void()> focus;
        std::function<void()> commit;
    };

    RuleNodeEditorTitleField(QString title, QString fallbackTitle, Callbacks callbacks,
                             QWidget* parent = nullptr);

    QString title() const { return m_title; }
    /// The parent's title changed (another node, an undo); the field shows it.
    void setTitle(const QString& title);
    AutomationTextField* textField() const { return m_field; }
    const RuleNodeEditorTitleEditing& editing() const { return m_editing; }

private:
    void writeTitle(const QString& title);
    void commitIfChanged();

    QString m_title;
    RuleNodeEditorTitleEditing m_editing;
    Callbacks m_callbacks;
    AutomationTextField* m_field;
    bool m_writing = false;
};

} // namespace mivo
