#include "ui/workspace/link_opener.h"

#include "platform/workspace.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace mivo {

LinkOpener::LinkOpener(Workspace* workspace, QWidget& window)
    : QObject(&window)
    , m_workspace(workspace)
    , m_window(window) {}

LinkOpener::~LinkOpener() { delete m_alert; }

std::function<void(const QUrl&)> LinkOpener::callback() {
    return [self = QPointer(this)](const QUrl& url) {
        if (self) {
            self->open(url);
        }
    };
}

void LinkOpener::open(const QUrl& url) {
    if (!m_workspace) {
        if (!QDesktopServices::openUrl(url)) {
            showFailure(url);
        }
        return;
    }
    m_workspace->openURL(url, [self = QPointer(this), url](bool opened) {
        if (self && !opened) {
            self->showFailure(url);
        }
    });
}

QString LinkOpener::failureMessage(const QUrl& url) {
    return QStringLiteral(
               "No program on this computer opened \u201C%1\u201D. Check which program your desktop "
               "uses for such links, then try again.")
        .arg(url.toDisplayString());
}

void LinkOpener::showFailure(const QUrl& url) {
    delete m_alert;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Link Not Opened"), failureMessage(url),
                                QMessageBox::NoButton, &m_window);
    // The link is shown as it stands, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    m_alert = box;
    box->open();
}

} // namespace mivo
