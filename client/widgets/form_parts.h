#pragma once
// Small pieces the management windows are built from: named buttons, labels,
// drop-down lists and the OK/Cancel row of the pick dialogs. Captions are GBK.
#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

QPushButton* NamedButton(QWidget* parent, const char* objectName, const std::string& caption);
QLabel* NamedLabel(QWidget* parent, const char* objectName, const std::string& caption);
QComboBox* NamedList(QWidget* parent, const char* objectName, const std::vector<std::string>& items);
// Replaces the entries of a drop-down list.
void FillList(QComboBox* list, const std::vector<std::string>& items);
// Selects the entry equal to `text`, or the first when there is none; true when it was found.
bool SelectEntry(QComboBox* list, const std::string& text);
std::string ListText(const QComboBox* list);
// A row of buttons aligned to the right, in the order given.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);
// Buttons in the rows of a grid, each row filled from the first column.
QGridLayout* ButtonGrid(std::initializer_list<std::initializer_list<QWidget*>> rows);
// The "确     定" / "取　消" row: accept and reject the dialog.
QHBoxLayout* OkCancelRow(QDialog* dialog, const std::string& okCaption, const std::string& cancelCaption);
