#pragma once

#include "platform/clock.h"
#include "platform/http_transfer.h"

#include <QThread>
#include <functional>

namespace mivo {

/// Downloads with QNetworkAccessManager on one worker thread of its own, which hands the body in
/// a few chunks to a writer thread of its own, so the network and the disk work at once and a
/// disk slower than the network holds the sender back: one manager per transfer (a fresh cookie jar, no
/// cache, no credentials kept), Qt's redirect policy that refuses a less safe scheme, the idle limit through
/// the transfer timeout, the total limit on the clock. The body goes into ".mivo-download-<UUID>" (created
/// exclusively, without execute bits), which every end but a 2xx response removes.
class NetworkHttpTransfer final : public HttpTransfer {
    Q_OBJECT
public:
    /// Writes `size` bytes at `data` to `fd` as write(2) does; tests put a full disk here.
    using Writer = std::function<qint64(int fd, const char* data, qint64 size)>;

    explicit NetworkHttpTransfer(Clock& clock, Writer writer = {}, QObject* parent = nullptr);
    ~NetworkHttpTransfer() override;

    std::shared_ptr<HttpTransferHandle> start(Request request,
                                              std::function<void(HttpTransferProgress)> progress,
                                              std::function<void(HttpTransferResult)> completion) override;

private:
    Clock& m_clock;
    Writer m_writer;
    QThread m_thread;
    QObject* m_worker = nullptr;
    /// Declared before its thread, so that it is destroyed after the thread has ended.
    QObject m_writerContext;
    QThread m_writerThread;
};

} // namespace mivo
