#include "client/startup/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale ClientLocale(const QLocale& system) {
  if (system.language() == QLocale::Chinese && system.script() == QLocale::TraditionalChineseScript)
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, system.territory());
  return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QStringList LoadQtTranslations() {
  const QLocale locale = ClientLocale(QLocale::system());
  QLocale::setDefault(locale);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList loaded;
  // "qt" gathers the translations of the Qt modules; the web engine has its own.
  for (const char* catalogue : {"qt", "qtwebengine"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      loaded << translator->filePath();
    } else {
      delete translator;
    }
  }
  return loaded;
}
