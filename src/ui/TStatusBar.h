#pragma once

// Status bar of fixed-width panels with lowered bevels and a size grip. The
// last panel reaches to the right end.

#include <QSizeGrip>
#include <QStringList>
#include <QWidget>

namespace capmon {

class TStatusBar : public QWidget {
 public:
  TStatusBar(QStringList texts, int panelWidth, QWidget* parent = nullptr);

  qsizetype PanelCount() const { return m_texts.size(); }
  QString PanelText(qsizetype index) const { return m_texts.value(index); }
  QRect PanelRect(qsizetype index) const;
  const QSizeGrip* SizeGrip() const { return m_grip; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList m_texts;
  int m_panelWidth;
  QSizeGrip* m_grip;
};

}  // namespace capmon
