#pragma once

#include "actions/files/filesystem_mutation_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/process/rule_action_process_runner.h"
#include "faulty_file_system.h"
#include "model/configurations/rule_text_composition.h"
#include "model/qt_printers.h"
#include "platform/sim/simulated_script_host.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace mivo {
inline void PrintTo(const RuleLoggerLoggedValue& value, std::ostream* out) {
    *out << QJsonDocument(QJsonArray{value.toJson()}).toJson(QJsonDocument::Compact).toStdString();
}
} // namespace mivo

namespace mivo::test {

using V = RuleLoggerLoggedValue;
using Call = FaultyFileSystem::Call;
using Operation = FilesystemMutationOperation;

inline RuleComponentValue selected(const QString& path) {
    return RuleFileResourceConfiguration{RuleFileResourceSource::selected, path, std::nullopt, true}
        .componentValue();
}

inline RuleComponentValue typedName(const QString& text) {
    RuleTextComposition composition;
    composition.fragments.push_back({RuleTextFragmentSource::customText, text, std::nullopt});
    return composition.componentValue();
}

inline RuleComponentValue policy(const char* raw) {
    return RuleComponentValue::string(QString::fromLatin1(raw));
}

/// What a run ended with: its result, or the coded error it threw.
struct FilesystemRunEnd {
    std::optional<RuleActionExecutionResult> result;
    std::optional<QString> code;
    QString message;
    RuleLoggerDetails details;
    /// The parameter a configuration error names.
    QString parameter;
    bool cancelled = false;
};

/// The handlers on real files under a temporary folder, through a FaultyFileSystem; `Clock`
/// drives the process runner of the copies.
template <typename Clock> class FilesystemActionFixture {
public:
    Clock clock;
    SimulatedScriptHost scripts{clock};
    RuleComponentCatalog catalog{{}, clock};
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>(
        std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts)));
    QTemporaryDir dir;
    CancellationSource cancellation;

    QString path(const QString& relative) const { return dir.filePath(relative); }

    QString write(const QString& relative, const QByteArray& bytes = {}) const {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
        return full;
    }

    QString folder(const QString& relative) const {
        const QString full = path(relative);
        EXPECT_TRUE(QDir().mkpath(full));
        return full;
    }

    static QByteArray read(const QString& full) {
        QFile file(full);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    /// The names in `folder`, hidden ones included.
    static QStringList names(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    FilesystemRunEnd run(Operation operation, RuleComponentValue::Dictionary values,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        const FilesystemMutationActionHandler handler(operation, files);
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        context.cancellation = cancellation.token();
        FilesystemRunEnd end;
        try {
            end.result = runTask(handler.execute(std::move(context)), limit);
        } catch (const CancellationError&) {
            end.cancelled = true;
        } catch (const FilesystemMutationActionError& error) {
            end.code = error.code();
            end.message = error.message();
            end.details = error.logDetails();
        } catch (const RuleActionExecutionError& error) {
            end.code = error.code();
            end.parameter = error.name();
        } catch (const RuleCodedError& error) {
            end.code = error.code();
            end.message = error.message();
        }
        return end;
    }
};

/// Runs any handler on `context`; a coded error's details are read back from its JSON form.
inline FilesystemRunEnd runHandlerIn(RuleActionContext context, const RuleActionHandler& handler,
                                     std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    FilesystemRunEnd end;
    try {
        end.result = runTask(handler.execute(std::move(context)), limit);
    } catch (const CancellationError&) {
        end.cancelled = true;
    } catch (const RuleActionExecutionError& error) {
        end.code = error.code();
        end.parameter = error.name();
    } catch (const RuleCodedError& error) {
        end.code = error.code();
        end.message = error.message();
        end.details = ruleLoggerDetailsFromJson(error.details());
    }
    return end;
}

/// Runs any handler on the fixture's configuration and cancellation.
template <typename Fixture>
FilesystemRunEnd runHandler(Fixture& fixture, const RuleActionHandler& handler,
                            RuleComponentValue::Dictionary values,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    RuleActionContext context{.catalog = fixture.catalog};
    context.configuration = RuleTypedConfiguration{std::move(values)};
    context.cancellation = fixture.cancellation.token();
    return runHandlerIn(std::move(context), handler, limit);
}

/// A file or folder parameter naming a variable.
inline RuleComponentValue fileVariable(const QString& key) {
    return RuleFileResourceConfiguration{
        RuleFileResourceSource::variable, QString(),
        RuleVariableReference{RuleVariableReference::Source::common, std::nullopt, std::nullopt, key}, true}
        .componentValue();
}

/// $HOME (and so "~") is `home` while it lives.
class HomeFolder {
public:
    explicit HomeFolder(const QString& home)
        : m_saved(qgetenv("HOME")) {
        qputenv("HOME", QFile::encodeName(home));
    }
    ~HomeFolder() { qputenv("HOME", m_saved); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray m_saved;
};

/// The value under `key` of a details map, or null.
inline V logged(const RuleLoggerDetails& details, const QString& key) {
    const auto found = details.find(key);
    return found == details.end() ? V::null() : found->second;
}

/// The value at a dotted path ("apiReturned.api") of a details map, or null.
inline V loggedAt(const RuleLoggerDetails& details, const QString& dotted) {
    const QStringList keys = dotted.split(u'.');
    V value = logged(details, keys.front());
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const V::Object* object = value.asObject();
        if (!object || !object->contains(keys[i])) {
            return V::null();
        }
        V next = object->at(keys[i]);
        value = std::move(next);
    }
    return value;
}

inline V apiReturned(const char* api, const char* returned) {
    return V::object({{QStringLiteral("api"), V::string(QString::fromLatin1(api))},
                      {QStringLiteral("return"), V::string(QString::fromLatin1(returned))}});
}

} // namespace mivo::test
