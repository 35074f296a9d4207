/*
 * Every message box, question, text prompt and file dialog goes through Ask. When a responder is
 * installed, Ask hands the request to it; otherwise it opens the matching Qt dialog over the
 * active window. The public wrappers build a PromptRequest, call Ask and unpack the PromptReply.
 * Texts go in and come out as GBK, while chosen file paths come back as UTF-8. File dialogs start
 * in the documents folder and take the "description|pattern" filter converted to Qt's form.
 */
#include "client/app/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

#include "common/qt/gbk_qt.h"

namespace {
// A function-local static, so the responder exists on first use and an empty std::function means
// "use real dialogs".
PromptResponder& Responder() {
  static PromptResponder responder;
  return responder;
}

// With no active window this is nullptr and Qt shows the dialog as a top-level window.
QWidget* Parent() { return QApplication::activeWindow(); }

// File dialogs open in the user's documents folder (or the home folder when it
// has none); a preset name without a folder is proposed there.
QString InDocumentsFolder(const QString& preset) {
  // An absolute preset is used unchanged; only bare names or relative paths are placed in the
  // folder.
  if (QFileInfo(preset).isAbsolute()) return preset;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return preset.isEmpty() ? folder : QDir(folder).filePath(preset);
}

// "数据库文件|*.mdb" -> "数据库文件 (*.mdb)"
QString QtFilter(const std::string& filter) {
  // Parts are taken in description/pattern pairs: "A|*.a|B|*.b" gives "A (*.a);;B (*.b)", and a
  // trailing description without a pattern is dropped.
  const QStringList parts = FromGbk(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(QChar(0x3b), QChar(0x20)) + ")";
  return out.join(";;");
}

PromptReply Ask(const PromptRequest& request) {
  // When installed, the responder answers every kind of prompt and no window opens.
  if (Responder()) return Responder()(request);
  // accepted starts true, so a plain Message always reports accepted.
  PromptReply reply;
  const QString text = FromGbk(request.text);
  const QString caption = FromGbk(request.caption);
  switch (request.kind) {
    case PromptKind::Message:
      QMessageBox::information(Parent(), caption, text);
      break;
    case PromptKind::YesNo:
      // Every yes/no question of the client confirms something that cannot be
      // undone (deleting, overwriting, replacing the database): Enter answers No.
      reply.accepted = QMessageBox::question(Parent(), caption, text, QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::No) == QMessageBox::Yes;
      break;
    case PromptKind::OkCancel:
      // No default button is passed here, so Qt picks the default itself, unlike the Yes/No case.
      reply.accepted = QMessageBox::question(Parent(), caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
                       QMessageBox::Ok;
      break;
    case PromptKind::Input: {
      bool ok = false;
      const QString v =
          QInputDialog::getText(Parent(), caption, text, QLineEdit::Normal, FromGbk(request.value), &ok);
      reply.accepted = ok;
      // The typed text is stored even on Cancel; InputText copies it back only when accepted.
      reply.value = ToGbk(v);
      break;
    }
    case PromptKind::OpenFile:
    case PromptKind::SaveFile: {
      const QString filters = QtFilter(request.filter);
      const QString start = InDocumentsFolder(FromGbk(request.value));
      QString chosen;
      const QString path = request.kind == PromptKind::OpenFile
                               ? QFileDialog::getOpenFileName(Parent(), caption, start, filters, &chosen)
                               : QFileDialog::getSaveFileName(Parent(), caption, start, filters,
                                                              &chosen,
                                                              request.confirmOverwrite
                                                                  ? QFileDialog::Options()
                                                                  : QFileDialog::DontConfirmOverwrite);
      // The file dialogs return an empty path on Cancel, which is the only cancel signal here.
      reply.accepted = !path.isEmpty();
      // The selected filter is looked up among the joined entries; when it is not found, indexOf
      // gives -1 and the clamp turns it into 0. For "A (*.a);;B (*.b)" with "B (*.b)" chosen, the
      // index is 1.
      reply.filterIndex = std::max(0, static_cast<int>(filters.split(";;").indexOf(chosen)));
      reply.value = path.toStdString();  // file paths stay UTF-8, as the file system has them
      break;
    }
  }
  return reply;
}
}  // namespace

void SetPromptResponder(PromptResponder responder) { Responder() = std::move(responder); }

void ShowMessage(const std::string& text, const std::string& caption) {
  // Message prompts leave the value and filter empty; the reply is ignored.
  Ask({PromptKind::Message, text, caption, "", ""});
}

bool AskYesNo(const std::string& text, const std::string& caption) {
  return Ask({PromptKind::YesNo, text, caption, "", ""}).accepted;
}

bool AskOkCancel(const std::string& text, const std::string& caption) {
  return Ask({PromptKind::OkCancel, text, caption, "", ""}).accepted;
}

bool InputText(const std::string& caption, const std::string& label, std::string& value) {
  auto reply = Ask({PromptKind::Input, label, caption, value, ""});
  // On Cancel the caller's `value` keeps what it held before.
  if (reply.accepted) value = reply.value;
  return reply.accepted;
}

std::string ChooseOpenFile(const std::string& caption, const std::string& filter, const std::string& presetName) {
  auto reply = Ask({PromptKind::OpenFile, "", caption, presetName, filter});
  return reply.accepted ? reply.value : std::string();
}

std::string ChooseSaveFile(const std::string& caption, const std::string& filter, const std::string& presetName,
                           int* chosenFilter, bool confirmOverwrite) {
  auto reply = Ask({PromptKind::SaveFile, "", caption, presetName, filter, confirmOverwrite});
  // A cancelled dialog reports filter 0, the same as choosing the first entry.
  if (chosenFilter) *chosenFilter = reply.accepted ? reply.filterIndex : 0;
  return reply.accepted ? reply.value : std::string();
}
