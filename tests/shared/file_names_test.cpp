#include "shared/file_names.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(FileNamesTest, ExtensionsAndBytePrefixes) {
    const std::vector<std::pair<QString, QString>> extensions{
        {QStringLiteral("report.tar.gz"), QStringLiteral("gz")},
        {QStringLiteral(".bashrc"), QString()},
        {QStringLiteral("notes."), QString()},
        {QStringLiteral("notes"), QString()},
        {QStringLiteral("..x"), QStringLiteral("x")},
    };
    for (const auto& [name, extension] : extensions) {
        EXPECT_EQ(pathExtension(name), extension) << name.toStdString();
    }
    EXPECT_EQ(withoutPathExtension(QStringLiteral("report.tar.gz")), QStringLiteral("report.tar"));
    EXPECT_EQ(withoutPathExtension(QStringLiteral(".bashrc")), QStringLiteral(".bashrc"));

    EXPECT_EQ(utf8BytePrefix(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(utf8BytePrefix(QStringLiteral("abc"), -1), QString());
    EXPECT_EQ(utf8BytePrefix(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(utf8BytePrefix(QStringLiteral("a\u00e9b"), 2), QStringLiteral("a"));
    EXPECT_EQ(utf8BytePrefix(QStringLiteral("ae\u0301b"), 3), QStringLiteral("a"));
    EXPECT_EQ(utf8BytePrefix(QStringLiteral("ae\u0301b"), 4), QStringLiteral("ae\u0301"));
}

} // namespace
} // namespace mivo
