/*
 * Builds the charts page in code: a heading with a back-to-main label, a box of two chart-type
 * options and a box of five statistic options, all above a chart that draws from a data control.
 * Checking a statistic option points the data control at that statistic's query, refreshes it and
 * sets the axis titles. Checking a chart type only changes how the chart draws. Load counts the
 * statistics tables first and keeps any figures the file could not take; onStatistic hands these
 * to the data control in place of the table's rows. The tables below give each option's caption,
 * tip, query and place.
 */
#include "frmCharts.h"

#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/widgets/chart.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/guard.h"
#include "platform/desktop/system.h"
#include "platform/widgets/twips.h"
#include "shared/modConvert.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/program.h"
#include "shell/frmIntro.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScopeGuard>

using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::Shape;

namespace {

// The boxes' rounded panels and the option buttons' backgrounds share this fill and outline, so
// the buttons blend into their panel. The title colour also backs the "Create a chart" label.
constexpr unsigned kBoxFill = 0xF1F7FA;
constexpr unsigned kBoxOutline = 0x89B7CD;
constexpr unsigned kTitleColour = 0x808000;

// One statistic option: its caption and tip, the query it draws, its two axis titles and its place
// in the choices box.
struct Statistic {
    const char* caption;
    const char* tip;
    // Two columns: the point's label and its count. Cities and provinces are
    // counted live from People, Null left out; the column's collation makes
    // spellings that differ only in case one point, shown as the first person
    // entered spelled it. The statistics tables come in their stored order.
    const char* recordSource;  // People, where it reads that table, named as %1
    // Null for the two queries counted live from People. Otherwise it is the key that onStatistic
    // looks up in m_unwrittenFigures.
    const char* statisticsTable;  // the statistics table it reads, if any
    const char* valueTitle;
    const char* categoryTitle;
    int left, top, width;  // inside fraChoices
};

// Entry i is the statistic of optChoices[i], and of the optChoices control at index i.
const Statistic kStatistics[5] = {
    {"People by city", "Plots number of people in each city ",
     "SELECT City, Total FROM (SELECT City, count(City) AS Total, min(PeopleID) FROM %1"
     " WHERE City IS NOT NULL GROUP BY City) ORDER BY City",
     nullptr, "People", "City", 120, 120, 1815},
    {"People by age", "Plots number of people in each age class", "SELECT Age, Total FROM TotalAge ORDER BY rowid",
     "TotalAge", "People", "Age group", 120, 480, 1695},
    {"Birthdays by month", "Plots number of birthdays in each month",
     "SELECT Month, Total FROM TotalBirthdays ORDER BY rowid", "TotalBirthdays", "Birthdays", "Month", 1920, 120, 2415},
    {"Anniversaries by month", "Plots number of anniversaries in each month",
     "SELECT Month, Total FROM TotalAnn ORDER BY rowid", "TotalAnn", "Anniversaries", "Month", 1920, 480, 2535},
    {"People by State/Province", "Plots number of people in each state or province",
     "SELECT Province, Total FROM (SELECT Province, count(Province) AS Total, min(PeopleID) FROM %1"
     " WHERE Province IS NOT NULL GROUP BY Province) ORDER BY Province",
     nullptr, "People", "State/Province", 120, 840, 3135},
};
// The order in which the statistic step looks for the chosen option.
const int kSearchOrder[5] = {0, 4, 2, 3, 1};

// One chart-type option: its caption and tip, the chart kind passed to setChartType, and its place
// in the type box.
struct ChartType {
    const char* caption;
    const char* tip;
    int type;
    int top, width, height;  // inside fraCity
};
// Entry i belongs to optOptions[i]: 0 is bars, 1 is the pie.
const ChartType kChartTypes[2] = {
    {"Bar chart", "Information is presented as a bar graph", platform::Chart::Bar2d, 120, 1335, 255},
    {"Circles", "Information is presented as pie charts", platform::Chart::Pie2d, 480, 975, 240},
};

}  // namespace

FrmCharts::FrmCharts() : Form(FormName, Kind::MdiChild, 10935, 7860) {
    setWindowTitle("Charts");
    setBackColor(platform::kCream);
    buildHeading();
    buildChartTypes();
    buildStatistics();

    imgTheme = make<platform::Image>("imgTheme", this);
    imgTheme->setStretch(true);
    moveTwips(imgTheme, 3480, 2640, 4785, 4305);

    adoCharts = make<platform::DataControl>("adoCharts", this);
    moveTwips(adoCharts, 240, 1440, 2295, 375);

    // The chart starts out of view and is only shown once onStatistic has drawn a statistic.
    mscChart = make<platform::Chart>("mscChart", this);
    moveTwips(mscChart, 240, 1920, 10575, 5775);
    // The chart takes its data from adoCharts. Drawing a statistic only changes adoCharts's record
    // source and refreshes it.
    mscChart->setDataSource(adoCharts);
    mscChart->hide();

    platform::on(mscChart, &platform::Chart::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
    platform::on(this, &Form::resized, this, [this] { onResize(); });
}

void FrmCharts::buildHeading() {
    auto* block = make<Shape>("Shape15", this);
    block->setFill(0xDDEBF3);
    block->setBorderStyle(0);
    moveTwips(block, 960, 120, 975, 645);

    auto* box = make<Shape>("Shape1", this);
    box->setFill(platform::kWhite);
    box->setBorderColor(kBoxOutline);
    moveTwips(box, 3600, 120, 7215, 1695);

    auto* title = make<Label>("lblTitle", this);
    title->setText(" Charts");
    title->setFontSpec("Times New Roman", 27.75);
    title->setForeColor(kTitleColour);
    moveTwips(title, 120, 0, 1575, 645);
    platform::on(title, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    auto* stats = make<Label>("Label6", this);
    stats->setText("& s t a t s");
    stats->setFontSpec("Arial", 9, true);
    stats->setForeColor(0x808080);
    moveTwips(stats, 1080, 480, 1095, 285);

    // Option label index 0; its handler ignores the index it is given and returns to the main
    // page.
    auto* back =
        shared::makeOptionLabel(*this, this, 0, "<< Main", 120, 840, 975, 0, [this](int) { backToMain(); });
    back->setFontSpec("MS Sans Serif", 9.75);
    back->setBackColor(platform::kGold);
    back->setAlignment(Qt::AlignCenter);
    back->setToolTip("Go back to the main page");

    auto* type = make<Label>("lblType", this);
    type->setText(" Create a chart...");
    type->setFontSpec("Arial", 9.75, true);
    type->setForeColor(platform::kWhite);
    type->setBackColor(kTitleColour);
    type->setBackStyle(1);
    moveTwips(type, 3720, 240, 2175, 255);
}

// A borderless white box with a rounded, tinted panel filling it.
Frame* FrmCharts::makeBox(const char* name, const char* panel, int left, int top, int width, int height,
                          const char* tip) {
    // The panel is a child of the frame, placed at 0,0 with the frame's own size, so it covers the
    // frame exactly. The tip is set on the frame.
    auto* frame = make<Frame>(name, this);
    frame->setBorderStyle(0);
    frame->setBackColor(platform::kWhite);
    frame->setToolTip(tip);
    moveTwips(frame, left, top, width, height);
    auto* shape = make<Shape>(panel, frame);
    shape->setKind(Shape::RoundedRectangle);
    shape->setFill(kBoxFill);
    shape->setBorderColor(kBoxOutline);
    moveTwips(shape, 0, 0, width, height);
    return frame;
}

QRadioButton* FrmCharts::makeOptionButton(QWidget* box, const char* name, int index, const char* caption, int left,
                                          int top, int width, int height) {
    // Every button in a box shares one control name and is told apart by its index, which matches
    // its entry in the option tables.
    auto* option = make<QRadioButton>(name, box, index);
    option->setText(caption);
    QFont font(platform::fontFamilyFor("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    option->setFont(font);
    // Painted in the panel fill so the button does not show as a white patch on the rounded panel.
    platform::fillBackground(option, kBoxFill);
    moveTwips(option, left, top, width, height);
    return option;
}

void FrmCharts::buildChartTypes() {
    Frame* box = makeBox("fraCity", "Shape2", 4320, 600, 1575, 855, "Select the type of chart ");
    for (int i = 0; i < 2; ++i) {
        const ChartType& t = kChartTypes[i];
        optOptions[i] = makeOptionButton(box, "optOptions", i, t.caption, 120, t.top, t.width, t.height);
        // toggled also fires for the button being unchecked. The isChecked test lets only the
        // newly checked button act, so a click changes the type once.
        platform::on(optOptions[i], &QRadioButton::toggled, this, [this, i] {
            if (optOptions[i]->isChecked()) onChartType();
        });
    }
}

void FrmCharts::buildStatistics() {
    Frame* box = makeBox("fraChoices", "Shape3", 6120, 360, 4575, 1335,
                         "Select the information that you would like to view");
    for (int i = 0; i < 5; ++i) {
        const Statistic& s = kStatistics[i];
        optChoices[i] = makeOptionButton(box, "optChoices", i, s.caption, s.left, s.top, s.width, 375);
        // As with the chart types, only the newly checked statistic redraws. Unchecking the old
        // one does nothing.
        platform::on(optChoices[i], &QRadioButton::toggled, this, [this, i] {
            if (optChoices[i]->isChecked()) onStatistic();
        });
    }
}

void FrmCharts::Load() {
    // The layout is recorded first, before anything moves; onResize's ResizeControls reads it
    // back.
    modResize::InitControlsToResize(*this);
    // The statistics tables are counted here, where they are read: an
    // editor left a moment ago marks them once the check of the file has
    // ended, so that waits first. Without the indexes the count reads (a
    // file that takes no change), it reads everyone, behind the wait pointer.
    platform::awaitWorkAfterChecks(shared::databasePath());
    passOver([this] {
        // The database is opened only inside this immediately run lambda, so it is closed again
        // before CountStatistics runs.
        const bool slow = [] {
            platform::Database db(shared::databasePath());
            return !modConvert::StatisticsIndexed(db);
        }();
        if (slow) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // The guard restores the cursor even when counting throws, and only if the wait cursor was
        // set.
        const auto restore = qScopeGuard([slow] {
            if (slow) QGuiApplication::restoreOverrideCursor();
        });
        // Kept per statistics table, for onStatistic to give in place of that table's stored rows.
        m_unwrittenFigures = modConvert::CountStatistics().unwritten;
    });
    adoCharts->setDatabasePath(shared::databasePath());
    mscChart->setPlotBackdrop(253, 253, 248);
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([] { modThemes::ApplyTheme(); });
}

void FrmCharts::setTips() {
    // Tips come from the same tables as the captions, so each button gets the tip of its own
    // entry.
    for (int i = 0; i < 2; ++i) optOptions[i]->setToolTip(kChartTypes[i].tip);
    for (int i = 0; i < 5; ++i) optChoices[i]->setToolTip(kStatistics[i].tip);
    // The lblOptions label at index 0 gets the same tip that buildHeading gave the back label.
    ctl<Label>("lblOptions", 0)->setToolTip("Go back to the main page");
}

// Draws the chosen statistic in the chart's current type. When its records
// cannot be read the chart goes out of view, the error is told and the user
// may choose again.
void FrmCharts::onStatistic() {
    // Options are visited in kSearchOrder; unchecked ones are skipped. For example, with option 4
    // checked, the province query is loaded and refreshed and the axes read People and
    // State/Province.
    for (int i : kSearchOrder) {
        if (!optChoices[i]->isChecked()) continue;
        const Statistic& s = kStatistics[i];
        const QString source = QString::fromLatin1(s.recordSource);
        // Sources holding %1 get "People" as the table named by it. The stored-order queries of
        // the statistics tables get an empty name.
        adoCharts->setRecordSource(source, source.contains(QLatin1String("%1")) ? QStringLiteral("People") : QString());
        // Only the three statistics-table entries can match here. Their figures are used when Load
        // could not write them to the file.
        if (s.statisticsTable && m_unwrittenFigures.contains(QLatin1String(s.statisticsTable)))
            adoCharts->setGivenRecords(m_unwrittenFigures.value(QLatin1String(s.statisticsTable)));
        try {
            adoCharts->Refresh();
        } catch (...) {
            mscChart->hide();
            throw;
        }
        mscChart->setAxisTitle(platform::Chart::ValueAxis, s.valueTitle);
        mscChart->setAxisTitle(platform::Chart::CategoryAxis, s.categoryTitle);
    }
    mscChart->show();
}

void FrmCharts::onChartType() {
    for (int i = 0; i < 2; ++i) {
        if (optOptions[i]->isChecked()) {
            // The chosen type stays on the chart. onStatistic never sets a type, so later
            // statistics draw in it too.
            mscChart->setChartType(kChartTypes[i].type);
            return;
        }
    }
}

void FrmCharts::onResize() {
    // The image is left unstretched while the controls are resized, and stretched again once they
    // are in place.
    imgTheme->setStretch(false);
    modResize::ResizeControls(*this);
    imgTheme->setStretch(true);
}

void FrmCharts::backToMain() {
    // The charts page is unloaded before the main page is shown.
    platform::forms::unload(this);
    frmIntro().Show();
}
