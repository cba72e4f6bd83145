#include "platform/text_recognizer.h"

namespace mivo {

TextRecognitionFailure::TextRecognitionFailure(QString domain, qint64 code, QString message)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8()) {}

} // namespace mivo
