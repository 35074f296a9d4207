// TfrmSysset (系统设置): the settings dialog.
#pragma once
// 系统设置: edits the settings row and the two news.ini keys of the running client.
#include <QDialog>
#include <string>

class Connection;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TfrmSysset : public QDialog {
  Q_OBJECT
 public:
  // `db` is the main connection; `playAlert` plays the alert sound ("试听").
  explicit TfrmSysset(Connection& db, QWidget* parent = nullptr);

  bool Accepted() const { return accepted_; }
  bool RestartRequested() const { return restartRequest_; }

  // Copies the accepted values into the client's settings, news.ini and sysset;
  // restarts the collector when a collection control was touched. A database
  // error is shown as "保存系统设置出错:" + its text.
  void ApplyAccepted();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildUi();
  void Fill();
  void ConfirmClicked();
  void UpdateButton5();
  void ChooseProgram(QLineEdit* target, const QString& filter);
  void RequestRestart() { restartRequest_ = true; }

  Connection& db_;
  bool accepted_ = false;
  bool restartRequest_ = false;

  QTabWidget* tabs_ = nullptr;
  QLineEdit *edt1 = nullptr, *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
  QSpinBox *SpinEdit1 = nullptr, *SpinEdit2 = nullptr, *SpinEdit3 = nullptr, *SpinEdit4 = nullptr,
           *SpinEdit5 = nullptr, *SpinEdit6 = nullptr, *SpinEdit12 = nullptr,
           *SpinEdit13 = nullptr;  // the collection interval in minutes
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr,
            *ComboBox5 = nullptr, *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox8 = nullptr,
            *ComboBox9 = nullptr, *ComboBox10 = nullptr, *ComboBox11 = nullptr, *ComboBox12 = nullptr,
            *ComboBox13 = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
            *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr,
            *CheckBox9 = nullptr, *CheckBox10 = nullptr, *chk1 = nullptr, *chk2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
              *Button5 = nullptr, *Button6 = nullptr;
};
