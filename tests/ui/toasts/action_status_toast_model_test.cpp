#include "ui/toasts/action_status_toast_model.h"
#include "ui/toasts/action_status_toast_texts.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

namespace mivo {
namespace {

namespace model = action_status_toast_model;
namespace texts = action_status_toast_texts;

ActionStatusToastEntry download(bool showsProgress,
                                ActionStatusDownloadPhase phase = ActionStatusDownloadStarted{}) {
    ActionStatusDownloadContent content;
    content.destinationFolder = QStringLiteral("/home/user/Downloads");
    content.fileName = QStringLiteral("report.pdf");
    content.showsProgress = showsProgress;
    content.phase = phase;
    return {QUuid::createUuid(), content};
}

const ActionStatusDownloadContent& contentOf(const ActionStatusToastEntry& entry) {
    return std::get<ActionStatusDownloadContent>(entry.content);
}

TEST(ActionStatusToastModelTest, ToastRowsSitAboveTheBottomOfTheVisibleFrameCentred) {
    const QRect frame(0, 25, 1440, 875);
    EXPECT_EQ(model::toastOrigin(frame, model::speechToastSize, 0), QPoint(570, 632));
    EXPECT_EQ(model::toastOrigin(frame, model::speechToastSize, 1), QPoint(570, 560));
    EXPECT_EQ(model::toastOrigin(frame, model::downloadToastSize, 0), QPoint(540, 632));
    // No screen: the zero rectangle.
    EXPECT_EQ(model::toastOrigin(QRect(), model::downloadToastSize, 0), QPoint(-180, -268));
}

TEST(ActionStatusToastModelTest, ProgressReportsAreClampedAndKeepOrReplaceTheName) {
    struct Case {
        qint64 bytes;
        std::optional<qint64> total;
        double speed;
        std::optional<QString> name;
        ActionStatusDownloadProgress expected;
        QString expectedName;
        bool showsPath;
    };
    const QString kept = QStringLiteral("report.pdf");
    const std::vector<Case> cases{
        {100, 1000, 50, std::nullopt, {100, 1000, 50}, kept, false},
        {100, 0, 50, std::nullopt, {100, std::nullopt, 50}, kept, false},
        {100, -1, 50, std::nullopt, {100, std::nullopt, 50}, kept, false},
        {-5, 10, 0, std::nullopt, {0, 10, 0}, kept, false},
        {5, 10, -3, QString(), {5, 10, 0}, kept, false},
        {5, 10, 1, QStringLiteral("final.pdf"), {5, 10, 1}, QStringLiteral("final.pdf"), true},
    };
    for (const Case& c : cases) {
        ActionStatusToastEntry entry = download(true);
        ASSERT_TRUE(model::applyDownloadProgress(entry, c.bytes, c.total, c.speed, c.name));
        const ActionStatusDownloadContent& content = contentOf(entry);
        EXPECT_EQ(std::get<ActionStatusDownloadProgress>(content.phase), c.expected)
            << c.bytes << " " << c.speed;
        EXPECT_EQ(content.fileName, c.expectedName);
        EXPECT_EQ(content.showsDestinationPath, c.showsPath);
    }
}

TEST(ActionStatusToastModelTest, ProgressChangesNothingOnResultsToastsWithoutProgressOrSpeech) {
    for (ActionStatusToastEntry entry : {download(true, ActionStatusDownloadSucceeded{}),
                                         download(true, ActionStatusDownloadFailed{}), download(false)}) {
        const ActionStatusDownloadPhase before = contentOf(entry).phase;
        EXPECT_FALSE(model::applyDownloadProgress(entry, 10, 20, 1, QStringLiteral("other.pdf")));
        EXPECT_EQ(contentOf(entry).phase, before);
        EXPECT_EQ(contentOf(entry).fileName, u"report.pdf");
    }
    ActionStatusToastEntry speech{QUuid::createUuid(),
                                  ActionStatusSpeechContent{QStringLiteral("Hello"), {}}};
    EXPECT_FALSE(model::applyDownloadProgress(speech, 10, 20, 1, std::nullopt));
    EXPECT_TRUE(model::applySpeechText(speech, QStringLiteral("World")));
    EXPECT_EQ(std::get<ActionStatusSpeechContent>(speech.content).text, u"World");
    ActionStatusToastEntry running = download(true);
    EXPECT_FALSE(model::applySpeechText(running, QStringLiteral("World")));
}

TEST(ActionStatusToastTextsTest, BytesAndSpeedInDecimalUnits) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(texts::byteCount(1'234'567), u"1.2 MB");
    EXPECT_EQ(texts::byteProgress({1'234'567, std::nullopt, 0}), u"1.2 MB");
    EXPECT_EQ(texts::byteProgress({500, 2'000'000, 0}), u"500 bytes / 2.0 MB");
    EXPECT_EQ(texts::speedText(0), u"0 MB/s");
    EXPECT_EQ(texts::speedText(-1), u"0 MB/s");
    EXPECT_FALSE(texts::showsSpeed(0));
    EXPECT_EQ(texts::speedText(1'500.9), u"1.5 kB/s");
}

TEST(ActionStatusToastTextsTest, DestinationLabelHelpAndFolder) {
    EXPECT_EQ(
        texts::destinationPathLabel(QStringLiteral("/home/user/Downloads"), QStringLiteral("report.pdf")),
        u"…/Downloads/report.pdf");
    EXPECT_EQ(
        texts::destinationPathLabel(QStringLiteral("/home/user/Downloads/"), QStringLiteral("report.pdf")),
        u"…/Downloads/report.pdf");
    EXPECT_EQ(texts::destinationPathLabel(QStringLiteral("/"), QStringLiteral("report.pdf")), u"/report.pdf");
    EXPECT_EQ(texts::destinationFolderPath(QStringLiteral("  ~/Downloads/ \n")),
              QDir::homePath() + "/Downloads");
    EXPECT_EQ(texts::destinationFolderPath(QStringLiteral("/tmp/a/../b")), u"/tmp/b");

    ActionStatusDownloadContent content = contentOf(download(true));
    EXPECT_EQ(texts::destinationHelpText(content), u"Open /home/user/Downloads in File Manager");
    content.phase = ActionStatusDownloadSucceeded{};
    EXPECT_EQ(texts::destinationHelpText(content), u"Show report.pdf in File Manager");
}

TEST(ActionStatusToastTextsTest, SpeechTextsScrollOnlyByTheirOverflow) {
    const auto scroll = [](int characters) {
        return texts::speechScroll(QString(characters, u'a'), 241);
    };
    EXPECT_EQ(scroll(34).overflow, 0);
    EXPECT_EQ(scroll(34).duration, 0);
    EXPECT_EQ(scroll(35).overflow, 4);
    EXPECT_DOUBLE_EQ(scroll(35).duration, 1.5);
    EXPECT_EQ(scroll(100).overflow, 459);
    EXPECT_DOUBLE_EQ(scroll(100).duration, 9.18);
    // A character is what the reader sees: an accented letter of two code points counts once.
    EXPECT_EQ(texts::speechScroll(QString(35, u'e').replace(0, 1, QStringLiteral("e\u0301")), 241).overflow,
              4);
}

TEST(DownloadStatusToastModeTest, ReadsOnlyTheWholeStoredTexts) {
    EXPECT_EQ(downloadStatusToastMode(QStringLiteral("progress-and-result")),
              DownloadStatusToastMode::progressAndResult);
    EXPECT_EQ(downloadStatusToastMode(QStringLiteral("start-and-result")),
              DownloadStatusToastMode::startAndResult);
    EXPECT_EQ(downloadStatusToastMode(QStringLiteral("hidden")), DownloadStatusToastMode::hidden);
    EXPECT_EQ(downloadStatusToastMode(QStringLiteral("Hidden")), std::nullopt);
    EXPECT_EQ(downloadStatusToastMode(QStringLiteral("hidden ")), std::nullopt);
}

} // namespace
} // namespace mivo
