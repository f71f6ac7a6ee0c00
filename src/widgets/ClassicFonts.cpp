/*
 * Registers font substitutions: Tahoma and Arial resolve to Liberation Sans, and Courier New to
 * Liberation Mono.
 */
#include "ClassicFonts.h"

#include <QFont>

namespace ClassicFonts {

void install()
{
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

}  // namespace ClassicFonts
