#include "model/configurations/rule_text_transform.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

using T = RuleTextTransform;

struct Case {
    T transform;
    QString input;
    std::optional<QString> output; // none: the transform fails
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace

TEST(RuleTextTransformTest, ExactResultsAndFailures) {
    const Case cases[] = {
        {T::trim, QStringLiteral(" \t\n a b \r\n"), QStringLiteral("a b")},
        {T::uppercase, utf8("straße ǆ i"), utf8("STRASSE Ǆ I")},
        {T::lowercase, utf8("ÀB İ"), utf8("àb i̇")},
        {T::capitalizeWords, QStringLiteral("hELLO wORLD"), QStringLiteral("Hello World")},
        {T::capitalizeWords, QStringLiteral("one\ttwo\nthree  four-five"),
         QStringLiteral("One\tTwo\nThree  Four-five")},
        {T::capitalizeWords, utf8("\xF0\x90\x90\xA8x"),
         utf8("\xF0\x90\x90\x80x")}, // Deseret, outside the BMP
        {T::normalizeLineEndings, QStringLiteral("a\r\nb\rc\n"), QStringLiteral("a\nb\nc\n")},
        {T::normalizeLineEndings, QStringLiteral("\r\r\n"), QStringLiteral("\n\n")},
        {T::base64Encode, QStringLiteral("abc"), QStringLiteral("YWJj")},
        {T::base64Encode, utf8("é"), QStringLiteral("w6k=")},
        {T::base64Encode, QString(), QString()},
        {T::base64Decode, QStringLiteral("YWJj"), QStringLiteral("abc")},
        {T::base64Decode, QStringLiteral("w6k="), utf8("é")},
        {T::base64Decode, QStringLiteral("YQ=="), QStringLiteral("a")},
        {T::base64Decode, QStringLiteral("YWJj\n"), std::nullopt},
        {T::base64Decode, QStringLiteral(" YWJj"), std::nullopt},
        {T::base64Decode, QStringLiteral("YWJ"), std::nullopt},
        {T::base64Decode, QStringLiteral("Y=Jj"), std::nullopt},
        {T::base64Decode, QStringLiteral("Y==="), std::nullopt},
        {T::base64Decode, QStringLiteral("YW-j"), std::nullopt},
        {T::base64Decode, QStringLiteral("/w=="), std::nullopt}, // byte 0xFF is not UTF-8
        {T::urlEncode, QStringLiteral("a b&c=d?e+f"), QStringLiteral("a%20b%26c%3Dd%3Fe%2Bf")},
        {T::urlEncode, QStringLiteral("100%"), QStringLiteral("100%25")},
        {T::urlEncode, QStringLiteral("-._~!$'()*,;:@/"), QStringLiteral("-._~!$'()*,;:@/")},
        {T::urlEncode, utf8("é#"), QStringLiteral("%C3%A9%23")},
        {T::urlEncode, QString(QChar(0xD800)), std::nullopt}, // an unpaired surrogate has no UTF-8
        {T::urlDecode, QStringLiteral("a+b"), QStringLiteral("a+b")},
        {T::urlDecode, QStringLiteral("a%20b%2b%C3%a9"), utf8("a b+é")},
        {T::urlDecode, QStringLiteral("100%"), std::nullopt},
        {T::urlDecode, QStringLiteral("%4"), std::nullopt},
        {T::urlDecode, QStringLiteral("%G0"), std::nullopt},
        {T::urlDecode, QStringLiteral("%FF"), std::nullopt},
        {T::urlDecode, QStringLiteral("%C3"), std::nullopt}, // a truncated sequence
    };
    for (const Case& c : cases) {
        const RuleTextTransformResult result = applyTextTransform(c.input, c.transform);
        const std::string label =
            rawValue(c.transform).toStdString() + " of \"" + c.input.toStdString() + "\"";
        EXPECT_EQ(result.text, c.output) << label;
        EXPECT_EQ(result.error.has_value(), !c.output.has_value()) << label;
        if (result.error) {
            EXPECT_EQ(*result.error, RuleTextTransformError::invalidEncodedText) << label;
        }
    }
}

TEST(RuleTextTransformTest, EncodingsRoundTrip) {
    const QString text = utf8("Grüße, 世界 😀 & a+b=c?\r\n%");
    const auto encoded = applyTextTransform(text, T::base64Encode);
    ASSERT_TRUE(encoded.text);
    EXPECT_EQ(applyTextTransform(*encoded.text, T::base64Decode).text, text);
    const auto escaped = applyTextTransform(text, T::urlEncode);
    ASSERT_TRUE(escaped.text);
    EXPECT_EQ(applyTextTransform(*escaped.text, T::urlDecode).text, text);
}
