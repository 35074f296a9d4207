// Qt's own texts speak Chinese: the locale chosen for the client, and the
// standard buttons and file dialog texts once the translations are loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "client/startup/qt_translations.h"

namespace {

// ClientLocale maps every system locale in the table to zh_CN. The two exceptions are
// traditional-script Taiwan and Hong Kong, which keep zh_TW and zh_HK.
TEST(QtTranslations, TheClientSpeaksChineseWhateverTheSystemSpeaks) {
  const struct {
    QLocale system;
    QString expected;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "zh_CN"},
      {QLocale(QLocale::German, QLocale::Germany), "zh_CN"},
      {QLocale(QLocale::C), "zh_CN"},
      {QLocale(QLocale::Chinese, QLocale::China), "zh_CN"},
      {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), "zh_TW"},
      {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong), "zh_HK"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientLocale(c.system).name(), c.expected) << c.system.name().toStdString();
}

TEST(QtTranslations, StandardButtonsAndFileDialogsAreInChinese) {
  // Keeps the default locale so it can be restored, because loading the translations also changes
  // it to Chinese.
  const QLocale before;
  const QStringList loaded = LoadQtTranslations();
  // The load reports which translation files it installed, and an empty list means none were
  // found.
  ASSERT_FALSE(loaded.isEmpty()) << "Qt's Chinese translations are missing (scripts/deps.sh installs them)";
  QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("是(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("否(&N)"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8("另存为"));
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  // Removes and deletes every QTranslator parented to the application, and the default locale is
  // restored next. Later tests in the same process then see Qt's untranslated texts again.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QLocale::setDefault(before);
}

}  // namespace
