#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <list>
#include <memory>

namespace mivo {

/// Opens links with the desktop's program for them through xdg-open, whose exit status says
/// whether one took the link. Its output never reaches ours: it names every browser it tried.
/// A browser started in the foreground keeps xdg-open waiting, so no answer within
/// `kAnswerTimeout` counts as opened and the opener is left to finish on its own. Main thread.
class XdgURLOpener final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAnswerTimeout{10};

    /// `command`: the opener and its first arguments; the link follows them.
    explicit XdgURLOpener(Clock& clock, QStringList command = {QStringLiteral("xdg-open")},
                          QObject* parent = nullptr);
    ~XdgURLOpener() override;

    /// Starts the opener; `completion` is called once, later, with whether a program took `url`.
    void open(const QUrl& url, std::function<void(bool opened)> completion);

private:
    struct Pending;
    void answer(Pending& pending, bool opened);
    void forget(Pending* pending);

    Clock& m_clock;
    QStringList m_command;
    std::list<std::unique_ptr<Pending>> m_pending;
};

} // namespace mivo
