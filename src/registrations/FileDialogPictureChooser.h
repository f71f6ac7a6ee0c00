#pragma once

#include "PictureChooser.h"

// The open-picture dialog "Selecione a Lumarel", offering every picture type
// the program can read.
class FileDialogPictureChooser : public PictureChooser
{
public:
    QString choosePicture(QWidget *parent) override;
    static QString filter();
};
