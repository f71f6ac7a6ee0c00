#pragma once

// Qt's own texts (the file, print and message-box dialogs, standard buttons,
// the context menus of edits) in Brazilian Portuguese, and dates and numbers
// of Qt's widgets in the Brazilian way, whatever the user's locale: the
// program speaks Brazilian Portuguese only. Needs the application object.
namespace QtTranslations {

// False when Qt's translations are not installed (qt6-translations-l10n);
// Qt's texts then stay in English.
bool install();

}
