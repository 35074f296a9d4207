#pragma once
// The four panels of the main window's status bar (product line, clock, new-item
// count, "新消息") in one strip that takes whatever room the status bar leaves
// beside its permanent widgets and size grip, so the panels never overlap.
#include <QWidget>
#include <array>

class QLabel;

// Widths of the panels within `room` pixels. They share the room 400:350:250:200
// while every text fits (`needs`: the width each panel's content asks for). A panel
// whose content does not fit first takes what the others have beyond their own
// content, then width from the less important panels; importance, from the most:
// the count (2), the clock (1), the product line (0), the caption (3). A panel left
// without width shows nothing; a narrower one elides its text.
std::array<int, 4> StatusPanelWidths(int room, const std::array<int, 4>& needs);

class StatusPanels : public QWidget {
 public:
  explicit StatusPanels(QWidget* parent = nullptr);
  // Panel i (0..3), named "StatusPanel<i>".
  QLabel* Panel(int i) const { return panels_[i]; }
  // The clock's text changes every second: its need is taken from the widest clock
  // text instead, so the panels do not move by a digit.
  void SetWidestText(int i, const QString& text) { widest_[i] = text; }
  // Places the panels again (after their texts changed).
  void Arrange();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int Need(int i) const;

  std::array<QLabel*, 4> panels_{};
  std::array<QString, 4> widest_;
};
