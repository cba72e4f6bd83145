#pragma once

#include "model/document/automation_rule.h"

#include <QString>

namespace mivo {

/// Where the user meets imports: the main window implements it. The coordinator calls it on the
/// main thread; the answers go back through RuleImportCoordinator.
class RuleImportPresentation {
public:
    virtual ~RuleImportPresentation() = default;

    /// Asks whether to add `rule`: "Add Rule" calls confirmPendingImport, "Cancel" and any
    /// other dismissal cancelPendingImport.
    virtual void showPendingImport(const AutomationRule& rule) = 0;
    /// Shows why the latest import failed, replacing a message still shown; closing it calls
    /// clearImportError.
    virtual void showImportError(const QString& message) = 0;
};

} // namespace mivo
