#pragma once

#include "store/rule_import_presentation.h"

#include <QPointer>

class QMessageBox;
class QWidget;

namespace mivo {

class RuleImportCoordinator;

/// Asks in the main window before an imported rule is added ("Add Rule", window-modal), and
/// shows why an import failed ("Rule Import"). The rule's title is shown bold and literally;
/// "Add Rule" confirms; "Cancel", Escape and closing cancel. Main thread; the coordinator and
/// the window must outlive it.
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

private:
    RuleImportCoordinator& m_imports;
    QWidget& m_window;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_error;
};

} // namespace mivo
