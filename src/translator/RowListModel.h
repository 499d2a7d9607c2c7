// The row list on screen: a table model that reads the rows on demand (nothing is copied into
// widgets), and the list view that shows it with a coloured header whose dividers stay put.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

class TStringList;
class TTranslatorModel;

class TRowListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TRowListModel(QObject* parent = nullptr);

  // The rows shown are those the model holds at the moment of painting (a load replaces the
  // model's row list); the list keeps no copy and asks for every cell it paints.
  void SetSource(const TTranslatorModel* source);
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
  const TStringList* Rows() const;
  const TTranslatorModel* FSource = nullptr;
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
