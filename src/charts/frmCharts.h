#pragma once
// The charts page: people per city, per state or province and per age
// class, and birthdays and anniversaries per month, drawn as bars or as a pie.

#include "platform/widgets/form.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <array>

class QRadioButton;
class QWidget;

namespace platform {
class Chart;
class DataControl;
class Frame;
class Image;
}  // namespace platform

class FrmCharts : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmCharts";
    FrmCharts();

    void Load() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    platform::DataControl* adoCharts = nullptr;
    platform::Chart* mscChart = nullptr;

private:
    void buildHeading();
    void buildChartTypes();
    void buildStatistics();
    platform::Frame* makeBox(const char* name, const char* panel, int left, int top, int width, int height,
                             const char* tip);
    QRadioButton* makeOptionButton(QWidget* box, const char* name, int index, const char* caption, int left,
                                   int top, int width, int height);
    void onStatistic();
    void onChartType();
    void onResize();
    void backToMain();

    std::array<QRadioButton*, 2> optOptions{};
    std::array<QRadioButton*, 5> optChoices{};
    platform::Image* imgTheme = nullptr;
    // The statistics tables' figures counted at the opening that the file
    // could not take, by table: shown in place of the tables' rows.
    QMap<QString, QList<QVariantList>> m_unwrittenFigures;
};

inline FrmCharts& frmCharts() { return platform::forms::instance<FrmCharts>(); }
