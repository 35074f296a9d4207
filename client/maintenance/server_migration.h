#pragma once
// 系统 → "迁移到服务器…": the desk's news.mdb copied into an empty database on a
// PostgreSQL server (common/store/store_migration), with a progress bar and the
// rows of every table counted on both sides at the end; then news.ini names the
// server ([store] server=) and the client ends, to be started again on the server.
// The local file stays as it was.
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct MigrationResult;

class ServerMigrationDialog : public QDialog {
 public:
  explicit ServerMigrationDialog(QWidget* owner = nullptr);
  // Copies the desk to the server typed in; true when it moved there.
  bool Migrate();
  bool Migrated() const { return migrated_; }

 private:
  void ShowCounts(const MigrationResult& result);
  void Failed(const std::string& message);

  QLineEdit* server_;
  QProgressBar* progress_;
  QLabel* state_;
  QTableWidget* counts_;
  QPushButton* start_;
  QPushButton* close_;
  bool migrated_ = false;
  bool collectorStopped_ = false;
};

// The modal dialog; true when the desk moved to the server (the client must end).
bool ShowServerMigrationDialog(QWidget* owner);
