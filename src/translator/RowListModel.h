// The row list on screen: a table model that reads the rows on demand (nothing is copied into
// widgets), and the list view that shows it with a coloured header whose dividers stay put.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

class TStringList;

class TRowListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TRowListModel(QObject* parent = nullptr);

  // The rows shown; the list holds no copy and asks them for every cell it paints.
  void SetRows(const TStringList* rows);
  // The rows changed in number or content.
  void Reload();
  // The lines of all rows changed but not their count (a sort), or one row changed.
  void RowsChanged();
  void RowChanged(int row);

  QString Caption(int column) const { return FCaptions[column]; }
  void SetCaption(int column, const QString& caption);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TStringList* FRows = nullptr;
  QString FCaptions[4];
};

// The list view of the rows: report view with grid lines, whole-row single selection that stays
// visible without focus, read only. Its header text is drawn in the hot-light colour and its
// column dividers cannot be dragged: the column widths follow the search panels instead.
class TListView : public QTableView {
  Q_OBJECT
 public:
  explicit TListView(QWidget* parent = nullptr);
  // The selected row, -1 when none.
  int SelectedRow() const;
  // Selects the row and scrolls it into view; -1 clears the selection.
  void SelectRow(int row);
};
