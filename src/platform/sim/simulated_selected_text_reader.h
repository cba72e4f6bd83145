#pragma once

#include "platform/clock.h"
#include "platform/selected_text_reader.h"

#include <QHash>
#include <QList>

namespace mivo {

/// Applications' focused selections as tests set them. An application without an entry is not
/// on the accessibility service; one with a delay answers only once the clock has gone on by it.
class SimulatedSelectedTextReader final : public SelectedTextReader {
    Q_OBJECT
public:
    explicit SimulatedSelectedTextReader(Clock& clock, QObject* parent = nullptr)
        : SelectedTextReader(parent)
        , m_clock(clock) {}

    QCoro::Task<FocusedSelection> readFocusedSelection(qint64 processIdentifier) override;
    QString callName() const override { return QStringLiteral("AT-SPI Text"); }

    /// The focused element of `processIdentifier` selects `text`; none: it offers no text.
    void setSelection(qint64 processIdentifier, std::optional<QString> text,
                      Clock::Duration answerDelay = Clock::Duration::zero()) {
        m_applications.insert(processIdentifier, Entry{std::move(text), answerDelay});
    }
    void removeApplication(qint64 processIdentifier) { m_applications.remove(processIdentifier); }

    /// The processes asked, in order.
    const QList<qint64>& reads() const { return m_reads; }

private:
    struct Entry {
        std::optional<QString> text;
        Clock::Duration answerDelay{};
    };

    Clock& m_clock;
    QHash<qint64, Entry> m_applications;
    QList<qint64> m_reads;
};

} // namespace mivo
