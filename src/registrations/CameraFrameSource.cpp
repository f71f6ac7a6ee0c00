/*
 * Takes one still from the first video input by running a local event loop. The loop ends on the
 * first valid frame that converts to a non-null image, on a camera error, or at the timeout. When
 * nothing arrives, the null frame converts to a null image.
 */
#include "CameraFrameSource.h"

#include <QCamera>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

QImage CameraFrameSource::captureFrame()
{
    const auto inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty())
        return {};
    QCamera camera(inputs.first());
    QMediaCaptureSession session;
    QVideoSink sink;
    session.setCamera(&camera);
    session.setVideoSink(&sink);

    QImage frame;
    QEventLoop loop;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &f) {
        if (!f.isValid())
            return;
        frame = f.toImage();
        if (!frame.isNull())
            loop.quit();
    });
    QObject::connect(&camera, &QCamera::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
    camera.start();
    if (camera.error() == QCamera::NoError)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    camera.stop();
    return frame.convertToFormat(QImage::Format_RGB32);
}
