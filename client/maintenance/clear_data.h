#pragma once
// "清除历史数据": TfrmClearData and the clearing itself.
class Connection;
class QWidget;

// Deletes every collected item (newstab, blogstab) in one transaction. Throws StoreError.
void ClearCollectedItems(Connection& db);

// Asks, deletes every collected item (newstab, blogstab) on the main
// connection, reports, and rebuilds the page shown. True when cleared.
bool ClearHistoryData();
// The modal dialog.
void ShowClearDataDialog(QWidget* owner);
