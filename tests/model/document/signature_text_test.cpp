#include "model/document/rule_change_signature.h"
#include "model/document/signature_text.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(SignatureText, EscapedTextsSplitOnlyAtTheirStructure) {
    // An application token: bundle identifier, a present empty path, and a name holding "|".
    const QString token = signature(RuleComponentValue::application(
        RuleApplicationReference{QStringLiteral("A|B"), QStringLiteral("org.example"), QString()}));
    const QStringList pieces = splitSignatureText(token, u'|');
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(unescapedSignatureText(pieces[0]), u"org.example");
    EXPECT_EQ(unescapedSignatureText(pieces[1]), QString());
    EXPECT_EQ(unescapedSignatureText(pieces[2]), u"A|B");

    EXPECT_EQ(splitSignatureText(QStringLiteral("a=dict:{x=s:1&y=arr:[s:\\}&]}&b=s:\\&"), u'&'),
              (QStringList{"a=dict:{x=s:1&y=arr:[s:\\}&]}", "b=s:\\&"}));
    EXPECT_EQ(splitSignatureText(QString(), u'&'), QStringList{QString()});
    EXPECT_EQ(indexOfUnescaped(QStringLiteral("a\\=b=c"), u'='), 4);
    EXPECT_EQ(unescapedSignatureText(escapedSignatureText(QStringLiteral("\\|:,=&[]{}x"))), u"\\|:,=&[]{}x");

    // Empty pieces stay where they are; an escape, even a last lone backslash, stays in its piece.
    const std::pair<QString, QStringList> splits[] = {
        {QStringLiteral("a&&b&"), {"a", "", "b", ""}},
        {QStringLiteral("&"), {"", ""}},
        {QStringLiteral("a\\&b&c\\"), {"a\\&b", "c\\"}},
        {QStringLiteral("[a&]b&{c&[d]}\\]&e"), {"[a&]b", "{c&[d]}\\]", "e"}},
    };
    for (const auto& [text, pieces] : splits) {
        EXPECT_EQ(splitSignatureText(text, u'&'), pieces) << text.toStdString();
    }
    const std::pair<QString, QString> unescapes[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a\\:b\\\\c"), QStringLiteral("a:b\\c")},
        {QStringLiteral("ab\\"), QStringLiteral("ab")},
        {QStringLiteral("\\0x"), QStringLiteral("0x")},
    };
    for (const auto& [piece, text] : unescapes) {
        EXPECT_EQ(unescapedSignatureText(piece), text) << piece.toStdString();
    }
}

} // namespace
} // namespace mivo
