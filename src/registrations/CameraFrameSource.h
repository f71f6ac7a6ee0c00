#pragma once

#include "FrameSource.h"

// The current frame of the system's first video input, through Qt Multimedia.
// Waits a few seconds at most for the camera to deliver a frame.
class CameraFrameSource : public FrameSource
{
public:
    explicit CameraFrameSource(int timeoutMs = 5000) : m_timeoutMs(timeoutMs) {}
    QImage captureFrame() override;

private:
    int m_timeoutMs;
};
