#include "store/rule_import_error.h"
#include "store/rule_import_gallery.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

const RuleImportGallery gallery({QStringLiteral("gallery.test"), QStringLiteral("www.gallery.test")});
const QString kFile = QStringLiteral("https://gallery.test/rule-gallery/rules/a.mivo");

struct LinkCase {
    const char* link;
    const char* expected; ///< The gallery address, or nullptr for an invalid link.
};

} // namespace

TEST(RuleImportLinks, AcceptOneGalleryAddressInsideAnImportLink) {
    const std::vector<LinkCase> cases{
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/a.mivo",
         "https://gallery.test/rule-gallery/rules/a.mivo"},
        {"MIVO://IMPORT/?url=https://gallery.test/rule-gallery/rules/a.mivo",
         "https://gallery.test/rule-gallery/rules/a.mivo"},
        {"mivo://import?url=https://www.gallery.test/rule-gallery/rules/a.mivo",
         "https://www.gallery.test/rule-gallery/rules/a.mivo"},
        {"mivo://import/?url=https%3A%2F%2Fgallery.test%2Frule-gallery%2Frules%2Fb%2520c.mivo",
         "https://gallery.test/rule-gallery/rules/b%20c.mivo"},
        {"mivo://import/?url=https://GALLERY.test/rule-gallery/rules/a.mivo",
         "https://gallery.test/rule-gallery/rules/a.mivo"},
        // Not an import link.
        {"https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://export/?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"other://import/?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/x?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://user@import/?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://@import/?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/a.mivo#top", nullptr},
        {"mivo://import/#?url=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        // Exactly one item, named "url", with a value.
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/a.mivo&x=1", nullptr},
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/a.mivo&", nullptr},
        {"mivo://import/?URL=https://gallery.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/?url", nullptr},
        {"mivo://import/?url=", nullptr},
        {"mivo://import/", nullptr},
        // The address inside must be a gallery file.
        {"mivo://import/?url=https://gallery.test:443/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/?url=https://gallery.test:8443/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/../secret.mivo", nullptr},
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/%252e%252e/secret.mivo", nullptr},
        {"mivo://import/?url=https://gallery.test/rule-gallery/rules/a.MIVO", nullptr},
        {"mivo://import/?url=https://elsewhere.test/rule-gallery/rules/a.mivo", nullptr},
        {"mivo://import/?url=http://gallery.test/rule-gallery/rules/a.mivo", nullptr},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.expected) {
            EXPECT_EQ(gallery.downloadURL(QString::fromUtf8(c.link)), QUrl(QString::fromUtf8(c.expected)));
        } else {
            try {
                gallery.downloadURL(QString::fromUtf8(c.link));
                ADD_FAILURE() << "accepted";
            } catch (const RuleImportError& error) {
                EXPECT_EQ(error.kind(), RuleImportError::Kind::invalidLink);
                EXPECT_EQ(error.message(), QStringLiteral("The import link is not valid."));
            }
        }
    }
}

TEST(RuleImportLinks, GalleryAddressesAreHttpsFilesUnderTheRulesFolderOfAGalleryHost) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"https://gallery.test/rule-gallery/rules/a.mivo", true},
        {"HTTPS://WWW.Gallery.Test/rule-gallery/rules/sub/a.mivo", true},
        {"https://gallery.test/rule-gallery/rules/a.mivo?v=2", true},
        {"https://gallery.test:443/rule-gallery/rules/a.mivo", false},
        {"https://u:p@gallery.test/rule-gallery/rules/a.mivo", false},
        {"https://gallery.test/rule-gallery/rules/a.mivo#x", false},
        {"https://gallery.test/rule-gallery/a.mivo", false},
        {"https://gallery.test/Rule-Gallery/rules/a.mivo", false},
        {"https://gallery.test/rule-gallery/rules/a.mivo.json", false},
        {"https://gallery.test/rule-gallery/rules/%2e%2e/x.mivo", false},
        {"https://gallery.test/rule-gallery/rules/%2E%2E%2Fx.mivo", false},
        {"https://gallery.test./rule-gallery/rules/a.mivo", false},
        {"https://sub.gallery.test/rule-gallery/rules/a.mivo", false},
        {"https:///rule-gallery/rules/a.mivo", false},
        {"ftp://gallery.test/rule-gallery/rules/a.mivo", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(gallery.isAllowedGalleryURL(QUrl(QString::fromUtf8(address))), allowed) << address;
    }
    EXPECT_FALSE(RuleImportGallery({}).isAllowedGalleryURL(QUrl(kFile)));
}

TEST(RuleImportLinks, TheBuildNamesTheGalleryHosts) {
    const QStringList hosts = RuleImportGallery::defaultHosts();
    ASSERT_FALSE(hosts.isEmpty());
    for (const QString& host : hosts) {
        EXPECT_EQ(host, host.toLower());
        EXPECT_FALSE(host.contains(u','));
    }
}
