#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace mivo {

/// The rule gallery's addresses: which import links are accepted and which download addresses
/// (the link's, every redirect's and the response's) may be followed.
///
/// An import link is "mivo://import/?url=<address>" (scheme and host in any case, path empty
/// or "/", no user, password or fragment, exactly one query item). A gallery address is
/// "https://<gallery host>/rule-gallery/rules/<name>.mivo" with no port (443 neither), user,
/// password or fragment and no ".." in its decoded path, so "%2e%2e" cannot climb out either.
class RuleImportGallery {
public:
    /// Host names, compared with the URL's lower-cased host exactly.
    explicit RuleImportGallery(QStringList hosts);

    /// The hosts this build was configured with (the CMake setting MIVO_GALLERY_HOSTS).
    static QStringList defaultHosts();

    const QStringList& hosts() const { return m_hosts; }

    bool isAllowedGalleryURL(const QUrl& url) const;
    /// The gallery address inside an import link. Throws RuleImportError (invalidLink) for
    /// anything else, a gallery address given directly included.
    QUrl downloadURL(const QString& link) const;

private:
    QStringList m_hosts;
};

} // namespace mivo
