#include "../flow/flow_action_test_support.h"
#include "actions/files/read_text_file_action_handler.h"
#include "actions/files/write_to_file_action_handler.h"
#include "filesystem_action_test_support.h"
#include "platform/sim/simulated_clock.h"

#include <QJsonDocument>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

using namespace test;

const QString kContents = QStringLiteral("action.read-text-file.contents");

class TextFileActionsTest : public ::testing::Test, public FilesystemActionFixture<SimulatedClock> {
protected:
    ReadTextFileActionHandler reader{files};
    WriteToFileActionHandler writer{files};

    FilesystemRunEnd readText(const QString& full) { return readText(selected(full)); }
    FilesystemRunEnd readText(RuleComponentValue file) {
        return runHandler(*this, reader, {{QStringLiteral("file"), std::move(file)}});
    }

    FilesystemRunEnd writeText(const QString& full, const QString& text,
                               const char* mode = "overwrite-all-contents") {
        return writeText(selected(full), text, mode);
    }
    FilesystemRunEnd writeText(RuleComponentValue file, const QString& text,
                               const char* mode = "overwrite-all-contents") {
        return runHandler(*this, writer,
                          {{QStringLiteral("file"), std::move(file)},
                           {QStringLiteral("content"), typedName(text)},
                           {QStringLiteral("writingMode"), policy(mode)}});
    }

    QStringList leftovers() const { return names(dir.path()).filter(QStringLiteral(".mivo-write-")); }
};

TEST_F(TextFileActionsTest, ReadsWhatDecodesAndRefusesTheRest) {
    const QByteArray atLimit(ReadTextFileActionHandler::maximumByteCount, 'a');
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> text; // none: the code below
        const char* encoding = "utf-8";
        qint64 utf16Length = 0;
        const char* code = "";
    };
    const std::vector<Case> cases{
        {"empty", {}, QString(), "utf-8", 0},
        {"mark only", "\xEF\xBB\xBF", QString(), "utf-8-bom", 0},
        {"mark kept after the first", "\xEF\xBB\xBF\xEF\xBB\xBF", QString(QChar(0xFEFF)), "utf-8-bom", 1},
        {"utf-16 le",
         QByteArray("\xFF\xFE"
                    "a\0b\0",
                    6),
         QStringLiteral("ab"), "utf-16-little-endian-bom", 2},
        {"utf-16 be astral", QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6), QString::fromUtf8("\xF0\x9F\x98\x80"),
         "utf-16-big-endian-bom", 2},
        {"utf-8 accent", "caf\xC3\xA9", QStringLiteral("caf\u00e9"), "utf-8", 4},
        {"at the limit", atLimit, QString::fromLatin1(atLimit), "utf-8", atLimit.size()},
        {"over the limit", atLimit + 'a', std::nullopt, "", 0, "read_text_file_too_large"},
        {"utf-16 without mark", QByteArray("a\0b\0", 4), std::nullopt, "", 0,
         "read_text_file_unsupported_content"},
        {"nul in utf-8", QByteArray("a\0", 2), std::nullopt, "", 0, "read_text_file_unsupported_content"},
        {"invalid utf-8", "\xC3\x28", std::nullopt, "", 0, "read_text_file_unsupported_content"},
        {"utf-32 le", QByteArray("\xFF\xFE\0\0a\0\0\0", 8), std::nullopt, "", 0,
         "read_text_file_unsupported_content"},
        {"utf-32 be", QByteArray("\0\0\xFE\xFF", 4), std::nullopt, "", 0,
         "read_text_file_unsupported_content"},
        {"odd utf-16",
         QByteArray("\xFF\xFE"
                    "a",
                    3),
         std::nullopt, "", 0, "read_text_file_unsupported_content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilesystemRunEnd end = readText(write(QStringLiteral("t.txt"), c.bytes));
        if (!c.text) {
            EXPECT_EQ(end.code, QString::fromLatin1(c.code));
            EXPECT_EQ(loggedAt(end.details, QStringLiteral("verification.status")),
                      V::string(QStringLiteral("not_completed")));
            continue;
        }
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        EXPECT_EQ(end.result->outputs.at(kContents), RuleComponentValue::string(*c.text));
        EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("text_file_read"));
        const RuleLoggerDetails& details = end.result->logDetails;
        EXPECT_EQ(logged(details, QStringLiteral("encoding")), V::string(QString::fromLatin1(c.encoding)));
        EXPECT_EQ(logged(details, QStringLiteral("inputByteCount")), V::integer(c.bytes.size()));
        EXPECT_EQ(logged(details, QStringLiteral("outputUTF16Length")), V::integer(c.utf16Length));
        EXPECT_EQ(logged(details, QStringLiteral("resourceSource")), V::string(QStringLiteral("selected")));
        EXPECT_EQ(logged(details, QStringLiteral("apiReturned")), apiReturned("FileHandle.read", "success"));
        EXPECT_EQ(loggedAt(details, QStringLiteral("verification.status")),
                  V::string(QStringLiteral("stable_snapshot_decoded")));
    }
}

TEST_F(TextFileActionsTest, ATooLargeFileIsRefusedBeforeItIsOpenedAndAGrownOneAfter) {
    const QString big =
        write(QStringLiteral("big.txt"), QByteArray(ReadTextFileActionHandler::maximumByteCount + 1, 'a'));
    const FilesystemRunEnd before = readText(big);
    EXPECT_EQ(before.code, QStringLiteral("read_text_file_too_large"));
    EXPECT_EQ(before.message, QStringLiteral("The selected text file is larger than 1 MB: ") + big);
    EXPECT_EQ(logged(before.details, QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(logged(before.details, QStringLiteral("apiReturned")), V::null());
    EXPECT_EQ(files->count(Call::readFile), 0);

    const QString growing = write(QStringLiteral("grows.txt"), "small");
    files->before(Call::readFile, [this] {
        write(QStringLiteral("grows.txt"), QByteArray(ReadTextFileActionHandler::maximumByteCount + 10, 'b'));
    });
    const FilesystemRunEnd grown = readText(growing);
    EXPECT_EQ(grown.code, QStringLiteral("read_text_file_too_large"));
    EXPECT_EQ(logged(grown.details, QStringLiteral("apiReturned")),
              apiReturned("FileHandle.read", "success"));
}

TEST_F(TextFileActionsTest, AFileThatChangesDuringTheReadIsRefused) {
    const QString target = write(QStringLiteral("t.txt"), "before");
    // Same length, rewritten in place: only the times tell. A rewrite within one tick of the
    // file system's clock would leave them as they were, so the rewrite is given the later
    // modification time a later write gets.
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &written), 0);
    files->after(
        Call::readFile,
        [&] {
            write(QStringLiteral("t.txt"), "after!");
            const struct timespec times[2] = {written.st_atim,
                                              {written.st_mtim.tv_sec + 1, written.st_mtim.tv_nsec}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
        },
        1);
    EXPECT_EQ(readText(target).code, QStringLiteral("read_text_file_changed_during_read"));

    // Another file of the same size and time put in its place: the inode tells.
    files->after(
        Call::readFile,
        [&] {
            const QString other = write(QStringLiteral("other.txt"), "before");
            QFile(other).setFileTime(QFileInfo(target).lastModified(), QFileDevice::FileModificationTime);
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()),
                      0);
        },
        2);
    const FilesystemRunEnd replaced = readText(target);
    EXPECT_EQ(replaced.code, QStringLiteral("read_text_file_changed_during_read"));
    EXPECT_EQ(replaced.message, QStringLiteral("The text file changed while it was being read: ") + target);

    // Swapped for a link between the look and the open: the open follows no link.
    const QString swapped = write(QStringLiteral("s.txt"), "text");
    files->before(
        Call::readFile,
        [&] {
            QFile::remove(swapped);
            QFile::link(target, swapped);
        },
        3);
    const FilesystemRunEnd linked = readText(swapped);
    EXPECT_EQ(linked.code, QStringLiteral("read_text_file_failed"));
    EXPECT_EQ(logged(linked.details, QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(loggedAt(linked.details, QStringLiteral("sourceError.domain")),
              V::string(QStringLiteral("POSIX")));
}

TEST_F(TextFileActionsTest, ItemsThatAreNoPlainFileAreRefusedWithoutWaiting) {
    const QString target = write(QStringLiteral("real/t.txt"), "linked folder");
    const QString fifo = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = path(QStringLiteral("link.txt"));
    QFile::link(target, link);
    QFile::link(path(QStringLiteral("real")), path(QStringLiteral("via")));
    const HomeFolder home(dir.path());
    struct Case {
        const char* name;
        RuleComponentValue file;
        std::optional<QString> code; // none: read
    };
    const std::vector<Case> cases{
        {"fifo", selected(fifo), QStringLiteral("read_text_file_resource_unsupported")},
        {"link", selected(link), QStringLiteral("read_text_file_symbolic_link_unsupported")},
        {"folder", selected(path(QStringLiteral("real"))), QStringLiteral("read_text_file_type_mismatch")},
        {"missing", selected(path(QStringLiteral("missing.txt"))),
         QStringLiteral("read_text_file_resource_unavailable")},
        {"unavailable variable", fileVariable(QStringLiteral("common.nothing-like-it")),
         QStringLiteral("read_text_file_variable_unavailable")},
        {"through a linked folder", selected(path(QStringLiteral("via/t.txt"))), std::nullopt},
        {"from home", selected(QStringLiteral(" ~/real/t.txt")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilesystemRunEnd end = readText(c.file);
        if (c.code) {
            EXPECT_EQ(end.code, *c.code);
            if (*c.code == u"read_text_file_resource_unavailable") {
                EXPECT_EQ(end.message, QStringLiteral("The text file could not be found: ") +
                                           path(QStringLiteral("missing.txt")));
            }
            if (*c.code == u"read_text_file_variable_unavailable") {
                EXPECT_EQ(end.message, QStringLiteral("The selected File Variable is unavailable."));
                EXPECT_EQ(logged(end.details, QStringLiteral("resourceSource")), V::null());
            }
        } else {
            ASSERT_TRUE(end.result);
            EXPECT_EQ(end.result->outputs.at(kContents),
                      RuleComponentValue::string(QStringLiteral("linked folder")));
        }
    }
}

TEST_F(TextFileActionsTest, AFailedChunkReadAndACancelledReadGiveNoText) {
    const QString target = write(QStringLiteral("t.txt"), "text");
    files->failWith(Call::readFile, EIO);
    const FilesystemRunEnd failed = readText(target);
    EXPECT_EQ(failed.code, QStringLiteral("read_text_file_failed"));
    EXPECT_EQ(failed.message, QStringLiteral("The text file could not be read: ") + target);
    EXPECT_EQ(logged(failed.details, QStringLiteral("apiReturned")),
              apiReturned("FileHandle.read", "failed"));
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("sourceError.message")),
              V::string(QStringLiteral("The text file read failed. Source messages may contain a path.")));
    EXPECT_FALSE(
        QJsonDocument(ruleLoggerDetailsToJson(failed.details)).toJson().contains(dir.path().toUtf8()));

    files->cancelDuring(Call::readFile, &cancellation, 2);
    const FilesystemRunEnd cancelled = readText(target);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.result);
}

TEST_F(TextFileActionsTest, WritesReplaceOrAppendAndAreCheckedBySize) {
    const HomeFolder home(dir.path());
    struct Case {
        const char* name;
        const char* mode;
        QString text;
        QByteArray expected;
        qint64 expectedLength;
        const char* reason;
        QString configured = {}; // the path as configured; empty: the full path
    };
    const std::vector<Case> cases{
        {"replace", "overwrite-all-contents", QStringLiteral("Hello"), "Hello", 5,
         "file_contents_overwritten"},
        {"append", "append-to-end", QStringLiteral("abc"), "0123456789abc", 13, "file_contents_appended"},
        {"accent", "overwrite-all-contents", QStringLiteral("\u00e9"), "\xC3\xA9", 2,
         "file_contents_overwritten"},
        {"from home", "append-to-end", QStringLiteral("~"), "0123456789~", 11, "file_contents_appended",
         QStringLiteral("~/t.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = write(QStringLiteral("t.txt"), "0123456789");
        const FilesystemRunEnd end =
            writeText(c.configured.isEmpty() ? target : c.configured, c.text, c.mode);
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        EXPECT_EQ(read(target), c.expected);
        EXPECT_EQ(end.result->outcome.reason().code, QString::fromLatin1(c.reason));
        EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.write-to-file.file")),
                  RuleComponentValue::string(target));
        const RuleLoggerDetails& details = end.result->logDetails;
        EXPECT_EQ(logged(details, QStringLiteral("contentUTF8ByteLength")),
                  V::integer(c.text.toUtf8().size()));
        EXPECT_EQ(logged(details, QStringLiteral("verification")),
                  V::object({{QStringLiteral("status"), V::string(QStringLiteral("confirmed"))},
                             {QStringLiteral("beforeByteLength"), V::integer(10)},
                             {QStringLiteral("expectedByteLength"), V::integer(c.expectedLength)},
                             {QStringLiteral("afterByteLength"), V::integer(c.expected.size())}}));
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(TextFileActionsTest, WritesThatCannotStartNameTheirCause) {
    const QString target = write(QStringLiteral("t.txt"), "keep");
    QFile::link(target, path(QStringLiteral("link.txt")));
    RuleTextComposition two;
    two.fragments.push_back({RuleTextFragmentSource::customText, QStringLiteral("a"), std::nullopt});
    two.fragments.push_back({RuleTextFragmentSource::customText, QStringLiteral("b"), std::nullopt});
    const FilesystemRunEnd twoFragments =
        runHandler(*this, writer,
                   {{QStringLiteral("file"), selected(target)},
                    {QStringLiteral("content"), two.componentValue()},
                    {QStringLiteral("writingMode"), policy("append-to-end")}});
    EXPECT_EQ(twoFragments.code, QStringLiteral("action_missing_parameter"));
    EXPECT_EQ(twoFragments.parameter, QStringLiteral("content"));
    const FilesystemRunEnd noMode = runHandler(*this, writer,
                                               {{QStringLiteral("file"), selected(target)},
                                                {QStringLiteral("content"), typedName(QStringLiteral("x"))}});
    EXPECT_EQ(noMode.code, QStringLiteral("action_invalid_parameter_type"));
    EXPECT_EQ(noMode.parameter, QStringLiteral("writingMode"));

    struct Case {
        RuleComponentValue file;
        const char* code;
        QString message;
    };
    const std::vector<Case> cases{
        {selected(path(QStringLiteral("missing.txt"))), "write_to_file_resource_unavailable",
         QStringLiteral("The file could not be found: ") + path(QStringLiteral("missing.txt"))},
        {selected(dir.path()), "write_to_file_type_mismatch",
         QStringLiteral("The selected resource is not a file: ") + dir.path()},
        {selected(path(QStringLiteral("link.txt"))), "write_to_file_symbolic_link_unsupported",
         QStringLiteral("Writing through a symbolic link is not supported: ") +
             path(QStringLiteral("link.txt"))},
        {fileVariable(QStringLiteral("common.nothing-like-it")), "write_to_file_variable_unavailable",
         QStringLiteral("The selected File Variable is unavailable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const FilesystemRunEnd end = writeText(c.file, QStringLiteral("new"));
        EXPECT_EQ(end.code, QString::fromLatin1(c.code));
        EXPECT_EQ(end.message, c.message);
        EXPECT_EQ(loggedAt(end.details, QStringLiteral("verification.status")),
                  V::string(QStringLiteral("not_started")));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.txt"))));
    EXPECT_EQ(read(target), "keep");
}

TEST_F(TextFileActionsTest, ContentThatCannotBeResolvedNamesItsCauseAndWritesNothing) {
    const QString target = write(QStringLiteral("t.txt"), "keep");
    const RuleComponentCatalog builtIn{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    struct Case {
        const char* variable;
        bool permissionsDenied;
        const char* message;
    };
    const std::vector<Case> cases{
        {"common.nothing-like-it", false, "The selected String Variable is unavailable."},
        {"common.focused-window-title", true, "Allow Accessibility access."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        RuleActionContext context = flowContext(builtIn, "action.file.write",
                                                {{QStringLiteral("file"), selected(target)},
                                                 {QStringLiteral("content"), variableText(c.variable)},
                                                 {QStringLiteral("writingMode"), policy("append-to-end")}});
        if (c.permissionsDenied) {
            context.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>& requirements) {
                QList<RuleSystemPermissionState> states;
                for (RuleSystemPermissionRequirement requirement : requirements) {
                    states.append({requirement, RuleSystemPermissionStatus::denied});
                }
                return states;
            };
        }
        const FilesystemRunEnd end = runHandlerIn(std::move(context), writer);
        EXPECT_EQ(end.code, QStringLiteral("write_to_file_content_unavailable"));
        EXPECT_EQ(end.message, QString::fromLatin1(c.message));
        EXPECT_EQ(logged(end.details, QStringLiteral("resourceSource")),
                  V::string(QStringLiteral("selected")));
        EXPECT_EQ(files->count(Call::appendToFile), 0);
        EXPECT_EQ(read(target), "keep");
    }
}

TEST_F(TextFileActionsTest, ADeniedWriteNamesItsCallAndLeavesNoTemporaryFile) {
    const QString target = write(QStringLiteral("t.txt"), "keep");
    files->failWith(Call::appendToFile, EACCES);
    files->failWith(Call::writeNewFile, EACCES);
    for (const auto& [mode, api] : {std::pair{"append-to-end", "write(O_APPEND)"},
                                    std::pair{"overwrite-all-contents", "FileManager.replaceItemAt"}}) {
        SCOPED_TRACE(mode);
        const FilesystemRunEnd end = writeText(target, QStringLiteral("new"), mode);
        EXPECT_EQ(end.code, QStringLiteral("write_to_file_failed"));
        EXPECT_EQ(end.message, QStringLiteral("The file could not be written: ") + target);
        EXPECT_EQ(logged(end.details, QStringLiteral("apiReturned")), apiReturned(api, "failed"));
        EXPECT_EQ(loggedAt(end.details, QStringLiteral("verification.status")),
                  V::string(QStringLiteral("not_started")));
        EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.code")), V::integer(EACCES));
        EXPECT_EQ(read(target), "keep");
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(TextFileActionsTest, AReplacedFileKeepsItsModeAndAFailedRenameLeavesNoTemporaryFile) {
    const QString target = write(QStringLiteral("secret.txt"), "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(writeText(target, QStringLiteral("new secret")).result);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(read(target), "new secret");

    files->failWith(Call::replaceItem, EXDEV, 2);
    EXPECT_EQ(writeText(target, QStringLiteral("lost")).code, QStringLiteral("write_to_file_failed"));
    EXPECT_EQ(read(target), "new secret");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TextFileActionsTest, ASizeThatDiffersAfterTheWriteIsAMismatchAndTheTextStays) {
    const QString target = write(QStringLiteral("t.txt"), "0123456789");
    files->after(Call::replaceItem, [&] { write(QStringLiteral("t.txt"), "someone else wrote this"); });
    const FilesystemRunEnd end = writeText(target, QStringLiteral("mine"));
    EXPECT_EQ(end.code, QStringLiteral("write_to_file_verification_failed"));
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("mismatch")));
    EXPECT_EQ(logged(end.details, QStringLiteral("apiReturned")),
              apiReturned("FileManager.replaceItemAt", "success"));
}

TEST_F(TextFileActionsTest, CancellationBeforeTheRenameUndoesTheWriteAndAfterItReportsIt) {
    const QString target = write(QStringLiteral("t.txt"), "keep");
    files->cancelDuring(Call::writeNewFile, &cancellation);
    EXPECT_TRUE(writeText(target, QStringLiteral("never")).cancelled);
    EXPECT_EQ(read(target), "keep");
    EXPECT_TRUE(leftovers().isEmpty());

    cancellation = CancellationSource();
    files->cancelDuring(Call::replaceItem, &cancellation, 1);
    const FilesystemRunEnd late = writeText(target, QStringLiteral("done"));
    ASSERT_TRUE(late.result) << late.code.value_or(QString()).toStdString();
    EXPECT_EQ(read(target), "done");
}

} // namespace
} // namespace mivo
