#pragma once
// A data control that runs one SQL SELECT at a time against the database
// file, and a chart bound to it that draws the records it holds as bars or
// as the wedges of one pie (Qt Charts).

#include <QAbstractAxis>
#include <QChartView>
#include <QColor>
#include <QGraphicsTextItem>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>

namespace platform {

class Database;

// Never shown: it only holds the records of its record source.
class DataControl : public QWidget {
    Q_OBJECT
public:
    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    // The database file the record source runs against.
    void setDatabasePath(const QString& path);
    QString databasePath() const { return m_path; }
    // Where a table is named, the query names it as %1.
    void setRecordSource(const QString& sql, const QString& table = {}) {
        m_recordSource = sql;
        m_table = table;
        m_given.reset();
    }
    // Records given as they are, in place of what the record source reads
    // (figures counted but not in the file), until the source is set again.
    void setGivenRecords(QList<QVariantList> records) { m_given = std::move(records); }
    QString recordSource() const { return m_recordSource; }

    // Runs the record source and hands its records to the bound controls.
    // A failure (the file missing or locked, a table missing) throws DbError
    // and leaves no records.
    void Refresh();
    const QList<QVariantList>& records() const { return m_records; }

signals:
    void refreshed();

private:
    QString m_path;
    QString m_recordSource;
    QString m_table;
    std::unique_ptr<Database> m_db;  // opened by the first refresh
    QList<QVariantList> m_records;
    std::optional<QList<QVariantList>> m_given;
};

// One point per record: the first column is its label, the second its value.
// Records whose values are all 0 (or no records) draw no bars and no pie:
// the chart says in its area that there is nothing to show.
class Chart : public QChartView {
    Q_OBJECT
public:
    enum Type { Bar2d = 1, Pie2d = 14 };
    enum Axis { CategoryAxis = 0, ValueAxis = 1 };
    static constexpr const char* kNothingToShow = "Nothing to show: there are no figures for this chart yet.";

    explicit Chart(QWidget* parent = nullptr);

    void setDataSource(DataControl* source);
    int chartType() const { return m_type; }
    void setChartType(int type);
    QString axisTitle(int axis) const;
    void setAxisTitle(int axis, const QString& title);
    void setPlotBackdrop(int red, int green, int blue);

    // What is drawn, point by point in record order; nothing while the
    // chart has nothing to show.
    bool categoryLabelsShown() const;
    QStringList pointLabels() const;
    QList<double> pointValues() const;
    // The sentence shown in place of a chart, or an empty text.
    QString shownNote() const;

    // The colours of the bars and of the first wedges.
    static QColor barColour();
    static QColor wedgeColour(int index);

signals:
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    bool labelsFit() const;
    bool hasNothingToShow() const;
    void placeNote();
    QAbstractAxis* makeCategoryAxis() const;
    QString pointText(int index) const;
    QString tipText(int index) const;
    void tellPoint(bool over, int index);
    void redraw();
    void drawBars();
    void drawPie();

    DataControl* m_source = nullptr;
    int m_type = Bar2d;
    QString m_titles[2];
    QStringList m_labels;
    QList<double> m_values;
    QGraphicsTextItem* m_note = nullptr;
    int m_pointUnderMouse = -1;  // the bar or wedge whose tip is shown, or -1
};

}  // namespace platform
