#pragma once

class TFrmPrincipal;

// Connects the main window's menu items and pictures to the windows they open.
namespace Windows {

void install(TFrmPrincipal &principal);

}
