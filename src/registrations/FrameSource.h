#pragma once

#include <QImage>

// Where the product window takes a still picture from: the current frame of
// the first camera. A null image means no picture, for whatever reason.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    virtual QImage captureFrame() = 0;
};
