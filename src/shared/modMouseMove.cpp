/*
 * Hover highlighting for label arrays on a window: each public routine names one control array and
 * one of three highlight kinds (underline with an opaque back, back style, or text colour) and
 * hands them to the shared mouseOver or reset. mouseOver lights the label at the hovered index and
 * darkens any other lit one, then clears the routine's flag. reset darkens every lit label and
 * sets the flag, so the resets after it return at once until a mouseOver clears the flag again.
 * resetFlags clears all seven flags, so the next reset of each array walks it again.
 */
#include "modMouseMove.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/twips.h"

namespace modMouseMove {

// Each flag is true once its array has been reset, and false after any mouseOver on that array.
bool gNamesClear = false;
bool gAllClear = false;
bool gOptionsClear = false;
bool gOptionsColorClear = false;
bool gDayClear = false;
bool gDataClear = false;
bool gRemindersClear = false;

void resetFlags() {
    gNamesClear = gAllClear = gOptionsClear = gOptionsColorClear = gDayClear = gDataClear = gRemindersClear = false;
}

namespace {

using platform::Label;

// One kind of highlight: how an element is tested, lit and darkened.
struct Kind {
    // Lit and dark are tested apart, so a label that passes neither test, such as one in a third
    // text colour under kForeColor, is neither lit by mouseOver nor darkened by reset.
    bool (*isDark)(const Label&);
    bool (*isLit)(const Label&);
    void (*light)(Label&);
    void (*darken)(Label&);
};

// The tests look only at the underline: an underlined label counts as lit whatever its back style,
// and darkening it also makes it transparent.
const Kind kUnderline = {
    [](const Label& l) { return !l.fontUnderline(); }, [](const Label& l) { return l.fontUnderline(); },
    [](Label& l) {
        l.setBackStyle(1);
        l.setFontUnderline(true);
    },
    [](Label& l) {
        l.setBackStyle(0);
        l.setFontUnderline(false);
    }};

const Kind kBackStyle = {[](const Label& l) { return l.backStyle() == 0; },
                         [](const Label& l) { return l.backStyle() == 1; }, [](Label& l) { l.setBackStyle(1); },
                         [](Label& l) { l.setBackStyle(0); }};

const Kind kForeColor = {[](const Label& l) { return l.foreColor() == 0; },
                         [](const Label& l) { return l.foreColor() == kHoverTextColor; },
                         [](Label& l) { l.setForeColor(kHoverTextColor); }, [](Label& l) { l.setForeColor(0); }};

// index is the key in the control array, not a position in it; an index with no element lights
// nothing and darkens every lit label. Elements that are not labels are passed over.
void mouseOver(platform::Window& frm, const char* array, const Kind& kind, int index, bool& flag) {
    const auto elements = frm.controlArray(QString::fromLatin1(array));
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        auto* l = qobject_cast<Label*>(it.value());
        if (!l) continue;
        if (it.key() == index) {
            if (kind.isDark(*l)) kind.light(*l);
        } else if (kind.isLit(*l)) {
            kind.darken(*l);
        }
    }
    // Cleared even when nothing changed, so the next reset walks the array again.
    flag = false;
}

void reset(platform::Window& frm, const char* array, const Kind& kind, bool& flag) {
    if (flag) return;
    const auto elements = frm.controlArray(QString::fromLatin1(array));
    for (QObject* o : elements) {
        auto* l = qobject_cast<Label*>(o);
        if (l && kind.isLit(*l)) kind.darken(*l);
    }
    flag = true;
}

}  // namespace

void NamesMouseOver(platform::Window& f, int i) { mouseOver(f, "lblNames", kUnderline, i, gNamesClear); }
void NamesReset(platform::Window& f) { reset(f, "lblNames", kUnderline, gNamesClear); }
void AllMouseOver(platform::Window& f, int i) { mouseOver(f, "lblAll", kUnderline, i, gAllClear); }
void AllReset(platform::Window& f) { reset(f, "lblAll", kUnderline, gAllClear); }
void OptionsMouseOver(platform::Window& f, int i) { mouseOver(f, "lblOptions", kBackStyle, i, gOptionsClear); }
void OptionsReset(platform::Window& f) { reset(f, "lblOptions", kBackStyle, gOptionsClear); }
// Uses the same lblOptions array as OptionsMouseOver, but with its own kind and flag, so resetting
// one leaves the other's highlight.
void OptionsColorMouseOver(platform::Window& f, int i) {
    mouseOver(f, "lblOptions", kForeColor, i, gOptionsColorClear);
}
void OptionsColorReset(platform::Window& f) { reset(f, "lblOptions", kForeColor, gOptionsColorClear); }
void DayMouseOver(platform::Window& f, int i) { mouseOver(f, "lblDay", kBackStyle, i, gDayClear); }
void DayReset(platform::Window& f) { reset(f, "lblDay", kBackStyle, gDayClear); }
void DataMouseOver(platform::Window& f, int i) { mouseOver(f, "lblData", kBackStyle, i, gDataClear); }
void DataReset(platform::Window& f) { reset(f, "lblData", kBackStyle, gDataClear); }

void RemindersReset(platform::Window& frm) {
    if (gRemindersClear) return;
    for (QObject* o : frm.controlArray(QStringLiteral("lstReminders"))) {
        auto* w = qobject_cast<QWidget*>(o);
        // Hidden lists are skipped and keep their colour, and only a base colour equal to kCream
        // is turned white.
        if (!w || w->isHidden()) continue;
        if (platform::toBgr(w->palette().color(QPalette::Base)) == kCream) {
            QPalette p = w->palette();
            p.setColor(QPalette::Base, platform::bgr(0xFFFFFF));
            w->setPalette(p);
        }
    }
    // Set even when no list was changed, so later calls skip the walk.
    gRemindersClear = true;
}

}  // namespace modMouseMove
