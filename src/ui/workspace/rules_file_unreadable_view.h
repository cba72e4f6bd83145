#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace mivo {

class AutomationLinkButton;

/// The editor column in place of the empty state while the rules file could not be read: the
/// rules are not lost but not shown, and nothing is saved until the file reads again. It says
/// why the file was not read and leads to the way back: the folder of the rules file, and the
/// folder of its backups, one of which can take its place before Mivo starts again. Both
/// links call what the workspace passes in.
class RulesFileUnreadableView final : public QWidget {
    Q_OBJECT
public:
    RulesFileUnreadableView(std::function<void()> onOpenRulesFolder, std::function<void()> onOpenBackupFolder,
                            QWidget* parent = nullptr);

    /// The reason the load gave, shown as plain text.
    void setReason(const QString& reason);

    QLabel* titleLabel() const { return m_title; }
    QLabel* reasonLabel() const { return m_reason; }
    QLabel* explanationLabel() const { return m_explanation; }
    AutomationLinkButton* rulesFolderLink() const { return m_rulesFolder; }
    AutomationLinkButton* backupFolderLink() const { return m_backupFolder; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();

    QLabel* m_title;
    QLabel* m_reason;
    QLabel* m_explanation;
    AutomationLinkButton* m_rulesFolder;
    AutomationLinkButton* m_backupFolder;
};

} // namespace mivo
