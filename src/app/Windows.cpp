#include "Windows.h"

#include "TFrmPrincipal.h"

namespace Windows {

void install(TFrmPrincipal &principal)
{
    Q_UNUSED(principal);
}

}  // namespace Windows
