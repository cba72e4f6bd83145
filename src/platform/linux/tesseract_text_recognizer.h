#pragma once

#include "platform/text_recognizer.h"

#include <QThreadPool>

namespace mivo {

/// Tesseract's LSTM engine with every installed language but the script detector's ("osd").
/// Recognition runs on one worker thread of its own, which keeps its initialised engine and
/// initialises it again only when the installed languages change.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    TesseractTextRecognizer();
    ~TesseractTextRecognizer() override;

    QCoro::Task<QStringList> recognize(QImage image) override;
    QString callName() const override { return QStringLiteral("TessBaseAPI::Recognize"); }

private:
    QThreadPool m_worker;
};

} // namespace mivo
