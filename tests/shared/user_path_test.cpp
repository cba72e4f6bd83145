#include "shared/user_path.h"

#include <QDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace mivo {
namespace {

TEST(UserPath, TrimsAndExpandsOnlyALeadingTilde) {
    const QString home = QDir::homePath();
    const passwd* self = getpwuid(getuid());
    ASSERT_NE(self, nullptr);
    const QString name = QString::fromLocal8Bit(self->pw_name);
    const QString ownHome = QString::fromLocal8Bit(self->pw_dir);
    struct Case {
        QString text;
        QString expanded;
        bool absolute;
    };
    const Case cases[] = {
        {" ~/a.txt ", home + "/a.txt", true},
        {"\t~\n", home, true},
        {"~" + name + "/b", ownHome + "/b", true},
        {"~no-such-user-here/b", "~no-such-user-here/b", false},
        {" /tmp/../x/ ", "/tmp/../x/", true}, // nothing else is normalised
        {"docs/a.txt", "docs/a.txt", false},
        {"a/~/b", "a/~/b", false},
        {"  \n", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expandedUserPath(c.text), c.expanded) << c.text.toStdString();
        EXPECT_EQ(absoluteUserPath(c.text), c.absolute ? std::optional(c.expanded) : std::nullopt)
            << c.text.toStdString();
    }
}

} // namespace
} // namespace mivo
