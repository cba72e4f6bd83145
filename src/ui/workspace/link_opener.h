#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QMessageBox;
class QWidget;

namespace mivo {

class Workspace;

/// Opens the product's links (the rule gallery, help pages, mail) through the desktop's
/// workspace, and tells in `window` when no program took one: "Link Not Opened", window-modal,
/// the link as plain text, OK; a newer failure replaces an alert still shown. A child of the
/// window; main thread.
class LinkOpener final : public QObject {
    Q_OBJECT
public:
    /// Without a workspace the links go to Qt's desktop services.
    LinkOpener(Workspace* workspace, QWidget& window);
    ~LinkOpener() override;

    /// The call the views' link services hold; it does nothing once the opener is gone.
    std::function<void(const QUrl&)> callback();
    void open(const QUrl& url);

    static QString failureMessage(const QUrl& url);
    /// The alert of the last failure while it is shown.
    QMessageBox* alert() const { return m_alert; }

private:
    void showFailure(const QUrl& url);

    Workspace* m_workspace;
    QWidget& m_window;
    QPointer<QMessageBox> m_alert;
};

} // namespace mivo
