#include "actions/files/filesystem_numbered_names.h"
#include "shared/file_names.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(FilesystemNumberedNamesTest, CandidatesGoOnFromTheNumberTheNameCarries) {
    struct Case {
        QString name;
        bool isFolder;
        QString first;
        QString second;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Report.txt"), false, QStringLiteral("Report (1).txt"),
         QStringLiteral("Report (2).txt")},
        {QStringLiteral("Report (3).txt"), false, QStringLiteral("Report (4).txt"),
         QStringLiteral("Report (5).txt")},
        {QStringLiteral("Report (0).txt"), false, QStringLiteral("Report (0) (1).txt"),
         QStringLiteral("Report (0) (2).txt")},
        {QStringLiteral("Report (-2).txt"), false, QStringLiteral("Report (-2) (1).txt"),
         QStringLiteral("Report (-2) (2).txt")},
        {QStringLiteral("Report(3).txt"), false, QStringLiteral("Report(3) (1).txt"),
         QStringLiteral("Report(3) (2).txt")},
        {QStringLiteral("(7).txt"), false, QStringLiteral("(7) (1).txt"), QStringLiteral("(7) (2).txt")},
        {QStringLiteral(" (7).txt"), false, QStringLiteral(" (7) (1).txt"), QStringLiteral(" (7) (2).txt")},
        {QStringLiteral("Archive.2024"), true, QStringLiteral("Archive.2024 (1)"),
         QStringLiteral("Archive.2024 (2)")},
        {QStringLiteral(".bashrc"), false, QStringLiteral(".bashrc (1)"), QStringLiteral(".bashrc (2)")},
        {QStringLiteral("notes."), false, QStringLiteral("notes. (1)"), QStringLiteral("notes. (2)")},
        {QStringLiteral("a.tar.gz"), false, QStringLiteral("a.tar (1).gz"), QStringLiteral("a.tar (2).gz")},
        // N + i would leave 64 bits: the name counts as carrying no number.
        {QStringLiteral("Big (9223372036854775807)"), true, QStringLiteral("Big (9223372036854775807) (1)"),
         QStringLiteral("Big (9223372036854775807) (2)")},
        {QString(251, u'A') + QStringLiteral(".txt"), false, QString(247, u'A') + QStringLiteral(" (1).txt"),
         QString(247, u'A') + QStringLiteral(" (2).txt")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberedCandidateName(c.name, 0, c.isFolder), c.name);
        EXPECT_EQ(numberedCandidateName(c.name, 1, c.isFolder), c.first) << c.name.toStdString();
        EXPECT_EQ(numberedCandidateName(c.name, 2, c.isFolder), c.second) << c.name.toStdString();
    }
}

TEST(FilesystemNumberedNamesTest, CandidatesStayWithin255BytesAndCutWholeCharacters) {
    // 255 bytes: attempt 0 keeps it whole.
    const QString longest = QString(251, u'A') + QStringLiteral(".txt");
    EXPECT_EQ(numberedCandidateName(longest, 0, false), longest);
    // More digits, a shorter base.
    EXPECT_EQ(numberedCandidateName(longest, 10, false), QString(246, u'A') + QStringLiteral(" (10).txt"));
    EXPECT_EQ(numberedCandidateName(longest, 9999, false),
              QString(244, u'A') + QStringLiteral(" (9999).txt"));
    // A two-byte character that would be split at the cut is dropped whole.
    const QString accented = QString(127, QChar(0xE9)) + QStringLiteral("x");
    EXPECT_EQ(numberedCandidateName(accented, 1, true), QString(125, QChar(0xE9)) + QStringLiteral(" (1)"));
    EXPECT_EQ(utf8Length(numberedCandidateName(accented, 1, true)), 254);
    // A character made of several code points goes whole, too.
    const QString flags = QString(QStringLiteral("\U0001F1EB\U0001F1F7")).repeated(32);
    EXPECT_EQ(numberedCandidateName(flags, 1, true),
              QString(QStringLiteral("\U0001F1EB\U0001F1F7")).repeated(31) + QStringLiteral(" (1)"));
    // An extension longer than its budget is cut, never the whole suffix.
    const QString longExtension = QStringLiteral("a.") + QString(253, u'e');
    const QString candidate = numberedCandidateName(longExtension, 1, false);
    EXPECT_EQ(candidate, QStringLiteral("a (1).") + QString(249, u'e'));
    EXPECT_EQ(utf8Length(candidate), 255);
}

} // namespace
} // namespace mivo
