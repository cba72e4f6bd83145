#include "ui/workspace/rule_import_alerts.h"

#include "shared/localization.h"
#include "store/rule_import_coordinator.h"

#include <QMessageBox>
#include <QPushButton>

namespace mivo {

RuleImportAlerts::RuleImportAlerts(RuleImportCoordinator& imports, QWidget& window)
    : m_imports(imports)
    , m_window(window) {
    m_following = QObject::connect(&m_imports, &RuleImportCoordinator::changed, &m_window,
                                   [this] { followProgress(); });
    followProgress();
}

RuleImportAlerts::~RuleImportAlerts() {
    QObject::disconnect(m_following);
    delete m_confirmation;
    delete m_error;
    delete m_progress;
}

void RuleImportAlerts::followProgress() {
    const bool importing = m_imports.state() == RuleImportCoordinator::State::processing;
    if (!importing) {
        m_progressShown = false;
        delete m_progress;
        return;
    }
    if (m_progressShown) {
        return;
    }
    m_progressShown = true;
    // Not modal: the window stays usable while the download waits for the server.
    auto* box =
        new QMessageBox(QMessageBox::Information,
                        localizedAppString(QStringLiteral("rule-import.title"), QStringLiteral("Rule Import"),
                                           AppStringTable::AppUI),
                        localizedAppString(QStringLiteral("rule-import.in-progress"),
                                           QStringLiteral("Importing the rule…"), AppStringTable::AppUI),
                        QMessageBox::NoButton, &m_window);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setEscapeButton(box->addButton(QMessageBox::Close));
    m_progress = box;
    box->show();
}

QString RuleImportAlerts::confirmationMessage(const QString& title) {
    // A downloaded title is shown as it stands, never as markup.
    return QStringLiteral(
               "Add \u201C<b>%1</b>\u201D to Mivo? It will be disabled by default until you turn it on.")
        .arg(title.toHtmlEscaped());
}

void RuleImportAlerts::showPendingImport(const AutomationRule& rule) {
    delete m_confirmation;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Add Rule"),
                                confirmationMessage(rule.title), QMessageBox::NoButton, &m_window);
    box->setTextFormat(Qt::RichText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* add = box->addButton(QStringLiteral("Add Rule"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(add);
    box->setEscapeButton(cancel);
    RuleImportCoordinator* imports = &m_imports;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [imports, add](QAbstractButton* button) {
        if (button == add) {
            imports->confirmPendingImport();
        }
    });
    // Every way the alert goes away cancels; after "Add Rule" nothing is pending any more.
    QObject::connect(box, &QMessageBox::finished, box, [imports] { imports->cancelPendingImport(); });
    m_confirmation = box;
    box->open();
}

void RuleImportAlerts::showImportError(const QString& message) {
    // The box still shown takes the latest message: a run of failing links shows one box.
    if (m_error && m_error->isVisible()) {
        m_error->setText(message);
        return;
    }
    delete m_error;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Rule Import"), message,
                                QMessageBox::NoButton, &m_window);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    RuleImportCoordinator* imports = &m_imports;
    QObject::connect(box, &QMessageBox::finished, box, [imports] { imports->clearImportError(); });
    m_error = box;
    box->open();
}

} // namespace mivo
