/*
 * Runs the default camera and passes its frames, one at a time, to a worker thread until a code is
 * read. A frame goes from the video sink through onVideoFrame and offerFrame to the decoder; the
 * result comes back in onDecoded, which ends the page through finish. Cancelling takes the same
 * way out with an empty text, while fail stops the camera but leaves the page open. m_finished
 * makes sure that the page answers only once.
 */
#include "barcodescannerpage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "barcodedecoder.h"
#include "camerascanner.h"
#include "core/locator.h"
#include "core/logging.h"

#include <QCamera>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Navigator *appNavigator()
{
    if (!locator().isRegistered<GlobalServices>())
        return nullptr;
    return locator().get<GlobalServices>().navigator();
}

/** The topmost scanner sheet on the navigator: the one this page shows. */
int scannerSheetId()
{
    const Navigator *navigator = appNavigator();
    if (!navigator)
        return 0;
    const auto &entries = navigator->entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == Navigator::EntryKind::Sheet && it->routeName == CameraScanner::sheetName)
            return it->id;
    }
    return 0;
}

} // namespace

BarcodeScannerPage::BarcodeScannerPage(QObject *parent) : QObject(parent)
{
    connect(&m_decoding, &QFutureWatcherBase::finished, this, &BarcodeScannerPage::onDecoded);
}

BarcodeScannerPage::~BarcodeScannerPage()
{
    stopCamera();
    // m_camera is declared after m_session and is therefore destroyed first, so it is detached
    // while both still exist.
    m_session.setCamera(nullptr);
    // Taken down without an answer (its window closed): whoever waits gets "".
    if (!m_finished && m_sheetId != 0) {
        m_finished = true;
        if (Navigator *navigator = appNavigator())
            navigator->closeSheet(m_sheetId, QString());
    }
}

void BarcodeScannerPage::setVideoOutput(QObject *output)
{
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    if (m_started && m_camera)
        m_session.setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

void BarcodeScannerPage::start()
{
    if (m_started)
        return;
    // Set before the camera checks, so a start that failed is not tried again by a later call.
    m_started = true;
    m_sheetId = scannerSheetId();

    if (QMediaDevices::videoInputs().isEmpty()) {
        fail(noCameraText);
        return;
    }
    m_camera = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
    // A camera that cannot be used says so in error() without signalling it.
    if (m_camera->error() != QCamera::NoError) {
        fail(m_camera->errorString());
        return;
    }
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &why) { fail(why); });
    m_session.setCamera(m_camera.get());
    if (m_videoOutput) {
        m_session.setVideoOutput(m_videoOutput);
    } else {
        // Frames reach the decoder through the sink's signal, so without a viewfinder the session
        // gets a sink of its own.
        m_ownSink = std::make_unique<QVideoSink>();
        m_session.setVideoSink(m_ownSink.get());
    }
    if (QVideoSink *sink = m_session.videoSink())
        connect(sink, &QVideoSink::videoFrameChanged, this, &BarcodeScannerPage::onVideoFrame);
    m_camera->start();
    Q_EMIT stateChanged();
}

void BarcodeScannerPage::cancel()
{
    finish(QString());
}

void BarcodeScannerPage::onVideoFrame(const QVideoFrame &frame)
{
    // Converting costs a copy of the frame: only when the decoder is free.
    if (m_finished || m_decoding.isRunning())
        return;
    offerFrame(frame.toImage());
}

void BarcodeScannerPage::offerFrame(const QImage &frame)
{
    if (m_finished || m_decoding.isRunning() || frame.isNull())
        return;
    m_decoding.setFuture(QtConcurrent::run(&BarcodeDecoder::decode, frame));
}

void BarcodeScannerPage::onDecoded()
{
    const QFuture<std::optional<QString>> future = m_decoding.future();
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    // A decode that was still running when the page was cancelled also lands here; finish() then
    // ignores its code.
    if (const std::optional<QString> code = future.result(); code && !code->isEmpty())
        finish(*code);
}

void BarcodeScannerPage::fail(const QString &why)
{
    qCInfo(lcPlatform) << "camera scanner:" << why;
    stopCamera();
    // An empty reason is replaced because cameraAvailable() reads an empty m_errorText as a
    // working camera.
    m_errorText = why.isEmpty() ? noCameraText : why;
    Q_EMIT stateChanged();
}

void BarcodeScannerPage::stopCamera()
{
    if (m_camera && m_camera->isActive())
        m_camera->stop();
}

void BarcodeScannerPage::finish(const QString &code)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so a slot that calls cancel() cannot end the page twice and
    // the destructor does not close the sheet again.
    m_finished = true;
    stopCamera();
    Q_EMIT finished(code);
    // Closing the sheet takes this page down: that happens on the next turn
    // of the event loop, never inside one of the page's own calls.
    if (Navigator *navigator = appNavigator(); navigator && m_sheetId != 0) {
        // The lambda holds copies of the id and the code and not the page, which may be gone when
        // it runs. With the navigator as context, the call is dropped if the navigator is
        // destroyed first.
        QMetaObject::invokeMethod(
            navigator, [navigator, id = m_sheetId, code] { navigator->closeSheet(id, code); },
            Qt::QueuedConnection);
    }
}
