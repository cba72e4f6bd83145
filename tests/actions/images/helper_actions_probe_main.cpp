// Runs the actions that need Mivo's helper programs, each twice, as the running app does, and
// prints how each run ended, one line each: "<run>\t<code>\t<message>" ("ok" for a success).
// A test starts a copy of this program in a folder laid out as an installed Mivo, with helpers
// missing from it: the program finds its helpers (or not) as Mivo does.
//
// helper_actions_probe <HEIC file> <work folder>
#include "actions/images/capture_actions.h"
#include "actions/images/image_editing_actions.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/sim/simulated_script_host.h"
#include "support/rule_node_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mivo {
namespace {

void print(const char* run, const QString& code, const QString& message) {
    std::printf("%s\t%s\t%s\n", run, qPrintable(code), qPrintable(message));
    std::fflush(stdout);
}

/// Runs `task` to its end in a loop of its own, throwing what it throws (QCoro's own wait would
/// never end for a task that throws).
template <typename T> void finish(QCoro::Task<T> task) {
    std::exception_ptr thrown;
    auto awaiting = [](QCoro::Task<T> running, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            error = std::current_exception();
        }
    };
    auto ending = awaiting(std::move(task), thrown);
    QCoro::waitFor(ending);
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

/// Runs `work` twice, printing how each run ended.
void runTwice(const char* run, const std::function<void()>& work) {
    for (int i = 0; i < 2; ++i) {
        try {
            work();
            print(run, QStringLiteral("ok"), {});
        } catch (const RuleCodedError& error) {
            print(run, error.code(), error.message());
        } catch (const std::exception& error) {
            print(run, QStringLiteral("exception"), QString::fromLocal8Bit(error.what()));
        }
    }
}

int probe(const QString& heic, const QString& work) {
    SystemClock clock;
    const RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    const RuleImageCacheLocation cache{QDir(work).filePath(QStringLiteral("Screenshots")), &clock,
                                       QDir(work).filePath(QStringLiteral("Temporaries"))};
    const auto context = [&](const QString& key, RuleComponentValue::Dictionary values) {
        RuleComponentInstance instance{QUuid::createUuid(), RuleComponentKey(key),
                                       RuleComponentConfiguration{values}};
        RuleActionContext made{.catalog = catalog};
        made.configuration = RuleTypedConfiguration{std::move(values)};
        made.rule.id = QUuid::createUuid();
        made.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        made.action.id = instance.id;
        return made;
    };
    const auto source = [](const QString& path) {
        RuleImageSourceConfiguration configuration;
        configuration.path = path;
        return configuration.componentValue();
    };
    const auto format = [](const char* name) {
        return RuleComponentValue::dictionary(
            {{QStringLiteral("format"), RuleComponentValue::string(QString::fromLatin1(name))}});
    };
    const QString png = QDir(work).filePath(QStringLiteral("picture.png"));
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!picture.save(png)) {
        return 2;
    }

    const ConvertImageActionHandler convert{cache};
    runTwice("convert HEIC to PNG", [&] {
        finish(convert.execute(context(
            QStringLiteral("action.image.convert"),
            {{QStringLiteral("sourceImage"), source(heic)}, {QStringLiteral("conversion"), format("png")}})));
    });
    runTwice("convert PNG to HEIC", [&] {
        finish(convert.execute(context(
            QStringLiteral("action.image.convert"),
            {{QStringLiteral("sourceImage"), source(png)}, {QStringLiteral("conversion"), format("heic")}})));
    });
    TesseractTextRecognizer recognizer{clock};
    const OCRImageActionHandler recognize{recognizer};
    runTwice("recognize text", [&] {
        finish(recognize.execute(context(QStringLiteral("action.image.recognize-text-in-image"),
                                         {{QStringLiteral("sourceImage"), source(png)}})));
    });
    SimulatedScriptHost scripts{clock};
    RuleActionProcessRunner processes{clock, scripts};
    runTwice("run a process", [&] { finish(processes.runProcess(QStringLiteral("/bin/true"), {}, 1024)); });
    LinuxBrowserBridge browsers{clock, LinuxBrowserBridge::sessionOptions()};
    runTwice("wait for the browser's extension", [&] {
        std::optional<QString> unavailable;
        finish([](LinuxBrowserBridge& bridge, std::optional<QString>& answer) -> QCoro::Task<void> {
            answer = co_await bridge.awaitExtension(BrowserKind::chrome, {});
        }(browsers, unavailable));
        if (unavailable) {
            throw RuleCodedError(QStringLiteral("extension_unavailable"), *unavailable);
        }
    });
    return 0;
}

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: helper_actions_probe <HEIC file> <work folder>\n");
        return 2;
    }
    return mivo::probe(arguments.at(1), arguments.at(2));
}
