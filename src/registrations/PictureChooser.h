#pragma once

#include <QString>

class QWidget;

// Asks for a picture file; an empty name when the user gives up.
class PictureChooser
{
public:
    virtual ~PictureChooser() = default;
    virtual QString choosePicture(QWidget *parent) = 0;
};
