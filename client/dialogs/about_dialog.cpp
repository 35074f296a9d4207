/*
 * Builds the modal about box: a heading with the icon, product name and version, a form with the
 * full version, program folder and database location, and an HTML table of the linked libraries
 * with their licences. The product name is Settings().softname converted from GBK when set,
 * otherwise a fixed name. Library versions come at run time from each library that exposes one, or
 * from header macros. The two rows without a version show an empty cell. ShowAboutBox builds the
 * dialog on the stack and runs it.
 */
#include "client/dialogs/about_dialog.h"

#include <curl/curl.h>
#include <libxml/xmlversion.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "client/app/app_context.h"
#include "client/app/app_icon.h"
#include "client/app/client_settings.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/store_place.h"
#include "common/util/system.h"

namespace {

// Literals in this file are UTF-8, unlike the GBK literals that go through FromGbk.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The libraries linked into the client and the collector, with the versions
// found at run time where the library tells them.
QString LibraryTable() {
  struct Library {
    QString name;
    QString version;
    const char* licence;
  };
  // Both Qt rows report qVersion(); libxml2 and libxlsxwriter report the macro versions of the
  // headers built against.
  const Library libraries[] = {
      {"Qt", QString::fromLatin1(qVersion()), "GNU LGPL 第 3 版（Qt Charts 模块为 GNU GPL 第 3 版）"},
      {"Qt WebEngine / Chromium", QString::fromLatin1(qVersion()),
       "GNU LGPL 第 3 版；其中的 Chromium 采用 BSD 式许可及其所含各组件的许可"},
      {"SQLite", QString::fromLatin1(sqlite3_libversion()), "公有领域，无须许可"},
      {"libcurl", QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version), "curl 许可（MIT/X 式许可）"},
      {"libxml2", QString::fromLatin1(LIBXML_DOTTED_VERSION), "MIT 许可"},
      {"libzip", QString::fromLatin1(zip_libzip_version()), "BSD 三条款许可"},
      {"libxlsxwriter", QString::fromLatin1(LXW_VERSION), "BSD 二条款许可"},
      {"mdbtools (libmdb)", QString(), "GNU LGPL 第 2 版及以上"},
      {"GNU C 库（iconv 字符集转换）", QString(), "GNU LGPL 第 2.1 版及以上"},
  };
  // The header row is fixed markup; each library then adds one row.
  QString html = U("<table cellspacing='0' cellpadding='3'>"
                   "<tr><th align='left'>程序库</th><th align='left'>版本</th><th align='left'>许可</th></tr>");
  // Name and version are HTML-escaped; the licence texts are fixed literals and go in as they are.
  for (const Library& l : libraries)
    html += "<tr><td>" + l.name.toHtmlEscaped() + "</td><td>" + l.version.toHtmlEscaped() + "</td><td>" +
            U(l.licence) + "</td></tr>";
  return html + "</table>";
}

// Created without a parent; the form layout reparents it when the row is added. The text can be
// selected and copied with the mouse, and long paths wrap.
QLabel* Selectable(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbout");
  setWindowTitle(U("关于本软件"));
  const QString name = Settings().softname.empty() ? U("Vesko新闻定制") : FromGbk(Settings().softname);

  auto* picture = new QLabel;
  picture->setPixmap(AppIcon().pixmap(64, 64));
  auto* title = new QLabel(name + " V" + QString::fromStdString(ProgramVersion()));
  title->setObjectName("lblProduct");
  // Enlarges the title font by half and makes it bold, e.g. 10 pt becomes 15 pt.
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  title->setFont(big);
  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addWidget(title, 1);

  auto* places = new QFormLayout;
  QLabel* folder = Selectable(QString::fromStdString(ProgramFolder()));
  folder->setObjectName("lblProgramFolder");
  // On a server, its address as news.ini names it (libpq keeps any password elsewhere).
  QLabel* database = Selectable(QString::fromStdString(PlaceOf(DatabaseLocation())->Shown()));
  database->setObjectName("lblDatabase");
  QLabel* version = Selectable(QString::fromStdString(FullProgramVersion()));
  version->setObjectName("lblVersion");
  places->addRow(U("版本："), version);
  places->addRow(U("程序文件夹："), folder);
  places->addRow(U("数据库文件："), database);

  auto* thanks = new QLabel(U("本软件使用了以下程序库，谨向它们的作者致谢："));
  auto* libraries = new QTextBrowser;
  libraries->setObjectName("txtLibraries");
  libraries->setHtml(LibraryTable());
  libraries->setMinimumHeight(200);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText(U("关闭"));
  // The Close button emits the box's rejected signal, so closing simply rejects the dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(places);
  layout->addWidget(thanks);
  layout->addWidget(libraries, 1);
  layout->addWidget(buttons);
  resize(660, 480);
}

// Blocks until the dialog closes; the box is destroyed on return.
void ShowAboutBox(QWidget* owner) {
  TfrmAbout box(owner);
  box.exec();
}
