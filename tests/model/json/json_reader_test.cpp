// The rules file's JSON reader against QJsonDocument: the same texts accepted and refused, and
// the same values read from what both accept.

#include "model/json/json_coding.h"
#include "model/json/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace mivo;

namespace {

std::optional<QJsonValue> qtRoot(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The outcome of integerFromJson: the integer, or the failure's text.
template <typename Json> QString integerOutcome(const Json& value) {
    try {
        return QString::number(integerFromJson(value));
    } catch (const RuleDecodingError& error) {
        return error.message();
    }
}

// The same value of one ParsedJson, judged without descending into containers.
bool sameNode(const JsonRef& left, const JsonRef& right) {
    if (left.type() != right.type()) {
        return false;
    }
    switch (left.type()) {
    case QJsonValue::Array:
        return left.toArray().size() == right.toArray().size();
    case QJsonValue::Object:
        return left.toObject().members().size() == right.toObject().members().size();
    default:
        return left.toString() == right.toString() && left.toDouble() == right.toDouble() &&
               left.toBool() == right.toBool() && left.toInteger() == right.toInteger();
    }
}

void expectSameValue(const QJsonValue& expected, const JsonRef& actual, const QString& path) {
    ASSERT_EQ(actual.type(), expected.type()) << path.toStdString();
    switch (expected.type()) {
    case QJsonValue::Bool:
        EXPECT_EQ(actual.toBool(), expected.toBool()) << path.toStdString();
        break;
    case QJsonValue::Double:
        EXPECT_EQ(actual.toDouble(), expected.toDouble()) << path.toStdString();
        EXPECT_EQ(integerOutcome(actual), integerOutcome(expected)) << path.toStdString();
        break;
    case QJsonValue::String:
        EXPECT_EQ(actual.toString(), expected.toString()) << path.toStdString();
        break;
    case QJsonValue::Array: {
        const QJsonArray elements = expected.toArray();
        const JsonArrayRef ours = actual.toArray();
        ASSERT_EQ(ours.size(), elements.size()) << path.toStdString();
        for (qsizetype i = 0; i < elements.size(); ++i) {
            expectSameValue(elements.at(i), ours.at(i), path + QStringLiteral("[%1]").arg(i));
        }
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = expected.toObject();
        const JsonObjectRef ours = actual.toObject();
        const std::vector<std::pair<QString, JsonRef>> members = ours.members();
        ASSERT_EQ(qsizetype(members.size()), object.size()) << path.toStdString();
        qsizetype i = 0;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++i) {
            const QString key = it.key();
            const JsonRef member = members[size_t(i)].second;
            EXPECT_EQ(members[size_t(i)].first, key) << path.toStdString();
            expectSameValue(it.value(), member, path + QLatin1Char('.') + key);
            // Looked up by key, the member kept (the last of duplicates). QJsonObject's own
            // lookup misses some keys past U+FFFF in objects that mix escaped and plain keys;
            // the document readers look up ASCII keys only.
            EXPECT_TRUE(sameNode(ours.value(key), member)) << path.toStdString();
            if (std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
                EXPECT_EQ(object.value(key), it.value()) << path.toStdString();
            }
        }
        // Keys that sort before, between and after the present ones, and a non-ASCII one.
        for (const QString& probe :
             {QStringLiteral("no such key"), QStringLiteral(""), QStringLiteral("0"), QStringLiteral("ab"),
              QStringLiteral("zzzz"), QStringLiteral("a\u00e9"), QStringLiteral("abcz"),
              QStringLiteral("abcdz"), QStringLiteral("ab\u00e9"), QStringLiteral("abcd\u00e9"),
              QString::fromLatin1("ab\0", 3)}) {
            if (!object.contains(probe)) {
                EXPECT_TRUE(ours.value(probe).isUndefined())
                    << path.toStdString() << " " << probe.toStdString();
            }
        }
        break;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
}

// Same acceptance, and the same values when accepted.
void expectLikeQt(const QByteArray& text) {
    SCOPED_TRACE(text.left(300).toPercentEncoding("{}[]:,\"\\ ").toStdString());
    const std::optional<QJsonValue> expected = qtRoot(text);
    const std::optional<ParsedJson> actual = ParsedJson::parse(text);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        expectSameValue(*expected, actual->root(), QStringLiteral("$"));
    }
}

TEST(JsonReaderTest, AcceptsAndReadsWhatQJsonDocumentDoes) {
    const QByteArray cases[] = {
        // Structure.
        "{}",
        "[]",
        " \t\r\n{ } \n",
        "{\"a\":1,}",
        "[1,]",
        "[,1]",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1:2}",
        "{\"a\":1 \"b\":2}",
        "[1 2]",
        "[",
        "{",
        "]",
        "[]]",
        "[] x",
        QByteArray("[]\0", 3),
        "\"text\"",
        "1",
        "null",
        "",
        "  ",
        "[null, true, false]",
        "[nul]",
        "[tru]",
        "[True]",
        "[nullx]",
        "[truefalse]",
        // A byte order mark is skipped at the start only.
        "\xEF\xBB\xBF{}",
        "\xEF\xBB\xBF[1]",
        "\xEF\xBB\xBF",
        " \xEF\xBB\xBF{}",
        "{}\xEF\xBB\xBF",
        // Strings: escapes, raw control characters, unpaired surrogates, unknown escapes.
        R"(["a\"b\\c\/d\b\f\n\r\t"])",
        R"(["\u0041\u00e9\u4e2d\ud83d\ude00"])",
        R"(["\ud800"])",
        R"(["\udc00x\ud800"])",
        R"(["\ude00\ud83d"])",
        R"(["\u00g0"])",
        R"(["\u12"])",
        R"(["\u"])",
        R"(["\q\'\a\0"])",
        "[\"\\\xC3\"]",
        "[\"\\\xC3"
        "a\"]",
        "[\"a\x01\x1f\tb\"]",
        QByteArray("[\"a\0b\"]", 7),
        "[\"abc",
        "[\"abc\\\"]",
        "[\"\\",
        "{\"\\u0061\":1,\"a\":2}",
        // UTF-8: valid, overlong, surrogates, past U+10FFFF, truncated, noncharacters.
        "[\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"]",
        "[\"\xC0\xAF\"]",
        "[\"\xE0\x80\xAF\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xF5\x80\x80\x80\"]",
        "[\"\xC3\"]",
        "[\"\xE4\xB8\"]",
        "[\"\x80\"]",
        "[\"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\"]",
        "[\xC3\xA9]",
        "[0, -0, 1, -1, 10, 123456789012345678, 1234567890123456789, 9223372036854775807]",
        "{\"a\":1",
        "[1",
        // Objects: duplicates (the last wins) and the order of keys.
        R"({"a":1,"a":2})",
        R"({"b":{"x":1},"a":[],"b":3})",
        R"({"a":1,"b":2,"a":null})",
        "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBF\xBD\":2,\"\\ud83d\\ude00\":3}",
        "{\"\\ud83d\\ude01\":1,\"\\uffff\":2}",
        "{\"\xF0\x9F\x98\x81\":1,\"\\uffff\":2}",
        "{\"\\u00e9\":1,\"\xC3\xA9\":2}",
        "{\"b\":1,\"B\":2,\"\":3,\"a\":4,\"aa\":5,\"\\u0000\":6}",
        // Keys in ascending order, as Mivo writes them, and nearly so.
        R"({"":0,"B":1,"a":2,"aa":3,"ac":4,"b":5})",
        R"({"a":1,"aa":2,"aa":3,"b":4})",
        R"({"a":1,"c":2,"b":3})",
        "{\"a\":1,\"a\\u00e9\":2,\"b\":3}",
        // Keys that share their first bytes: a lookup tells them apart past those.
        R"({"abc":1,"abcd":2,"abcde":3,"abce":4,"abd":5,"b":6})",
        R"({"abcde":1,"abcd":2,"abcdf":3,"abcd":4})",
        QByteArray("{\"ab\":1,\"ab\0\":2,\"ab\0c\":3}", 25),
    };
    for (const QByteArray& text : cases) {
        expectLikeQt(text);
    }
    // White space and string runs of every length around the sixteen bytes read at once,
    // ended by each kind of byte that stops a run.
    for (int length = 0; length <= 34; ++length) {
        const QByteArray run(length, 'x');
        const QByteArray space = QByteArray(length, ' ').replace(length / 2, length > 0 ? 1 : 0, "\n");
        for (const QByteArray& end :
             {QByteArray(), QByteArray("\\\""), QByteArray("\\\\"), QByteArray("\xC3\xA9"),
              QByteArray("\x01"), QByteArray("\xC3"), QByteArray("\x7F")}) {
            expectLikeQt("[" + space + "\"" + run + end + "y\"" + space + "]");
            expectLikeQt("{" + space + "\"" + run + end + "\"" + space + ":" + space + "1}");
        }
        expectLikeQt("[" + space);
        expectLikeQt("[\"" + run);
    }
    // A line break and indentation of every length around the sixteen bytes compared at once
    // (the pretty-printed form), ended by a value or by white space of each other kind, by a
    // control character, a line break of another form, or the end of the text.
    for (int length = 0; length <= 40; ++length) {
        const QByteArray indentation = "\n" + QByteArray(length, ' ');
        for (const QByteArray& end :
             {QByteArray(), QByteArray("\t"), QByteArray("\r"), QByteArray("\n  "), QByteArray("\r\n "),
              QByteArray(" \t "), QByteArray("\x01"), QByteArray("\x0B")}) {
            expectLikeQt("[1," + indentation + end + "2" + indentation + end + "]");
            expectLikeQt("{" + indentation + end + "\"a\" :" + indentation + end + "1" + indentation + end +
                         "}");
            expectLikeQt("[1," + indentation + end);
        }
    }
    // Each number form alone, and as an object's member.
    const char* const numbers[] = {
        "0",
        "-0",
        "1",
        "-1",
        "10",
        "123456789012345678",
        "1234567890123456789",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "-9223372036854775809",
        "18446744073709551616",
        "12345678901234567890123",
        "9007199254740993",
        "9007199254740993.0",
        "1.0",
        "1.000",
        "1.5",
        "1.",
        ".5",
        "-.5",
        "-",
        "+1",
        "01",
        "-01",
        "00",
        "1e5",
        "1E+5",
        "1e-5",
        "1.5e3",
        "2e0",
        "1e",
        "1e+",
        ".e1",
        ".",
        "e1",
        "1e400",
        "-1e400",
        "1e-400",
        "0e0",
        "0.0000001",
        "1.7976931348623157e308",
        "4.9e-324",
        "0x10",
        "Infinity",
        "NaN",
        "-Infinity",
        "1_0",
        "1.2.3",
        "--1",
        "1-2",
        "-0.0",
        "-0e5",
        "1.5E",
    };
    for (const char* number : numbers) {
        expectLikeQt(QByteArray("[") + number + "]");
        expectLikeQt(QByteArray("{\"n\": ") + number + " }");
    }
}

// Where the reader departs from QJsonDocument on purpose: a U+FEFF that begins a string or a
// key is text, not a byte order mark. Only the mark before the document is skipped.
TEST(JsonReaderTest, AByteOrderMarkInsideTheDocumentIsKept) {
    const QString mark(QChar(0xFEFF));
    const struct {
        QByteArray text;
        QString expected;
    } strings[] = {
        {"[\"\xEF\xBB\xBFRule 1\"]", mark + "Rule 1"},
        {"\xEF\xBB\xBF[\"\xEF\xBB\xBF\"]", mark},
        {"[\"\xEF\xBB\xBF\xEF\xBB\xBF\xC3\xA9\"]", mark + mark + QChar(0xE9)},
        {"[\"a\xEF\xBB\xBF\"]", "a" + mark},
        {"[\"\\ufeff\\n\"]", mark + "\n"},
    };
    for (const auto& c : strings) {
        const std::optional<ParsedJson> json = ParsedJson::parse(c.text);
        ASSERT_TRUE(json) << c.text.toStdString();
        EXPECT_EQ(json->root().toArray().at(0).toString(), c.expected) << c.text.toStdString();
    }

    // As keys: a mark alone and the empty key are two members, looked up and listed apart.
    for (const QByteArray& text :
         {QByteArray("{\"\xEF\xBB\xBF\":1,\"\":2}"), QByteArray("{\"\":2,\"\xEF\xBB\xBF\":1}"),
          QByteArray("{\"\\ufeff\":1,\"\":2}")}) {
        const std::optional<ParsedJson> json = ParsedJson::parse(text);
        ASSERT_TRUE(json) << text.toStdString();
        const JsonObjectRef object = json->root().toObject();
        const auto members = object.members();
        ASSERT_EQ(members.size(), 2u) << text.toStdString();
        EXPECT_EQ(members[0].first, QString());
        EXPECT_EQ(members[1].first, mark);
        EXPECT_EQ(object.value(mark).toInteger(), 1);
        EXPECT_EQ(object.value(QString()).toInteger(), 2);
    }
}

TEST(JsonReaderTest, NestingLimitIsQJsonDocuments) {
    for (const int depth : {1023, 1024, 1025, 3000}) {
        expectLikeQt(QByteArray(depth, '[') + QByteArray(depth, ']'));
        QByteArray objects;
        for (int i = 0; i < depth; ++i) {
            objects += "{\"a\":";
        }
        expectLikeQt(objects + "1" + QByteArray(depth, '}'));
    }
}

// Random texts built from the tricky pieces above, and the same texts damaged byte by byte.
class RandomJson {
public:
    explicit RandomJson(unsigned seed)
        : m_random(seed) {}

    QByteArray document() {
        QByteArray text;
        if (pick(20) == 0) {
            text += "\xEF\xBB\xBF";
        }
        space(text);
        container(text, 0);
        space(text);
        return text;
    }

    QByteArray damaged(QByteArray text) {
        const int edits = 1 + pick(3);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const auto at = qsizetype(pick(int(text.size())));
            static const char bytes[] = "{}[]\",:\\u0123456789.eE+-tfn \x01\x7f\xC3\xA9\xED\xF0\x80";
            switch (pick(4)) {
            case 0:
                text.remove(at, 1 + pick(3));
                break;
            case 1:
                text.insert(at, bytes[pick(sizeof bytes - 1)]);
                break;
            case 2:
                text[at] = bytes[pick(sizeof bytes - 1)];
                break;
            default:
                text.truncate(at);
                break;
            }
        }
        return text;
    }

private:
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    void space(QByteArray& text) {
        static const char* const spaces[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
        text += spaces[pick(std::size(spaces))];
    }

    void string(QByteArray& text) {
        static const char* const pieces[] = {
            "a",
            "key",
            "value",
            "\\\"",
            "\\\\",
            "\\/",
            "\\n",
            "\\t",
            "\\b",
            "\\u0041",
            "\\u00E9",
            "\\ud83d",
            "\\ude00",
            "\\ud83d\\ude00",
            "\\uFFFF",
            "\\q",
            "\x01",
            "\t",
            "\xC3\xA9",
            "\xE4\xB8\xAD",
            "\xF0\x9F\x98\x80",
            "\xEF\xBF\xBD",
            "\xEF\xBF\xBE",
            "/",
            " ",
            "\\u0000",
        };
        text += '"';
        for (int i = pick(5); i > 0; --i) {
            text += pieces[pick(std::size(pieces))];
        }
        text += '"';
    }

    void scalar(QByteArray& text) {
        static const char* const numbers[] = {
            "0",
            "-0",
            "1",
            "-17",
            "1.",
            ".5",
            "-.5",
            "1.0",
            "1.5",
            "2.50",
            "1e5",
            "1E-3",
            "1e+2",
            "1e400",
            "1e-400",
            "123456789012345678",
            "9223372036854775807",
            "9223372036854775808",
            "-9223372036854775809",
            "12345678901234567890123",
            "9007199254740993",
        };
        switch (pick(6)) {
        case 0:
            text += numbers[pick(std::size(numbers))];
            break;
        case 1:
            text += pick(2) ? "true" : "false";
            break;
        case 2:
            text += "null";
            break;
        default:
            string(text);
            break;
        }
    }

    void value(QByteArray& text, int nesting) {
        if (nesting < 5 && pick(3) == 0) {
            container(text, nesting + 1);
        } else {
            scalar(text);
        }
    }

    void container(QByteArray& text, int nesting) {
        const bool object = pick(2) == 0;
        text += object ? '{' : '[';
        const int count = pick(5);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += ',';
            }
            space(text);
            if (object) {
                // Few distinct keys, so that duplicates are common.
                if (pick(3) == 0) {
                    string(text);
                } else {
                    static const char* const keys[] = {"\"a\"", "\"b\"", "\"\\u0061\"", "\"\xC3\xA9\"",
                                                       "\"\\u00e9\""};
                    text += keys[pick(std::size(keys))];
                }
                space(text);
                text += ':';
                space(text);
            }
            value(text, nesting);
            space(text);
        }
        text += object ? '}' : ']';
    }

    std::mt19937 m_random;
};

TEST(JsonReaderTest, RandomAndDamagedTextsReadAsQJsonDocumentReadsThem) {
    RandomJson random(41);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray text = random.document();
        expectLikeQt(text);
        for (int d = 0; d < 3; ++d) {
            expectLikeQt(random.damaged(text));
        }
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
}

// A text of megabytes whose top-level object holds a long array, as a rules file does: the
// reader cuts the array into runs at guessed element boundaries and reads them on several
// threads. `element(i)` gives the text of element i; elements are joined as pretty JSON is.
QByteArray longArrayDocument(const std::function<QByteArray(int)>& element, int count,
                             const QByteArray& after = ",\n  \"z\" : 1") {
    QByteArray text = "{\n  \"a\" : [\n    ";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? ",\n    " : "") + element(i);
    }
    return text + "\n  ]" + after + "\n}";
}

QByteArray plainElement(int i) {
    return "{\n      \"n\" : " + QByteArray::number(i) + ",\n      \"x\" : " + QByteArray::number(i + 0.5) +
           ",\n      \"s\" : \"" + QByteArray(5100, char('a' + i % 26)) + "\"\n    }";
}

struct LongArrayCase {
    const char* name;
    QByteArray text;
};

std::vector<LongArrayCase> longArrayCases() {
    constexpr int kCount = 1700; // a little past 8.5 MB
    // Each element's string holds the separator the runs are cut at, raw newline and all, so
    // that guesses land inside strings and at nested elements of the same indentation.
    const auto separatorInStrings = [](int i) {
        QByteArray text = plainElement(i);
        text.insert(text.indexOf("\"s\" : \"") + 7, ",\n    {\"n\" : 0}, ,\n    {" + QByteArray(i % 7, ' '));
        return text;
    };
    const auto separatorNested = [](int i) {
        return "{\"s\" : \"" + QByteArray(5100, 'q') +
               "\",\n      \"v\" : [\n    {\"m\" : " + QByteArray::number(i) + "},\n    {\"m\" : []}]}";
    };
    // Containers up to QJsonDocument's limit of 1024 (the top-level object and the array
    // count), and one past it, deep inside the last run.
    const auto nestedTo = [](int levels) {
        return [levels](int i) {
            return i == kCount - 3 ? QByteArray(levels, '[') + QByteArray(levels, ']') : plainElement(i);
        };
    };
    const auto damagedAt = [](int at, QByteArray damage) {
        return [at, damage](int i) {
            return i == at ? damage : plainElement(i);
        };
    };
    return {
        {"plain", longArrayDocument(plainElement, kCount)},
        {"compact", longArrayDocument(
                        [](int i) {
                            return QByteArray("{\"n\":") + QByteArray::number(i) + ",\"s\":\"" +
                                   QByteArray(5100, 'c') + "\"}";
                        },
                        kCount)},
        {"separator in strings", longArrayDocument(separatorInStrings, kCount)},
        {"separator nested", longArrayDocument(separatorNested, kCount)},
        {"duplicate key after", longArrayDocument(plainElement, kCount, ",\n  \"a\" : [1, 2]")},
        {"nested to the limit", longArrayDocument(nestedTo(1022), kCount)},
        {"nested past the limit", longArrayDocument(nestedTo(1023), kCount)},
        {"unclosed string late", longArrayDocument(damagedAt(kCount - 10, "{\"s\" : \"open}"), kCount)},
        {"stray bracket early", longArrayDocument(damagedAt(3, "{\"s\" : 1}]"), kCount)},
        {"missing comma in the middle",
         longArrayDocument([](int i) { return i == kCount / 2 ? "\n" + plainElement(i) : plainElement(i); },
                           kCount)
             .replace(",\n    \n{", "\n    {")},
        {"not closed", longArrayDocument(plainElement, kCount).chopped(8)},
    };
}

TEST(JsonReaderTest, LongArraysReadInRunsReadAsInOnePass) {
    for (const LongArrayCase& c : longArrayCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), 8.5e6);
        expectLikeQt(c.text);
    }
}

// A ParsedJson value as QJsonDocument's, to keep past the call an element is handed over in.
QJsonValue qtValue(const JsonRef& value) {
    switch (value.type()) {
    case QJsonValue::Array: {
        QJsonArray elements;
        const JsonArrayRef ours = value.toArray();
        for (qsizetype i = 0; i < ours.size(); ++i) {
            elements.append(qtValue(ours.at(i)));
        }
        return elements;
    }
    case QJsonValue::Object: {
        QJsonObject object;
        for (const auto& [key, member] : value.toObject().members()) {
            object.insert(key, qtValue(member));
        }
        return object;
    }
    case QJsonValue::Double:
        if (const std::optional<qint64> integer = value.toInteger()) {
            return *integer;
        }
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    default:
        return QJsonValue(value.type());
    }
}

// Records what it is handed, run by run.
class RecordingSink final : public JsonElementSink {
public:
    explicit RecordingSink(QLatin1String key)
        : m_key(key) {}

    QLatin1String key() const override { return m_key; }
    void start(int runs) override {
        ++starts;
        runsHanded.assign(size_t(runs), QJsonArray());
    }
    void take(int run, const JsonRef& element) override { runsHanded[size_t(run)].append(qtValue(element)); }
    void drop() override { runsHanded.clear(); }

    QJsonArray handed() const {
        QJsonArray all;
        for (const QJsonArray& run : runsHanded) {
            for (const QJsonValue& element : run) {
                all.append(element);
            }
        }
        return all;
    }

    int starts = 0;
    std::vector<QJsonArray> runsHanded;

private:
    QLatin1String m_key;
};

TEST(JsonReaderTest, ALongArrayHandedOverGivesItsElementsOnceInOrder) {
    int handedOver = 0;
    for (const LongArrayCase& c : longArrayCases()) {
        SCOPED_TRACE(c.name);
        RecordingSink sink(QLatin1String("a"));
        const std::optional<QJsonValue> expected = qtRoot(c.text);
        const std::optional<ParsedJson> json = ParsedJson::parse(c.text, &sink);
        ASSERT_EQ(json.has_value(), expected.has_value());
        EXPECT_LE(sink.starts, 1);
        if (!json) {
            continue;
        }
        const JsonRef array = json->root().toObject().value(QStringLiteral("a"));
        if (!array.elementsHandedOver()) {
            // Read as without a sink: runs that did not stand, or a duplicate key that wins.
            expectSameValue(*expected, json->root(), QStringLiteral("$"));
            continue;
        }
        ++handedOver;
        EXPECT_EQ(array.toArray().size(), 0);
        EXPECT_GT(sink.runsHanded.size(), 1u);
        EXPECT_EQ(sink.handed(), expected->toObject().value(QLatin1String("a")).toArray());
        // The members besides the array are kept.
        EXPECT_EQ(json->root().toObject().value(QStringLiteral("z")).toInteger(), 1);
    }
    // The plain and compact texts, at least, are handed over.
    EXPECT_GE(handedOver, 2);
}

// Takes every element's texts both ways: shared and as texts of their own.
class SharedTextSink final : public JsonElementSink {
public:
    QLatin1String key() const override { return QLatin1String("a"); }
    void start(int runs) override { m_runs.assign(size_t(runs), Run()); }
    void take(int run, const JsonRef& element) override {
        Run& into = m_runs[size_t(run)];
        const JsonArrayRef texts = element.toObject().value(QStringLiteral("t")).toArray();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString shared = texts.at(i).toSharedString();
            into.shared.push_back(shared);
            if (shared != texts.at(i).toString() || shared.isNull() != texts.at(i).toString().isNull()) {
                ++into.different;
            }
        }
    }

    struct Run {
        std::vector<QString> shared;
        int different = 0;
    };
    const std::vector<Run>& runs() const { return m_runs; }

private:
    std::vector<Run> m_runs;
};

TEST(JsonReaderTest, SharedStringsOfHandedElementsAreTheirTexts) {
    // Texts alike in their first bytes, their length, their hash or their text, escaped or not,
    // around the longest text shared, and values that are no strings.
    const QByteArray longest(64, 's');
    // Alike in the bytes a short text's hash is made of.
    const auto differInTheMiddle = [](char c) {
        return QByteArray(10, 'x') + c + QByteArray(29, 'x');
    };
    const QByteArray texts = R"(["ab", "ab ", "abc", "a\u0062", "ba", "", "\u00e9", ")"
                             "\xC3\xA9"
                             R"(", ")" +
                             longest + R"(", ")" + longest + R"(s", ")" + longest + R"(t", ")" +
                             differInTheMiddle('a') + R"(", ")" + differInTheMiddle('b') +
                             R"(", 1, null, ["ab"], "ab"])";
    const int perElement = 17;
    const QByteArray text = longArrayDocument(
        [&](int i) {
            return "{\"p\" : \"" + QByteArray(5100, char('a' + i % 26)) + "\", \"t\" : " + texts + "}";
        },
        1700);
    SharedTextSink sink;
    const std::optional<ParsedJson> json = ParsedJson::parse(text, &sink);
    ASSERT_TRUE(json.has_value());
    ASSERT_TRUE(json->root().toObject().value(QStringLiteral("a")).elementsHandedOver());
    ASSERT_GT(sink.runs().size(), 1u);
    for (const SharedTextSink::Run& run : sink.runs()) {
        EXPECT_EQ(run.different, 0);
        ASSERT_GE(run.shared.size(), size_t(2 * perElement));
        // Within a run, a short ASCII text is made once, at its first place.
        EXPECT_EQ(run.shared[0].constData(), run.shared[perElement - 1].constData());
        EXPECT_EQ(run.shared[0].constData(), run.shared[perElement].constData());
        EXPECT_EQ(run.shared[8].constData(), run.shared[perElement + 8].constData());
    }
}

TEST(JsonReaderTest, OnlyTheSinksMemberOfTheTopLevelObjectIsHandedOver) {
    const QByteArray plain = longArrayDocument(plainElement, 1700);
    const struct {
        const char* name;
        QByteArray text;
        const char* key;
    } cases[] = {
        {"another key", plain, "z"},
        {"a longer key", plain, "ab"},
        {"one level deeper", "{\n  \"b\" : " + plain + "\n}", "a"},
        // The long array inside a top-level array, where it is read in runs too.
        {"inside the top-level array",
         "[" + plain.mid(plain.indexOf('['), plain.lastIndexOf(']') - plain.indexOf('[') + 1) + "]", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink{QLatin1String(c.key)};
        const std::optional<QJsonValue> expected = qtRoot(c.text);
        ASSERT_TRUE(expected.has_value());
        const std::optional<ParsedJson> json = ParsedJson::parse(c.text, &sink);
        ASSERT_TRUE(json.has_value());
        EXPECT_EQ(sink.starts, 0);
        expectSameValue(*expected, json->root(), QStringLiteral("$"));
    }
}

// "read", "malformed", or where the string too long starts.
QString longestTextOutcome(const QByteArray& text, qsizetype longestText, JsonElementSink* sink = nullptr) {
    try {
        return ParsedJson::parse(text, sink, longestText) ? QStringLiteral("read")
                                                          : QStringLiteral("malformed");
    } catch (const JsonTextTooLongError& error) {
        EXPECT_EQ(error.limit(), longestText);
        return QStringLiteral("too long at %1").arg(error.offset());
    }
}

TEST(JsonReaderTest, AStringOrKeyPastTheLongestTextIsRefusedWhereItStarts) {
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {R"({"a" : "12345678"})", "read"},
        {R"({"a" : "123456789"})", "too long at 8"},
        {R"({"123456789" : 1})", "too long at 2"},
        {R"([1, {"b" : ["x", "123456789"]}])", "too long at 18"},
        // Counted in the UTF-16 units they stand for, however they are written.
        {R"(["\u0041\u0042\u0043\u0044\u0045\u0046\u0047\u0048"])", "read"},
        {R"(["\u0041\u0042\u0043\u0044\u0045\u0046\u0047\u0048\n"])", "too long at 2"},
        {"[\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"]", "read"},
        {"[\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"]", "too long at 2"},
        // Four characters past U+FFFF are eight units.
        {"[\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"]", "read"},
        {"[\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
         "a\"]",
         "too long at 2"},
        // Refused before the damage after it is met.
        {R"(["123456789" 1])", "too long at 2"},
        {R"(["12345678" 1])", "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(longestTextOutcome(c.text, 8), c.outcome);
    }
}

TEST(JsonReaderTest, AStringTooLongInALongArrayIsRefusedBeforeItsElementIsHandedOver) {
    // Every string of the plain elements takes 5100 bytes.
    const QByteArray plain = longArrayDocument(plainElement, 1700);
    RecordingSink sink(QLatin1String("a"));
    EXPECT_EQ(longestTextOutcome(plain, 5100, &sink), "read");
    EXPECT_EQ(sink.handed().size(), 1700);

    const QByteArray tooLong(5101, 'Z');
    for (const int at : {3, 850, 1690}) {
        SCOPED_TRACE(at);
        const QByteArray text = longArrayDocument(
            [&](int i) { return i == at ? "{\"s\" : \"" + tooLong + "\"}" : plainElement(i); }, 1700);
        RecordingSink handed(QLatin1String("a"));
        EXPECT_EQ(longestTextOutcome(text, 5100, &handed),
                  QStringLiteral("too long at %1").arg(text.indexOf(tooLong)));
        for (const QJsonValue& element : handed.handed()) {
            EXPECT_LE(element.toObject().value(QLatin1String("s")).toString().size(), 5100);
        }
    }
}

// "read", "malformed", or where the first value past `mostValues` starts.
QString mostValuesOutcome(const QByteArray& text, qsizetype mostValues, JsonElementSink* sink = nullptr) {
    try {
        return ParsedJson::parse(text, sink, std::numeric_limits<qsizetype>::max(), mostValues)
                   ? QStringLiteral("read")
                   : QStringLiteral("malformed");
    } catch (const JsonTooManyValuesError& error) {
        EXPECT_EQ(error.limit(), mostValues);
        return QStringLiteral("too many at %1").arg(error.offset());
    }
}

TEST(JsonReaderTest, AValuePastTheMostValuesIsRefusedWhereItStarts) {
    const struct {
        const char* text;
        qsizetype mostValues;
        const char* outcome;
    } cases[] = {
        // The array and its three numbers; keys are no values.
        {"[0,0,0]", 4, "read"},
        {"[0,0,0]", 3, "too many at 5"},
        {R"({"a" : 1, "b" : [true, null]})", 5, "read"},
        {R"({"a" : 1, "b" : [true, null]})", 4, "too many at 23"},
        {R"({"a" : {}, "b" : []})", 2, "too many at 17"},
        {R"(["x", -1.5e3, 12345678901234567890])", 3, "too many at 14"},
        // Refused before the damage after it is met, and damage before the bound is damage.
        {"[0,0,0,0 x", 3, "too many at 5"},
        {"[0 x,0,0,0", 3, "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mostValuesOutcome(c.text, c.mostValues), c.outcome);
    }
}

TEST(JsonReaderTest, TheValuesOfALongArrayCountWhetherHandedOverOrKept) {
    // The top-level object, the array, four values in each element, and "z"'s 1 at the end.
    constexpr int kCount = 1700;
    const QByteArray plain = longArrayDocument(plainElement, kCount);
    const qsizetype values = 2 + 4 * kCount + 1;
    const QString pastTheLast = QStringLiteral("too many at %1").arg(plain.lastIndexOf('1'));
    for (const bool handed : {true, false}) {
        SCOPED_TRACE(handed ? "handed over" : "kept");
        RecordingSink sink(QLatin1String(handed ? "a" : "none"));
        EXPECT_EQ(mostValuesOutcome(plain, values, &sink), "read");
        EXPECT_EQ(sink.handed().size(), handed ? kCount : 0);
        RecordingSink refused(QLatin1String(handed ? "a" : "none"));
        EXPECT_EQ(mostValuesOutcome(plain, values - 1, &refused), pastTheLast);
    }

    // Most of the values in one element: the run that holds it makes more than its share, and the
    // array is read again in one pass, with the same values, what was handed over dropped.
    const QByteArray dense = "[" + QByteArray("0,").repeated(6000) + "0]";
    const QByteArray text = longArrayDocument(
        [&](int i) { return i == kCount / 2 ? R"({"d" : )" + dense + "}" : plainElement(i); }, kCount);
    RecordingSink sink(QLatin1String("a"));
    const qsizetype all = 2 + 4 * (kCount - 1) + 2 + 6001 + 1;
    EXPECT_EQ(mostValuesOutcome(text, all, &sink), "read");
    EXPECT_EQ(sink.handed().size(), 0);
    const std::optional<ParsedJson> json =
        ParsedJson::parse(text, &sink, std::numeric_limits<qsizetype>::max(), all);
    ASSERT_TRUE(json.has_value());
    EXPECT_FALSE(json->root().toObject().value(QStringLiteral("a")).elementsHandedOver());
    expectSameValue(*qtRoot(text), json->root(), QStringLiteral("$"));
}

} // namespace
