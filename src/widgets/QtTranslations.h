#pragma once

// Qt's own texts (the file, print and message-box dialogs, standard buttons,
// the context menus of edits) in Brazilian Portuguese, and dates and numbers
// of Qt's widgets in the Brazilian way, whatever the user's locale: the
// program speaks Brazilian Portuguese only. Needs the application object.
namespace QtTranslations {

// Qt's own idea of the machine's locale (the dates and sizes of the file
// dialog) becomes Brazilian Portuguese; the C library and the programs started
// from this one keep the machine's. Call first thing in main, before anything
// asks for a locale.
void useBrazilianSystemLocale();

// False when Qt's translations are not installed (qt6-translations-l10n);
// Qt's texts then stay in English.
bool install();

}
