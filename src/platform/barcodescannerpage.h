#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QCamera;
class QVideoFrame;
class QVideoSink;

/**
 * The scanning page of the camera scanner: runs the default camera into the
 * viewfinder the view gives it, decodes frames on a worker thread (one at a
 * time; frames arriving meanwhile are skipped) and ends with the first code
 * read, or with an empty text on "Cancel". Ending closes the page's
 * "barcode-scanner" sheet with the code as its result.
 *
 * Without a camera, or when the camera fails, `errorText` says why and only
 * "Cancel" remains.
 */
class BarcodeScannerPage : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(BarcodeScannerPage)
    /** The viewfinder (a VideoOutput); set by the view. */
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable NOTIFY stateChanged)
    /** Why nothing can be scanned ("" while the camera runs). */
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QColor lineColor READ lineColor CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)

public:
    static inline const QString noCameraText = QStringLiteral("No camera found on this device");

    explicit BarcodeScannerPage(QObject *parent = nullptr);
    ~BarcodeScannerPage() override;

    [[nodiscard]] QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    [[nodiscard]] bool cameraAvailable() const
    {
        return m_camera != nullptr && m_errorText.isEmpty();
    }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] static QColor lineColor() { return QColor(0, 0, 0); }
    [[nodiscard]] static QString cancelText() { return QStringLiteral("Cancel"); }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    /** A frame is being decoded (frames offered meanwhile are skipped). */
    [[nodiscard]] bool isDecoding() const { return m_decoding.isRunning(); }

    /** Starts the camera; the view's creation calls it. */
    Q_INVOKABLE void start();
    /** "Cancel": ends with an empty text. */
    Q_INVOKABLE void cancel();
    /**
     * Offers one picture for decoding. Skipped while the previous one is still
     * being decoded or after the page ended. The camera's frames come here.
     */
    void offerFrame(const QImage &frame);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void videoOutputChanged();
    void stateChanged();
    /** The page ended: the code read, or "" when cancelled. */
    void finished(const QString &code);

private:
    void onVideoFrame(const QVideoFrame &frame);
    void onDecoded();
    void finish(const QString &code);
    void fail(const QString &why);
    void stopCamera();

    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_ownSink;
    QPointer<QObject> m_videoOutput;
    QFutureWatcher<std::optional<QString>> m_decoding;
    QString m_errorText;
    /** The navigator sheet showing this page; 0 when shown outside the navigator. */
    int m_sheetId = 0;
    bool m_started = false;
    bool m_finished = false;
};
