#pragma once

class QWidget;

// A window whose title bar shows no text. An empty title would not do: Qt
// hands the window system the program's name in its place.
namespace BlankTitle {

void apply(QWidget *window);

}
