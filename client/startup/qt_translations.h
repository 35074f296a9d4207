#pragma once
// Qt's own texts (standard buttons, file dialogs, input boxes, the calendar) in
// Chinese, from the Qt translations the system has installed.
#include <QLocale>
#include <QString>

// The Chinese locale the client speaks in: traditional script when the system
// speaks Chinese in traditional script, simplified Chinese in every other case.
QLocale ClientLocale(const QLocale& system);

// Makes ClientLocale(system locale) the default locale and installs Qt's
// translations for it on the application. Returns the names of the
// translation files loaded (empty when none was found).
QStringList LoadQtTranslations();
