#include "store/rule_import_gallery.h"

#include "store/rule_import_error.h"

#include <QByteArray>

namespace mivo {

namespace {

const QString kGalleryPathPrefix = QStringLiteral("/rule-gallery/rules/");
const QString kRuleFileSuffix = QStringLiteral(".mivo");

bool hasUserInfo(const QUrl& url) {
    // "https://@host/" has an empty user that userInfo() does not show.
    return !url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

[[noreturn]] void invalidLink() { throw RuleImportError(RuleImportError::Kind::invalidLink); }

} // namespace

RuleImportGallery::RuleImportGallery(QStringList hosts)
    : m_hosts(std::move(hosts)) {}

QStringList RuleImportGallery::defaultHosts() {
    return QStringLiteral(MIVO_GALLERY_HOSTS).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool RuleImportGallery::isAllowedGalleryURL(const QUrl& url) const {
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty() || !m_hosts.contains(host)) {
        return false;
    }
    if (url.port() != -1 || hasUserInfo(url) || url.hasFragment()) {
        return false;
    }
    // Decoded, so an escaped dot or slash is judged as what the server will see.
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(kGalleryPathPrefix) && path.endsWith(kRuleFileSuffix) &&
           !path.contains(QLatin1String(".."));
}

QUrl RuleImportGallery::downloadURL(const QString& link) const {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("mivo"), Qt::CaseInsensitive) != 0 ||
        url.host().compare(QLatin1String("import"), Qt::CaseInsensitive) != 0) {
        invalidLink();
    }
    const QString path = url.path(QUrl::FullyEncoded);
    if (!(path.isEmpty() || path == QLatin1String("/")) || hasUserInfo(url) || url.hasFragment() ||
        !url.hasQuery()) {
        invalidLink();
    }
    // Split by hand: an empty item ("url=x&") counts as an item, as a second one would.
    const QStringList items = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    if (items.size() != 1) {
        invalidLink();
    }
    const qsizetype separator = items.front().indexOf(QLatin1Char('='));
    if (separator < 0 ||
        QUrl::fromPercentEncoding(items.front().left(separator).toUtf8()) != QLatin1String("url")) {
        invalidLink();
    }
    const QString value = QUrl::fromPercentEncoding(items.front().mid(separator + 1).toUtf8());
    const QUrl address(value, QUrl::StrictMode);
    if (value.isEmpty() || !isAllowedGalleryURL(address)) {
        invalidLink();
    }
    return address;
}

} // namespace mivo
