#pragma once
// The splash window TflashFrm: borderless, 958x281, centred; the product name
// and version in Label1 and the start-up's progress in ProgressBar1.
#include <QWidget>

class QLabel;
class QProgressBar;

class TflashFrm : public QWidget {
 public:
  TflashFrm();
  // On show: deletes cust.log, logs "启动:", reads the product name.
  void Start();
  void SetProgress(int position);
  // Fades out over a second, then is freed.
  void FadeAndClose();

 private:
  QLabel* Label1;
  QProgressBar* ProgressBar1;
};
