#include "actions/web/download_url_file_store.h"
#include "platform/http_transfer.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(DownloadURLFileStoreTest, NamesAreCleanedAndNumberedWithinTheirBudget) {
    using namespace DownloadURLFileStore;
    const std::vector<std::pair<QString, QString>> cleaned{
        {QStringLiteral("a/b:c"), QStringLiteral("b-c")},
        {QStringLiteral(". . ."), QStringLiteral("Download")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("x\ny\u200Bz"), QStringLiteral("x-y-z")},
        {QStringLiteral("f.") + QString(40, u'e'), QStringLiteral("f.") + QString(32, u'e')},
    };
    for (const auto& [name, expected] : cleaned) {
        EXPECT_EQ(sanitizedFileName(name), expected) << name.toStdString();
    }
    const std::vector<std::tuple<QString, int, QString>> numbered{
        {QStringLiteral("report.pdf"), 1, QStringLiteral("report (1).pdf")},
        {QStringLiteral("report (3).pdf"), 1, QStringLiteral("report (4).pdf")},
        {QStringLiteral("file (0).txt"), 1, QStringLiteral("file (0) (1).txt")},
        {QStringLiteral("archive (2).tar.gz"), 1, QStringLiteral("archive (2).tar (1).gz")},
    };
    for (const auto& [name, attempt, expected] : numbered) {
        EXPECT_EQ(candidateName(name, attempt), expected);
    }
    const QString longest = QString(216, u'a') + QStringLiteral(".txt");
    EXPECT_LE(candidateName(longest, 9999).toUtf8().size(), 220);
    EXPECT_TRUE(candidateName(longest, 9999).endsWith(QStringLiteral(" (9999).txt")));
    EXPECT_EQ(fallbackFileName(QStringLiteral(" https://example.org/a%20b.zip ")), QStringLiteral("a b.zip"));
}

TEST(DownloadURLFileStoreTest, ContentDispositionPrefersTheExtendedName) {
    EXPECT_EQ(
        contentDispositionFileName("attachment; filename=\"plain.txt\"; filename*=UTF-8''caf%C3%A9.txt"),
        QStringLiteral("caf\u00e9.txt"));
    EXPECT_EQ(contentDispositionFileName("attachment; filename=\"a;b.txt\""), QStringLiteral("a;b.txt"));
    EXPECT_EQ(contentDispositionFileName("inline"), QString());
    EXPECT_EQ(mimeTypeWithoutParameters("Text/HTML; charset=utf-8"), QStringLiteral("text/html"));
}

} // namespace
} // namespace mivo
