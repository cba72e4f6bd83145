#pragma once

#include <QUrl>
#include <functional>

namespace mivo {

/// The product's web pages and support mailbox, and what opens them (the desktop's browser
/// and mail program).
struct AppLinks {
    QUrl home = QUrl(QStringLiteral("https://mivo.app"));
    QUrl ruleGallery = QUrl(QStringLiteral("https://mivo.app/gallery"));
    QUrl privacyPolicy = QUrl(QStringLiteral("https://mivo.app/privacy"));
    QUrl termsOfUse = QUrl(QStringLiteral("https://mivo.app/terms"));
    QUrl contactEmail = QUrl(QStringLiteral("mailto:support@mivo.app"));
    std::function<void(const QUrl&)> open;
};

} // namespace mivo
