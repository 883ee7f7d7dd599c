#include "modThemes.h"

#include "globals.h"
#include "platform/core/background.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "platform/widgets/twips.h"
#include "program.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMdiArea>
#include <QPixmap>
#include <QPixmapCache>
#include <array>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <system_error>

namespace modThemes {

namespace {

using platform::CheckBox;
using platform::Form;
using platform::Frame;
using platform::Image;
using platform::PictureBox;
using platform::Shape;

using platform::kWhite;
using platform::kCream;

struct PagePictures {
    const char* page;
    std::array<const char*, 4> files;  // Sports, Garden, Music, Nature
};

const PagePictures kPictures[] = {
    {"frmIntro", {"snowboardw.png", "flowersw.png", "guitarw.png", "butterflyw.png"}},
    {"frmAlmanor", {"bicyclew.png", "irisw4.png", "wchellow3.png", "giraffew.png"}},
    {"frmSpecial", {"soccerw.png", "fruitw.png", "bongow.png", "maplew.png"}},
    {"frmNew", {"mittw.png", "mariw.png", "pianow2.png", "beetlew.png"}},
    {"frmCharts", {"rollerbladesw.png", "arrangementw.png", "radiow.png", "beew.png"}},
    {"frmReminders", {"hockw2.png", "amaryllisw.png", "chellow2.png", "birdw2.png"}},
    {"frmAnn", {"footw2.png", "canw2.png", "trumpw2.png", "shellw3.png"}},
};

// The routine's own connection and Options table, opened again on every call
// and left open until the next one. Never destroyed, so the last connection
// stays open until the program ends.
struct Handles {
    std::unique_ptr<platform::Recordset> options;
    std::unique_ptr<platform::Database> database;
};

Handles& handles() {
    static auto* h = new Handles;
    return *h;
}

// A theme picture that is missing or unreadable ends the routine.
struct UnreadablePicture {};

// The theme the routine last applied (-1 for none yet).
// The theme last read, with the settings file it came from: a program folder
// other than that one has no theme read yet.
struct ReadTheme {
    QString database;
    int theme = -1;
};

ReadTheme& lastRead() {
    static auto* read = new ReadTheme;
    return *read;
}

int lastTheme() {
    const ReadTheme& read = lastRead();
    return read.database == shared::databasePath() ? read.theme : -1;
}

QString picturePath(const QString& page, int theme) {
    const QString file = pictureFile(page, theme);
    return file.isEmpty() ? QString() : shared::programFile(QStringLiteral("themes/") + file);
}

struct PictureReadAhead {
    QString path;
    std::future<QImage> image;
};

// At most one picture read ahead, kept until the page's styling takes it or
// the routine ends; dropping it unread waits for nothing.
std::optional<PictureReadAhead>& readAhead() {
    static std::optional<PictureReadAhead> ahead;
    return ahead;
}

// A picture file as it is now: one changed or put back is decoded again.
QString cacheKey(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("%1 %2 %3").arg(path).arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
}

bool decodedAlready(const QString& path) {
    QPixmap decoded;
    return QPixmapCache::find(cacheKey(path), &decoded);
}

// A picture file in the pixmaps' own format.
QImage decodePicture(const QString& path) {
    QImageReader reader(path);
    QImage image;
    if (!reader.read(&image)) return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);  // in place
    return image;
}

// Each picture is decoded once, by the thread that read it ahead or here.
QPixmap themePicture(const QString& path) {
    QPixmap picture;
    if (QPixmapCache::find(cacheKey(path), &picture)) return picture;
    auto& ahead = readAhead();
    if (ahead && ahead->path == path) {
        const QImage read = ahead->image.get();  // in the pixmap's own format already
        ahead.reset();
        // Empty when its reading was told to stop: the picture is read here.
        picture = read.isNull() ? QPixmap(path) : QPixmap::fromImage(read);
    } else {
        picture = QPixmap(path);
    }
    if (!picture.isNull()) QPixmapCache::insert(cacheKey(path), picture);
    return picture;
}

// One page being styled in one theme.
class PageStyle {
public:
    PageStyle(platform::Window& page, int theme) : m_page(page), m_theme(theme) {}

    platform::Window& page() const { return m_page; }
    bool pictureTheme() const { return m_theme <= Nature; }
    bool beige() const { return m_theme == BeigeBackground; }
    // White, or cream in the Beige theme.
    unsigned colour() const { return beige() ? kCream : kWhite; }

    // The page's picture in this theme, read from the program folder.
    QPixmap picture() const {
        const QPixmap p = themePicture(picturePath(m_page.name(), m_theme));
        if (p.isNull()) throw UnreadablePicture{};
        return p;
    }

    // Runs fn on the named control; a page without it is passed over, so a
    // page takes part simply by having controls of these names.
    template <class T, class F>
    void with(const QString& name, F fn) const {
        if (auto* c = m_page.ctl<T>(name)) fn(*c);
    }

private:
    platform::Window& m_page;
    int m_theme;
};

void styleThemeImage(const PageStyle& s) {
    s.with<Image>("imgTheme", [&](Image& img) {
        if (s.pictureTheme())
            img.setPicture(s.picture());
        else
            img.clearPicture();
    });
}

// The picture box of the contacts and special occasions pages. The plain
// themes leave its visibility as it is.
void styleThemeBox(const PageStyle& s) {
    s.with<PictureBox>("picThemes", [&](PictureBox& box) {
        if (s.pictureTheme()) {
            box.setBackColor(kWhite);
            box.show();
            box.setPicture(s.picture());
        } else {
            box.clearPicture();
            box.setBackColor(s.colour());
        }
    });
}

// The page's own background picture (the two editors).
void stylePageBackground(const PageStyle& s) {
    auto* form = dynamic_cast<Form*>(&s.page());
    if (!form) return;
    if (s.pictureTheme())
        form->setPicture(s.picture());
    else
        form->clearPicture();
}

// A panel's outline: solid in the picture themes, none in Beige; White leaves it.
void stylePanelShape(const PageStyle& s, const QString& name) {
    s.with<Shape>(name, [&](Shape& shape) {
        if (s.pictureTheme())
            shape.setBorderStyle(1);
        else if (s.beige())
            shape.setBorderStyle(0);
    });
}

void styleFrames(const PageStyle& s, std::initializer_list<const char*> names) {
    for (const char* name : names) s.with<Frame>(name, [&](Frame& f) { f.setBackColor(s.colour()); });
}

void stylePhotoFrame(const PageStyle& s, bool hide) {
    s.with<PictureBox>("picPerson", [&](PictureBox& box) {
        box.setBackColor(s.colour());
        if (hide) box.hide();
    });
}

void styleShape15(const PageStyle& s) {
    s.with<Shape>("Shape15", [&](Shape& shape) { shape.setVisible(!s.pictureTheme()); });
}

// The calendar picture ends at the right edge of the Saturday heading and at
// the grid line under the month's last week row (day labels outside the
// month are hidden). Positions inside the picture box are in twips.
void fitCalendarBox(const platform::Window& page, PictureBox& box) {
    using platform::pixelsToTwips;
    using platform::twipsToPixels;
    if (auto* saturday = page.ctl<QWidget>("Label2", 6)) {
        const float right = float(pixelsToTwips(saturday->x())) + float(pixelsToTwips(saturday->width()));
        box.resize(twipsToPixels(right), box.height());
    }
    auto* row5 = page.ctl<QWidget>("lblDay", 28);
    auto* row6 = page.ctl<QWidget>("lblDay", 35);
    if (!row5 || (!row5->isHidden() && !row6)) return;
    int line = 3;
    int above = 0;
    if (!row5->isHidden()) {
        line = 4;
        if (!row6->isHidden()) {
            line = 5;
            above = 20;
        }
    }
    if (auto* underLastRow = page.ctl<QWidget>("shpHLine", line))
        box.resize(box.width(), twipsToPixels(pixelsToTwips(underLastRow->y()) - above));
}

void styleIntro(const PageStyle& s) {
    styleThemeImage(s);
    if (s.beige()) s.with<Shape>("shpLabels", [](Shape& shape) { shape.setBorderStyle(0); });
}

void styleContacts(const PageStyle& s) {
    styleThemeBox(s);
    stylePanelShape(s, "shpNames");
    styleFrames(s, {"fraResults"});
    styleShape15(s);
    stylePhotoFrame(s, true);
}

void styleOccasions(const PageStyle& s) {
    styleThemeBox(s);
    stylePanelShape(s, "shpMonth");
    styleFrames(s, {"fraResults"});
    stylePhotoFrame(s, true);
    styleShape15(s);
}

void stylePersonEditor(const PageStyle& s) {
    stylePageBackground(s);
    styleFrames(s, {"fraAdd", "fraEdit", "fraTools", "fraOther", "fraNav"});
    stylePhotoFrame(s, false);
    styleShape15(s);
}

void styleCharts(const PageStyle& s) {
    styleThemeImage(s);
    styleShape15(s);
}

void styleCalendar(const PageStyle& s) {
    s.with<PictureBox>("picReminders", [&](PictureBox& box) {
        if (s.pictureTheme()) {
            box.setPicture(s.picture());
            fitCalendarBox(s.page(), box);
        } else {
            box.clearPicture();
        }
    });
    styleShape15(s);
    gCalendarThemed = true;
}

void styleAnniversaries(const PageStyle& s) {
    stylePageBackground(s);
    s.with<Shape>("shpEdit", [&](Shape& shape) { shape.setBorderStyle(s.pictureTheme() ? 1 : 0); });
    styleShape15(s);
}

void stylePrintDialog(const PageStyle& s) {
    if (s.pictureTheme()) return;
    s.with<CheckBox>("chkList", [&](CheckBox& box) { box.setBackColor(s.colour()); });
}

struct PageRule {
    const char* page;
    void (*style)(const PageStyle&);
};

const PageRule kPageRules[] = {
    {"frmIntro", styleIntro},         {"frmAlmanor", styleContacts},  {"frmSpecial", styleOccasions},
    {"frmNew", stylePersonEditor},    {"frmCharts", styleCharts},     {"frmReminders", styleCalendar},
    {"frmAnn", styleAnniversaries},   {"frmPrintCal", stylePrintDialog},
};

// White and cream swap; a window of any other colour keeps it. The main
// window's background is its client area.
void swapBackground(platform::Window& w, int theme) {
    const unsigned from = theme == BeigeBackground ? kWhite : kCream;
    const unsigned to = theme == BeigeBackground ? kCream : kWhite;
    if (auto* form = dynamic_cast<Form*>(&w)) {
        if (form->backColor() == from) form->setBackColor(to);
    } else if (auto* area = w.widget()->findChild<QMdiArea*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (platform::toBgr(area->background().color()) == from) area->setBackground(platform::bgr(to));
    }
}

void styleWindow(platform::Window& w, int theme) {
    swapBackground(w, theme);
    // The calendar page is styled once each time it is shown, not again
    // while dialogs open over it.
    if (w.name() == QLatin1String("frmReminders") && gCalendarThemed) return;
    for (const PageRule& rule : kPageRules)
        if (w.name() == QLatin1String(rule.page)) rule.style(PageStyle(w, theme));
}

// The stored theme, or -1 when the value is none of the six (Null included).
int themeOf(const QVariant& value) {
    if (value.isNull()) return -1;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return -1;
    for (int theme = Sports; theme <= BeigeBackground; ++theme)
        if (number == theme) return theme;
    return -1;
}

}  // namespace

void ReadPictureAhead(const QString& page) {
    const QString path = picturePath(page, lastTheme());
    if (path.isEmpty() || decodedAlready(path) || (readAhead() && readAhead()->path == path)) return;
    readAhead().reset();
    try {
        readAhead().emplace(PictureReadAhead{
            path, platform::inBackground<QImage>([path](const platform::StopToken& stop) {
                if (stop.stopRequested()) return QImage();
                return decodePicture(path);
            })});
    } catch (const std::system_error&) {
        // No thread to spare: the styling reads the picture itself.
    }
}

QStringList picturePages() {
    QStringList pages;
    for (const PagePictures& p : kPictures) pages << QString::fromLatin1(p.page);
    return pages;
}

QString pictureFile(const QString& page, int theme) {
    if (theme < Sports || theme > Nature) return {};
    for (const PagePictures& p : kPictures)
        if (page == QLatin1String(p.page)) return QString::fromLatin1(p.files[std::size_t(theme)]);
    return {};
}

void ApplyTheme() {
    Handles& h = handles();
    h.options.reset();
    struct EndReadingAhead {
        ~EndReadingAhead() { readAhead().reset(); }
    } endReadingAhead;
    int theme = lastTheme();
    try {
        h.database = std::make_unique<platform::Database>(shared::databasePath());
        h.options = platform::Recordset::table(*h.database, QStringLiteral("Options"));
        theme = themeOf(h.options->field(QStringLiteral("Theme")));
    } catch (const platform::DbError&) {
        // The settings cannot be read now (the file gone, replaced, held):
        // the pages keep the theme they had, a page opened now too; what
        // read the file says its trouble.
        if (theme < 0) throw;
    }
    try {
        lastRead() = {shared::databasePath(), theme};
        if (theme < 0) return;
        for (platform::Window* w : platform::forms::loaded()) styleWindow(*w, theme);
    } catch (...) {
        // A missing picture or an unreadable value ends the restyling quietly;
        // what was set so far stays.
    }
}

}  // namespace modThemes
