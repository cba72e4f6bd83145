#pragma once

#include "store/rule_import_presentation.h"

#include <QMetaObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace mivo {

class RuleImportCoordinator;

/// Asks in the main window before an imported rule is added ("Add Rule", window-modal), and
/// shows why an import failed ("Rule Import"). The rule's title is shown bold and literally;
/// "Add Rule" confirms; "Cancel", Escape and closing cancel. While a link is being checked and
/// downloaded, a notice over the window says that the import is under way; it goes away when
/// the import ends (the user may close it sooner; the import goes on). Main thread; the
/// coordinator and the window must outlive it.
class RuleImportAlerts final : public RuleImportPresentation {
public:
    RuleImportAlerts(RuleImportCoordinator& imports, QWidget& window);
    ~RuleImportAlerts() override;

    /// The message of the confirmation: "Add “", the title in bold, "” to Mivo? …", as rich text
    /// with the title escaped.
    static QString confirmationMessage(const QString& title);

    void showPendingImport(const AutomationRule& rule) override;
    void showImportError(const QString& message) override;

    QMessageBox* confirmation() const { return m_confirmation; }
    QMessageBox* error() const { return m_error; }
    /// The notice of the import under way; none while no link is being imported.
    QMessageBox* progress() const { return m_progress; }

private:
    /// Shows or removes the notice as the coordinator starts and ends a link.
    void followProgress();

    RuleImportCoordinator& m_imports;
    QWidget& m_window;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_error;
    QPointer<QMessageBox> m_progress;
    QMetaObject::Connection m_following;
    /// The import the notice was shown for (the user may have closed it).
    bool m_progressShown = false;
};

} // namespace mivo
