#include "client/startup/program_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <unistd.h>

#include <filesystem>

#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"

static void RegisterPageAssetsResource() { Q_INIT_RESOURCE(page_assets); }

int RestorePageAssets() {
  RegisterPageAssetsResource();
  const QString root = QString::fromStdString(InProgramFolder("image/"));
  int restored = 0;
  QDirIterator it(":/page_assets", QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString name = source.mid(QString(":/page_assets/").size());
    const QString target = root + name;
    // An installed copy serves its assets from the shipped folder: nothing to put back.
    const QString shipped = QString::fromStdString(ShippedFolder() + "image/") + name;
    if (QFile::exists(target) || QFile::exists(shipped)) continue;
    QDir().mkpath(QFileInfo(target).path());
    if (QFile::copy(source, target)) {
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
      ++restored;
    }
  }
  return restored;
}

bool ProgramFolderWritable() {
  const std::string db = InProgramFolder("news.mdb");
  return ::access(ProgramFolder().c_str(), W_OK) == 0 &&
         (!std::filesystem::exists(db) || ::access(db.c_str(), W_OK) == 0);
}

std::string ReadOnlyFolderText(const std::string& folder) {
  return "本软件的文件夹不能写入（只读）：\n"_gbk + Utf8ToGbk(folder) +
         "\n\n数据文件、设置和生成的页面都保存在这个文件夹里。请修改文件夹的权限，"
         "或把整个文件夹复制到可以写入的地方，再启动本软件。"_gbk;
}
