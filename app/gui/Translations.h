// Qt's own texts (the file dialogs, the standard context menus of edit fields, the
// buttons of standard dialogs) in the program's language, Traditional Chinese.
#pragma once

class QCoreApplication;

// Loads Qt's Traditional Chinese translations from where the system keeps Qt's
// translations and installs them, and makes Taiwan's the default locale. Returns
// false when the translations are not installed; Qt then speaks English.
bool InstallToolkitTranslations(QCoreApplication& app);
