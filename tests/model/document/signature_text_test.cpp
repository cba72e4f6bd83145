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
}

} // namespace
} // namespace mivo
