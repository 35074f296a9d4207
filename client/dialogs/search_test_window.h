#pragma once
// What a search source answered for one keyword in "测试": the address asked, how
// the answer was read and every result with the date it would be stored with and
// whether it would be stored. Nothing here writes to the database.
#include <QDialog>

struct SearchPreview;

class SearchTestWindow : public QDialog {
  Q_OBJECT
 public:
  SearchTestWindow(const std::string& sourceName, const SearchPreview& preview, QWidget* parent = nullptr);
};
