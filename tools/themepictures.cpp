// The 28 theme pictures: one simple drawing per page and picture theme, made
// with QPainter on a clear ground. Each motif is drawn in a 100 x 100 box.

#include "themepictures.h"

#include "shared/modThemes.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

using Motif = std::function<void(QPainter&)>;

// ---------------------------------------------------------------- helpers

void fill(QPainter& p, const QPainterPath& path, const QColor& colour, double outline = 1.2) {
    // A positive outline draws an edge in the fill colour made darker by QColor::darker(150); 0 or
    // less gives a flat shape. Pen and brush stay set for later drawing.
    p.setPen(outline > 0 ? QPen(colour.darker(150), outline) : QPen(Qt::NoPen));
    p.setBrush(colour);
    p.drawPath(path);
}

QPainterPath ellipse(double x, double y, double w, double h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

// Builds the bounding box from the centre and radius: circle(50, 48, 30) is the ellipse in (20,
// 18, 60, 60).
QPainterPath circle(double cx, double cy, double r) { return ellipse(cx - r, cy - r, 2 * r, 2 * r); }

QPainterPath rect(double x, double y, double w, double h) {
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath rounded(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// The last point is joined back to the first, so callers list each corner once.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// Round caps give the short strokes, such as laces and stitches, rounded ends; the pen stays set
// afterwards.
void line(QPainter& p, double x1, double y1, double x2, double y2, const QColor& colour, double width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// Draws fn rotated by degrees about (cx, cy), with that point as origin.
void turned(QPainter& p, double cx, double cy, double degrees, const std::function<void()>& fn) {
    // save and restore keep the translation and rotation from reaching later drawing; fn draws
    // with (0, 0) at the turning point.
    p.save();
    p.translate(cx, cy);
    p.rotate(degrees);
    fn();
    p.restore();
}

// A flower head: petals round a centre.
void blossom(QPainter& p, double cx, double cy, double size, int petals, const QColor& petal, const QColor& heart) {
    // Each petal is an ellipse above the centre, from −size to −0.2·size, rotated by 360/petals
    // degrees from the last, so 10 petals sit 36° apart; the centre disc of radius 0.28·size is
    // drawn last over their roots.
    for (int i = 0; i < petals; ++i)
        turned(p, cx, cy, 360.0 * i / petals, [&] { fill(p, ellipse(-size * 0.22, -size, size * 0.44, size * 0.8), petal, 0.6); });
    fill(p, circle(cx, cy, size * 0.28), heart, 0.6);
}

void leaf(QPainter& p, double cx, double cy, double length, double degrees, const QColor& colour) {
    // The leaf runs length units from the pivot along the turned x axis; as y grows downward, 200°
    // points it left and slightly up, and −20° right and slightly up.
    turned(p, cx, cy, degrees, [&] { fill(p, ellipse(0, -length * 0.18, length, length * 0.36), colour, 0.8); });
}

void musicNote(QPainter& p, double x, double y, const QColor& colour) {
    // The head is tilted −20°; the stem rises 15 units from its right side and the flag slopes
    // down to the right.
    turned(p, x, y, -20, [&] { fill(p, ellipse(-3.5, -2.5, 7, 5), colour, 0); });
    line(p, x + 3, y - 1, x + 3, y - 16, colour, 1.2);
    line(p, x + 3, y - 16, x + 8, y - 11, colour, 1.2);
}

const QColor kGreen(90, 160, 80);
const QColor kDarkGreen(60, 120, 60);

// ---------------------------------------------------------------- sports

void snowboard(QPainter& p) {
    // Two snow-capped peaks at (28, 36) and (68, 24), then a snowfield along the bottom that
    // covers the mountains' foot.
    fill(p, polygon({{0, 82}, {28, 36}, {46, 60}, {68, 24}, {100, 82}}), QColor(200, 215, 235), 0);
    fill(p, polygon({{28, 36}, {34, 46}, {23, 44}}), Qt::white, 0);
    fill(p, polygon({{68, 24}, {76, 37}, {62, 34}}), Qt::white, 0);
    fill(p, rect(0, 80, 100, 20), QColor(236, 243, 250), 0);
    // The board is built level about (50, 70), then tipped 18° anticlockwise together with its two
    // bindings.
    turned(p, 50, 70, -18, [&] {
        fill(p, rounded(-36, -6, 72, 12, 6), QColor(215, 70, 60));
        line(p, -30, 0, 30, 0, Qt::white, 1.5);
        fill(p, rounded(-18, -8, 8, 5, 1.5), QColor(60, 60, 70), 0);
        fill(p, rounded(10, -8, 8, 5, 1.5), QColor(60, 60, 70), 0);
    });
    for (const QPointF& flake : {QPointF(14, 18), QPointF(40, 12), QPointF(88, 14), QPointF(52, 30)})
        fill(p, circle(flake.x(), flake.y(), 1.6), QColor(170, 195, 225), 0);
}

void bicycle(QPainter& p) {
    const QColor tyre(60, 60, 70), frame(30, 120, 170);
    // Two wheels at x = 26 and 74: 12 spokes 30° apart reach radius 17, just inside the tyre of
    // radius 18 drawn over them.
    for (double hub : {26.0, 74.0}) {
        for (int i = 0; i < 12; ++i) {
            const double a = qDegreesToRadians(30.0 * i);
            line(p, hub, 64, hub + 17 * qCos(a), 64 + 17 * qSin(a), QColor(170, 170, 180), 0.5);
        }
        p.setPen(QPen(tyre, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(hub, 64), 18, 18);
    }
    // Six tubes join the rear hub, crank, seat and head joints and the front hub.
    const QPointF rear(26, 64), crank(48, 64), seat(42, 36), head(66, 38), front(74, 64);
    for (const auto& [a, b] : {std::pair{rear, crank}, {rear, seat}, {seat, crank}, {seat, head}, {head, crank},
                               {head, front}})
        line(p, a.x(), a.y(), b.x(), b.y(), frame, 3);
    // Saddle and seat post at the seat joint, then stem and handlebar at the head joint.
    line(p, 38, 31, 47, 31, QColor(40, 40, 40), 3.5);
    line(p, 42, 36, 42, 31, QColor(40, 40, 40), 2);
    line(p, 66, 38, 64, 30, QColor(40, 40, 40), 2);
    line(p, 60, 30, 70, 29, QColor(40, 40, 40), 2.5);
    fill(p, circle(48, 64, 3), QColor(120, 120, 130));
}

void soccerBall(QPainter& p) {
    fill(p, ellipse(22, 82, 56, 8), QColor(170, 210, 150), 0);
    const QPainterPath ball = circle(50, 48, 30);
    fill(p, ball, Qt::white, 1.5);
    p.save();
    // Clipping to the ball cuts the rim pentagons off at its edge.
    p.setClipPath(ball);
    auto pentagon = [](double cx, double cy, double r, double turn) {
        QPolygonF poly;
        for (int i = 0; i < 5; ++i) {
            // The −90 puts the first corner straight up when turn is 0.
            const double a = qDegreesToRadians(turn + 72.0 * i - 90);
            poly << QPointF(cx + r * qCos(a), cy + r * qSin(a));
        }
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        return path;
    };
    // Five pentagons sit at radius 29, 72° apart; the extra 36° turn sets one corner of each
    // pointing back to the centre, and the seam lines run from radius 10 out to each.
    for (int i = 0; i < 5; ++i) {
        const double a = qDegreesToRadians(72.0 * i - 90);
        const double ex = 50 + 29 * qCos(a), ey = 48 + 29 * qSin(a);
        line(p, 50 + 10 * qCos(a), 48 + 10 * qSin(a), ex, ey, QColor(70, 70, 70), 1.2);
        fill(p, pentagon(ex, ey, 9, 72.0 * i + 36), QColor(45, 45, 50), 0);
    }
    fill(p, pentagon(50, 48, 10, 0), QColor(45, 45, 50), 0);
    // The clip is dropped so the rim is stroked again in full over the pentagon edges.
    p.restore();
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ball);
}

void baseballMitt(QPainter& p) {
    const QColor leather(190, 120, 60);
    // Four fingers fan about the palm point (50, 66) from −26° to 25°, and the thumb leans out at
    // −70°.
    for (double angle : {-26.0, -9.0, 8.0, 25.0})
        turned(p, 50, 66, angle, [&] { fill(p, rounded(-6.5, -50, 13, 44, 6.5), leather); });
    turned(p, 50, 66, -70, [&] { fill(p, rounded(-6.5, -38, 13, 32, 6.5), leather); });
    fill(p, ellipse(28, 44, 44, 42), leather);
    fill(p, polygon({{30, 48}, {38, 34}, {42, 52}}), leather.darker(125));
    // The same angles put one stitch across the tip of each finger.
    for (double angle : {-26.0, -9.0, 8.0, 25.0})
        turned(p, 50, 66, angle, [&] { line(p, -3, -44, 3, -44, QColor(110, 60, 30), 1); });
    fill(p, circle(72, 76, 11), QColor(250, 250, 245));
    p.setPen(QPen(QColor(200, 50, 50), 1));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: −60..60 is the right side of the left box and
    // 120..240 the left side of the right box, two seams bowing apart.
    p.drawArc(QRectF(59, 67, 10, 18), -60 * 16, 120 * 16);
    p.drawArc(QRectF(75, 67, 10, 18), 120 * 16, 120 * 16);
}

void rollerblades(QPainter& p) {
    fill(p, polygon({{26, 18}, {50, 18}, {52, 48}, {78, 56}, {82, 70}, {22, 70}}), QColor(90, 150, 210));
    fill(p, rounded(24, 14, 28, 8, 3), QColor(50, 90, 150));
    for (double y : {30.0, 37.0, 44.0}) line(p, 40, y, 52, y + 2, Qt::white, 1.2);
    fill(p, rounded(20, 70, 66, 5, 2), QColor(150, 150, 160));
    // Four wheels 16 units apart, each with a grey hub over its yellow tyre.
    for (double x : {28.0, 44.0, 60.0, 76.0}) {
        fill(p, circle(x, 80, 6.5), QColor(250, 200, 60));
        fill(p, circle(x, 80, 2), QColor(120, 120, 120), 0);
    }
}

void hockey(QPainter& p) {
    fill(p, ellipse(5, 72, 90, 18), QColor(215, 235, 250), 0);
    // The shaft runs from (34, 8) down to the blade, which is drawn over its lower end.
    line(p, 34, 8, 58, 72, QColor(150, 100, 50), 4.5);
    fill(p, polygon({{55, 70}, {86, 72}, {86, 80}, {54, 78}}), QColor(40, 40, 45));
    // A short dark band on the shaft near the top.
    line(p, 40, 24, 43, 32, QColor(40, 40, 45), 5);
    // The puck is a dark lower ellipse with a lighter top face 2 units higher.
    fill(p, ellipse(16, 76, 20, 8), QColor(30, 30, 30));
    fill(p, ellipse(16, 74, 20, 7), QColor(70, 70, 75), 0.6);
}

void football(QPainter& p) {
    // The ball is built level around the origin, its outline two curves meeting at x = ±36, and
    // the whole ball is then tilted −25° about (50, 52).
    turned(p, 50, 52, -25, [&] {
        QPainterPath ball;
        ball.moveTo(-36, 0);
        ball.quadTo(0, -34, 36, 0);
        ball.quadTo(0, 34, -36, 0);
        fill(p, ball, QColor(140, 75, 40), 1.5);
        line(p, -22, -9, -22, 9, Qt::white, 2);
        line(p, 22, -9, 22, 9, Qt::white, 2);
        line(p, -10, -6, 10, -6, Qt::white, 1.5);
        // Four short laces cross the seam at y = −6.
        for (double x : {-7.0, -2.5, 2.0, 6.5}) line(p, x, -9, x, -3, Qt::white, 1.5);
    });
}

// ---------------------------------------------------------------- garden

void flowers(QPainter& p) {
    const struct {
        double x, y;
        QColor petal;
    } heads[3] = {{30, 36, QColor(240, 150, 180)}, {52, 24, QColor(250, 210, 80)}, {72, 40, QColor(180, 150, 230)}};
    // All stems start at (50, 94), and the heads are drawn last over their tops.
    for (const auto& h : heads) line(p, h.x, h.y, 50, 94, kGreen, 2);
    leaf(p, 46, 78, 20, 200, kGreen);
    leaf(p, 53, 72, 20, -20, kGreen);
    for (const auto& h : heads) blossom(p, h.x, h.y, 12, 10, h.petal, QColor(240, 170, 40));
}

void iris(QPainter& p) {
    line(p, 50, 96, 50, 42, kGreen, 2.5);
    for (double sign : {-1.0, 1.0}) {
        QPainterPath blade;
        blade.moveTo(50, 96);
        blade.quadTo(50 + sign * 20, 70, 50 + sign * 14, 40);
        blade.quadTo(50 + sign * 10, 70, 50, 96);
        fill(p, blade, kGreen, 0.6);
    }
    const QColor fall(95, 65, 165), standard(135, 100, 200);
    // The falls hang down, turned 130° to 230°, and the standards rise, −40° to 40°, from the same
    // point (50, 36).
    for (double angle : {130.0, 180.0, 230.0})
        turned(p, 50, 36, angle, [&] { fill(p, ellipse(-7, 0, 14, 26), fall); });
    for (double angle : {-40.0, 0.0, 40.0})
        turned(p, 50, 36, angle, [&] { fill(p, ellipse(-6, -24, 12, 24), standard); });
    // A yellow line below the centre, on top of the petals.
    line(p, 50, 40, 50, 52, QColor(245, 200, 60), 2);
}

void fruit(QPainter& p) {
    QPainterPath bowl;
    // The bowl path is closed by a straight rim from (10, 66) to (90, 66) and is drawn last, over
    // the lower parts of the fruit.
    bowl.moveTo(10, 66);
    bowl.quadTo(50, 108, 90, 66);
    bowl.closeSubpath();
    // Seven grapes in rows of four with alternate ones dropped 2 units: i = 5 sits at (54, 54).
    for (int i = 0; i < 7; ++i) fill(p, circle(48 + (i % 4) * 6, 46 + (i / 4) * 6 + (i % 2) * 2, 4), QColor(120, 70, 150), 0.6);
    QPainterPath pear;
    pear.moveTo(70, 22);
    pear.cubicTo(78, 22, 76, 40, 84, 50);
    pear.cubicTo(92, 64, 80, 72, 70, 72);
    pear.cubicTo(60, 72, 48, 64, 56, 50);
    pear.cubicTo(64, 40, 62, 22, 70, 22);
    fill(p, pear, QColor(200, 210, 80));
    // The apple is two overlapping circles united into one outline, so no inner edge shows.
    fill(p, circle(30, 54, 16).united(circle(40, 54, 14)), QColor(210, 55, 50));
    line(p, 35, 40, 37, 32, QColor(110, 70, 40), 1.5);
    leaf(p, 37, 35, 10, -30, kGreen);
    fill(p, bowl, QColor(120, 160, 200));
}

void marigold(QPainter& p) {
    line(p, 50, 60, 50, 96, kGreen, 2.5);
    leaf(p, 50, 80, 22, 200, kDarkGreen);
    leaf(p, 50, 74, 22, -20, kDarkGreen);
    // Three blossoms from size 26 down to 10, each drawn over the one before, give a layered head.
    blossom(p, 50, 40, 26, 16, QColor(245, 160, 40), QColor(230, 120, 20));
    blossom(p, 50, 40, 18, 14, QColor(240, 130, 30), QColor(215, 100, 20));
    blossom(p, 50, 40, 10, 12, QColor(225, 110, 25), QColor(190, 80, 20));
}

void arrangement(QPainter& p) {
    const struct {
        double x, y;
        QColor petal;
    } heads[5] = {{28, 30, QColor(240, 120, 140)}, {46, 18, QColor(250, 210, 80)}, {64, 22, QColor(200, 70, 80)},
                  {76, 40, QColor(170, 140, 230)}, {40, 40, QColor(250, 170, 110)}};
    // Five stems meet at the vase mouth (50, 66); the vase drawn last hides where they join.
    for (const auto& h : heads) line(p, h.x, h.y, 50, 66, kGreen, 1.5);
    leaf(p, 50, 62, 18, 200, kGreen);
    leaf(p, 50, 62, 18, -20, kGreen);
    for (const auto& h : heads) blossom(p, h.x, h.y, 9, 8, h.petal, QColor(240, 200, 90));
    QPainterPath vase;
    vase.moveTo(38, 62);
    vase.lineTo(62, 62);
    vase.cubicTo(58, 72, 70, 84, 60, 94);
    vase.lineTo(40, 94);
    // The second side mirrors the first curve, bringing the vase back to its mouth.
    vase.cubicTo(30, 84, 42, 72, 38, 62);
    fill(p, vase, QColor(90, 130, 190));
}

void amaryllis(QPainter& p) {
    // sign −1 and 1 mirror each blade about x = 50.
    for (double sign : {-1.0, 1.0}) {
        QPainterPath blade;
        blade.moveTo(50, 96);
        blade.quadTo(50 + sign * 26, 78, 50 + sign * 30, 62);
        blade.quadTo(50 + sign * 18, 80, 50, 96);
        fill(p, blade, kGreen, 0.6);
    }
    line(p, 50, 96, 50, 36, kGreen, 3);
    for (double sign : {-1.0, 1.0}) {
        // Two heads at x = 36 and 64, six petals 60° apart each; the ±40° start turns the two
        // heads differently.
        const double cx = 50 + sign * 14, cy = 30;
        for (int i = 0; i < 6; ++i)
            turned(p, cx, cy, sign * 40 + 60.0 * i, [&] { fill(p, ellipse(-5, -20, 10, 20), QColor(205, 40, 55)); });
        fill(p, circle(cx, cy, 3.5), QColor(240, 230, 180), 0.6);
    }
}

void wateringCan(QPainter& p) {
    // The spout rises to (92, 35), where the turned ellipse is its rose.
    fill(p, polygon({{66, 66}, {90, 34}, {94, 37}, {72, 72}}), QColor(80, 150, 110));
    turned(p, 92, 35, 38, [&] { fill(p, ellipse(-4, -7, 8, 14), QColor(60, 120, 90)); });
    p.setPen(QPen(QColor(60, 120, 90), 4));
    p.setBrush(Qt::NoBrush);
    // The arc runs from 20° to 160°, the top of the circle, forming the handle above the can.
    p.drawArc(QRectF(22, 30, 34, 34), 20 * 16, 140 * 16);
    fill(p, rounded(24, 46, 44, 38, 6), QColor(80, 150, 110));
    line(p, 26, 56, 66, 56, QColor(60, 120, 90), 1.5);
    for (const QPointF& drop : {QPointF(94, 50), QPointF(88, 58), QPointF(97, 62)})
        fill(p, ellipse(drop.x() - 1.5, drop.y() - 2.5, 3, 5), QColor(110, 170, 230), 0);
    // Four grass tufts along the ground.
    for (double x : {20.0, 30.0, 76.0, 86.0}) line(p, x, 92, x + 3, 84, kGreen, 1.5);
}

// ---------------------------------------------------------------- music

void guitar(QPainter& p) {
    // The guitar is built upright around the origin and then tilted 32° about (50, 52).
    turned(p, 50, 52, 32, [&] {
        fill(p, rounded(-3.5, -50, 7, 36, 1), QColor(110, 70, 40));
        fill(p, rounded(-5, -56, 10, 9, 2), QColor(80, 50, 30));
        // The body joins a small upper circle (radius 14) and a larger lower one (radius 18) into
        // one outline.
        fill(p, circle(0, -4, 14).united(circle(0, 18, 18)), QColor(205, 135, 65), 1.5);
        fill(p, circle(0, 0, 5), QColor(60, 40, 25), 0);
        fill(p, rounded(-7, 20, 14, 3, 1), QColor(90, 55, 30), 0);
        for (double x : {-2.0, -0.7, 0.7, 2.0}) line(p, x, -50, x, 21, QColor(235, 225, 200), 0.4);
    });
}

void cello(QPainter& p, bool mirrored) {
    p.save();
    // Mirroring translates by 100 and flips x, so a point at x maps to 100 − x for everything up
    // to restore.
    if (mirrored) {
        p.translate(100, 0);
        p.scale(-1, 1);
    }
    turned(p, 50, 54, 14, [&] {
        line(p, 0, 36, 0, 44, QColor(60, 60, 60), 1.5);
        fill(p, rounded(-2.5, -48, 5, 30, 1), QColor(50, 35, 25));
        fill(p, circle(0, -50, 3.5), QColor(120, 65, 35));
        // Upper and lower ellipses joined by a waist rectangle make one body outline.
        QPainterPath body = ellipse(-14, -24, 28, 26).united(ellipse(-17, 0, 34, 36));
        body = body.united(rounded(-11, -6, 22, 14, 2));
        fill(p, body, QColor(165, 85, 40), 1.5);
        for (double x : {-6.0, 6.0}) {
            p.setPen(QPen(QColor(60, 30, 15), 1.2));
            p.setBrush(Qt::NoBrush);
            // The left hole spans +180° from the top and the right one −180°, so they bow away
            // from each other.
            p.drawArc(QRectF(x - 2, -2, 4, 14), 90 * 16, (x < 0 ? 180 : -180) * 16);
        }
        fill(p, rounded(-5, 14, 10, 2, 0.5), QColor(230, 210, 170), 0);
        for (double x : {-1.5, -0.5, 0.5, 1.5}) line(p, x, -46, x, 28, QColor(235, 225, 200), 0.35);
    });
    // The bow is drawn outside the turned block, so it keeps its own slant: stick first, then the
    // lighter hair beside it.
    line(p, 16, 30, 88, 72, QColor(110, 70, 40), 1.5);
    line(p, 17, 32, 86, 74, QColor(240, 235, 220), 0.8);
    p.restore();
    // The notes come after restore, so they are not mirrored.
    if (mirrored)
        for (const QPointF& at : {QPointF(20, 24), QPointF(30, 16)}) musicNote(p, at.x(), at.y(), QColor(40, 110, 110));
}

void bongos(QPainter& p) {
    // Each drum tapers from width 2r at the top to 1.6r at the base, curving below it, with a band
    // at 35% of its height and the head ellipse drawn last on top.
    auto drum = [&](double cx, double top, double radius, double height) {
        QPainterPath body;
        body.moveTo(cx - radius, top);
        body.lineTo(cx - radius * 0.8, top + height);
        body.quadTo(cx, top + height + radius * 0.35, cx + radius * 0.8, top + height);
        body.lineTo(cx + radius, top);
        body.closeSubpath();
        fill(p, body, QColor(175, 105, 50));
        line(p, cx - radius * 0.95, top + height * 0.35, cx + radius * 0.95, top + height * 0.35, QColor(90, 55, 30), 2);
        fill(p, ellipse(cx - radius, top - radius * 0.3, 2 * radius, radius * 0.6), QColor(240, 225, 190));
    };
    // The joining block is drawn first, so the two drums cover its ends.
    fill(p, rounded(42, 52, 16, 8, 2), QColor(110, 70, 40));
    drum(30, 40, 20, 38);
    drum(71, 46, 16, 32);
}

void piano(QPainter& p) {
    fill(p, rounded(6, 44, 88, 40, 2), Qt::white, 1.2);
    // Eleven lines split the keyboard into 12 white keys, each 88/12 ≈ 7.33 units wide.
    for (int i = 1; i < 12; ++i) line(p, 6 + i * 88.0 / 12, 44, 6 + i * 88.0 / 12, 84, QColor(150, 150, 150), 0.6);
    const double key = 88.0 / 12;
    // Each black key straddles the boundary after white key i; boundaries after keys 2, 6 and 9
    // are left out, giving groups of keys.
    for (int i : {0, 1, 3, 4, 5, 7, 8, 10})
        fill(p, rounded(6 + (i + 1) * key - key * 0.3, 44, key * 0.6, 24, 0.8), QColor(30, 30, 35), 0);
    // A dark strip above the keys.
    fill(p, rounded(4, 38, 92, 6, 1.5), QColor(60, 40, 30));
    for (const QPointF& at : {QPointF(24, 28), QPointF(44, 20), QPointF(68, 30)})
        musicNote(p, at.x(), at.y(), QColor(40, 110, 110));
}

void radio(QPainter& p) {
    // The antenna is drawn first, so the cabinet covers its foot.
    line(p, 70, 30, 86, 8, QColor(120, 120, 120), 1.5);
    fill(p, circle(86, 8, 2), QColor(120, 120, 120), 0);
    fill(p, rounded(14, 30, 72, 48, 8), QColor(175, 115, 60), 1.5);
    fill(p, rounded(20, 37, 34, 34, 4), QColor(245, 232, 205));
    // Seven grille lines, from y = 42 to 66 in steps of 4.
    for (double y = 42; y < 70; y += 4) line(p, 23, y, 51, y, QColor(180, 150, 110), 1);
    fill(p, circle(70, 47, 8), QColor(245, 232, 205));
    // The dial's needle.
    line(p, 70, 47, 75, 42, QColor(190, 50, 40), 1.2);
    for (double x : {63.0, 77.0}) fill(p, circle(x, 66, 4), QColor(70, 45, 30));
    for (double x : {22.0, 74.0}) fill(p, rounded(x, 78, 6, 4, 1), QColor(70, 45, 30), 0);
}

void trumpet(QPainter& p) {
    const QColor brass(225, 175, 55);
    // Each tube is stroked twice, wide and dark then narrower in brass, leaving a dark edge of one
    // unit on each side.
    p.setPen(QPen(brass.darker(140), 5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(30, 48, 32, 12), 6, 6);
    p.setPen(QPen(brass, 3));
    p.drawRoundedRect(QRectF(30, 48, 32, 12), 6, 6);
    line(p, 12, 48, 64, 48, brass.darker(140), 5);
    line(p, 12, 48, 64, 48, brass, 3);
    // The bell flares from 6 units high at x = 62 to 36 high at x = 92, and its rim ellipse is
    // drawn over the open end.
    QPainterPath bell;
    bell.moveTo(62, 45);
    bell.quadTo(80, 44, 92, 30);
    bell.lineTo(92, 66);
    bell.quadTo(80, 52, 62, 51);
    bell.closeSubpath();
    fill(p, bell, brass);
    fill(p, ellipse(89, 30, 6, 36), brass.lighter(115));
    fill(p, rounded(6, 45, 8, 6, 2), brass.darker(115));
    // Three valves, each with a darker cap on top.
    for (double x : {36.0, 43.0, 50.0}) {
        fill(p, rounded(x, 38, 5, 14, 1), brass);
        fill(p, ellipse(x - 1, 34, 7, 4), brass.darker(115));
    }
}

// ---------------------------------------------------------------- nature

void butterfly(QPainter& p) {
    const QColor wing(240, 145, 45);
    // Each half is drawn in a frame moved to x = 50 and scaled by sign, so sign −1 draws the left
    // half with the same numbers, which are distances from the middle.
    for (double sign : {-1.0, 1.0}) {
        p.save();
        p.translate(50, 0);
        p.scale(sign, 1);
        turned(p, 14, 38, -20, [&] { fill(p, ellipse(0, -14, 34, 28), wing, 1.5); });
        turned(p, 10, 60, 25, [&] { fill(p, ellipse(0, -10, 24, 20), wing.darker(110), 1.5); });
        fill(p, circle(30, 34, 3), Qt::white, 0);
        fill(p, circle(20, 64, 2.5), Qt::white, 0);
        p.setPen(QPen(QColor(50, 40, 35), 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath feeler;
        feeler.moveTo(0, 28);
        feeler.quadTo(4, 16, 12, 12);
        p.drawPath(feeler);
        fill(p, circle(12, 12, 1.5), QColor(50, 40, 35), 0);
        p.restore();
    }
    // The body is drawn last, over the wing roots.
    fill(p, ellipse(47.5, 26, 5, 44), QColor(50, 40, 35), 0);
}

void giraffe(QPainter& p) {
    const QColor coat(238, 195, 95), spot(175, 110, 50);
    // Torso, neck, head and four legs are united into one path, so the coat has one outline and
    // one clip.
    QPainterPath body = ellipse(26, 50, 40, 22);
    body = body.united(polygon({{54, 56}, {66, 12}, {74, 14}, {66, 60}}));
    body = body.united(ellipse(64, 8, 20, 10));
    for (double x : {30.0, 38.0, 54.0, 60.0}) body = body.united(rounded(x, 62, 5, 32, 2));
    fill(p, body, coat, 1.2);
    p.save();
    p.setClipPath(body);
    // Spot positions step through residues: x in 26..75 and y in 10..71, so i = 1 lands at (63,
    // 63); the clip keeps only the parts inside the body.
    for (int i = 0; i < 22; ++i) {
        const double x = 26 + (i * 37) % 50, y = 10 + (i * 53) % 62;
        fill(p, rounded(x, y, 7, 6, 2.5), spot, 0);
    }
    p.restore();
    // The outline is stroked again because spots near the edge cover it.
    p.setPen(QPen(coat.darker(150), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    for (double x : {68.0, 72.0}) {
        line(p, x, 9, x - 1, 3, QColor(120, 80, 40), 1.2);
        fill(p, circle(x - 1, 3, 1.3), QColor(120, 80, 40), 0);
    }
    fill(p, circle(77, 12, 1.2), QColor(40, 30, 20), 0);
    line(p, 27, 56, 20, 70, spot, 1.2);
}

void mapleLeaf(QPainter& p) {
    // Points of the right half, from the top tip down to the stem.
    const QList<QPointF> right = {{50, 8},  {57, 22}, {66, 16}, {63, 36}, {80, 26}, {77, 40},
                                  {92, 43}, {75, 55}, {79, 63}, {56, 60}, {52, 72}};
    QPolygonF outline;
    for (const QPointF& pt : right) outline << pt;
    // The left half walks the right half backwards, mirrored as x → 100 − x and leaving out the
    // stem end: (57, 22) becomes (43, 22).
    for (auto it = right.crbegin() + 1; it != right.crend(); ++it) outline << QPointF(100 - it->x(), it->y());
    QPainterPath leafPath;
    leafPath.addPolygon(outline);
    leafPath.closeSubpath();
    // The stem is drawn first, so the leaf covers its top.
    line(p, 50, 70, 52, 94, QColor(150, 60, 30), 2);
    fill(p, leafPath, QColor(210, 75, 40), 1.2);
    // Veins run from (50, 66) out to five lobe tips.
    for (const QPointF& tip : {QPointF(50, 14), QPointF(86, 44), QPointF(14, 44), QPointF(76, 60), QPointF(24, 60)})
        line(p, 50, 66, tip.x(), tip.y(), QColor(170, 55, 30), 0.8);
}

void beetle(QPainter& p) {
    const QColor shell(50, 115, 85), dark(35, 40, 35);
    // Six legs of two segments; the knee moves with the row: y = 46 gives a knee at y = 38 and a
    // foot at y = 46.
    for (double sign : {-1.0, 1.0})
        for (double y : {46.0, 58.0, 70.0}) {
            line(p, 50 + sign * 14, y, 50 + sign * 26, y + (y - 58) * 0.5 - 2, dark, 1.5);
            line(p, 50 + sign * 26, y + (y - 58) * 0.5 - 2, 50 + sign * 30, y + (y - 58) * 0.5 + 6, dark, 1.5);
        }
    for (double sign : {-1.0, 1.0}) line(p, 50 + sign * 3, 20, 50 + sign * 12, 8, dark, 1);
    fill(p, circle(50, 24, 7), dark, 0);
    fill(p, ellipse(37, 27, 26, 14), shell.darker(130));
    fill(p, ellipse(34, 38, 32, 48), shell, 1.2);
    line(p, 50, 39, 50, 85, shell.darker(170), 1.2);
    // Opacity stays on the painter, so it is set back to 1 after the highlight.
    p.setOpacity(0.35);
    fill(p, ellipse(39, 46, 6, 14), Qt::white, 0);
    p.setOpacity(1);
}

void bee(QPainter& p) {
    // A dashed flight trail behind the bee.
    p.setPen(QPen(QColor(160, 160, 160), 0.8, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    QPainterPath flight;
    flight.moveTo(4, 80);
    flight.cubicTo(20, 60, 10, 40, 26, 52);
    p.drawPath(flight);
    // Wings use a partly transparent fill (alpha 200) and come before the body, which covers their
    // roots.
    for (double x : {44.0, 56.0})
        turned(p, x, 40, x < 50 ? -25 : 20, [&] { fill(p, ellipse(-8, -18, 16, 22), QColor(205, 228, 250, 200)); });
    const QPainterPath body = ellipse(34, 40, 44, 26);
    fill(p, body, QColor(245, 200, 50), 1.2);
    p.save();
    // Stripes are clipped to the body.
    p.setClipPath(body);
    for (double x : {50.0, 60.0, 70.0}) fill(p, rect(x, 38, 5, 30), QColor(40, 35, 30), 0);
    p.restore();
    // The sting at the right end, the head at the left.
    fill(p, polygon({{77, 50}, {85, 53}, {77, 56}}), QColor(40, 35, 30), 0);
    fill(p, circle(32, 53, 9), QColor(40, 35, 30), 0);
    for (double dx : {-2.0, 3.0}) line(p, 30 + dx, 45, 24 + dx * 2, 36, QColor(40, 35, 30), 1);
}

void bird(QPainter& p) {
    line(p, 4, 76, 96, 68, QColor(120, 80, 45), 3.5);
    leaf(p, 84, 69, 10, -40, kGreen);
    leaf(p, 14, 75, 10, 200, kGreen);
    for (double x : {44.0, 52.0}) line(p, x, 62, x - 1, 73, QColor(150, 110, 60), 1.2);
    fill(p, polygon({{26, 50}, {6, 44}, {8, 56}}), QColor(55, 105, 170));
    fill(p, ellipse(24, 36, 44, 30), QColor(70, 130, 200), 1.2);
    fill(p, ellipse(42, 46, 24, 18), QColor(235, 170, 120), 0);
    fill(p, circle(66, 38, 11), QColor(70, 130, 200), 1.2);
    fill(p, polygon({{76, 36}, {86, 39}, {76, 42}}), QColor(240, 160, 40), 0.6);
    fill(p, circle(69, 36, 1.8), QColor(30, 30, 30), 0);
    QPainterPath wing;
    wing.moveTo(32, 44);
    wing.quadTo(46, 36, 56, 48);
    wing.quadTo(42, 56, 32, 44);
    fill(p, wing, QColor(50, 100, 165), 0.8);
}

void shell(QPainter& p) {
    QPainterPath fan;
    fan.moveTo(50, 84);
    fan.lineTo(12, 44);
    fan.cubicTo(18, 8, 82, 8, 88, 44);
    fan.closeSubpath();
    // The base sits under the fan, which is drawn over it.
    fill(p, polygon({{40, 78}, {60, 78}, {64, 90}, {36, 90}}), QColor(230, 160, 120));
    fill(p, fan, QColor(246, 195, 155), 1.2);
    // Nine ribs from 180° to 360° in 22.5° steps end on an ellipse 40 wide and 34 tall about (50,
    // 46); i = 4 gives 270°, the top at (50, 12).
    for (int i = 0; i <= 8; ++i) {
        const double a = qDegreesToRadians(180 + 22.5 * i);
        line(p, 50, 84, 50 + 40 * qCos(a), 46 + 34 * qSin(a), QColor(220, 140, 100), 1.2);
    }
}

// ---------------------------------------------------------------- pictures

const QHash<QString, Motif>& motifs() {
    // Motifs keyed by the file name modThemes gives each page and theme; a name with no entry
    // makes writeThemePictures fail. The cello drawing is used twice, once mirrored.
    static const QHash<QString, Motif> all = {
        {"snowboardw.png", snowboard},     {"bicyclew.png", bicycle},
        {"soccerw.png", soccerBall},       {"mittw.png", baseballMitt},
        {"rollerbladesw.png", rollerblades}, {"hockw2.png", hockey},
        {"footw2.png", football},          {"flowersw.png", flowers},
        {"irisw4.png", iris},              {"fruitw.png", fruit},
        {"mariw.png", marigold},           {"arrangementw.png", arrangement},
        {"amaryllisw.png", amaryllis},     {"canw2.png", wateringCan},
        {"guitarw.png", guitar},           {"wchellow3.png", [](QPainter& p) { cello(p, false); }},
        {"bongow.png", bongos},            {"pianow2.png", piano},
        {"radiow.png", radio},             {"chellow2.png", [](QPainter& p) { cello(p, true); }},
        {"trumpw2.png", trumpet},          {"butterflyw.png", butterfly},
        {"giraffew.png", giraffe},         {"maplew.png", mapleLeaf},
        {"beetlew.png", beetle},           {"beew.png", bee},
        {"birdw2.png", bird},              {"shellw3.png", shell},
    };
    return all;
}

// Where a page shows its picture: its size in pixels, where the motif sits,
// and how strongly it is drawn. Pictures with text or controls over them are
// pale; the calendar's is cut at the month's last week row, so its motif
// keeps to the top.
struct Placement {
    // Picks which corner or the centre the motif box is fitted to in drawPicture.
    enum Anchor { Centre, BottomRight, TopRight, TopLeft };
    QSize size;
    Anchor anchor;
    double opacity;
};

// Pages not listed get a 300 × 300 picture, centred at full strength.
Placement placementOf(const QString& page) {
    static const QHash<QString, Placement> placements = {
        // The main page's title starts 80 pixels in and 88 down: its motif
        // keeps to the corner above and beside it.
        {"frmIntro", {{393, 313}, Placement::TopLeft, 1}},
        {"frmAlmanor", {{249, 233}, Placement::Centre, 1}},
        {"frmSpecial", {{249, 233}, Placement::Centre, 1}},
        {"frmNew", {{756, 562}, Placement::BottomRight, 0.3}},
        {"frmCharts", {{319, 287}, Placement::Centre, 1}},
        {"frmReminders", {{677, 452}, Placement::TopRight, 0.3}},
        {"frmAnn", {{756, 562}, Placement::BottomRight, 0.3}},
    };
    return placements.value(page, {{300, 300}, Placement::Centre, 1});
}

// A soft ground colour for each picture theme.
QColor groundOf(int theme) {
    static const QColor grounds[4] = {QColor(226, 238, 250), QColor(232, 245, 226), QColor(250, 240, 222),
                                      QColor(236, 244, 232)};
    // The theme number is used directly as the index.
    return grounds[theme];
}

QImage drawPicture(const Motif& motif, const Placement& where, int theme) {
    const double w = where.size.width(), h = where.size.height();
    // Centre: a square of 92% of the shorter side, centred; 249 × 233 gives side 214.36 at (17.32,
    // 9.32).
    double side = qMin(w, h) * 0.92;
    QPointF corner((w - side) / 2, (h - side) / 2);
    if (where.anchor == Placement::BottomRight) {
        // BottomRight: side 0.7·h with a margin of 0.06·h; 756 × 562 gives side 393.4 at about
        // (328.9, 134.9).
        side = h * 0.7;
        corner = QPointF(w - side - h * 0.06, h - side - h * 0.06);
    } else if (where.anchor == Placement::TopLeft) {
        // TopLeft: a fixed 84-pixel box at (2, 0), reaching x = 86 and y = 84.
        side = 84;
        corner = QPointF(2, 0);
    } else if (where.anchor == Placement::TopRight) {
        // TopRight: side 0.48·h, inset 0.04·h from the right and 0.02·h from the top; 677 × 452
        // gives side 216.96 at about (442.0, 9.0).
        side = h * 0.48;
        corner = QPointF(w - side - h * 0.04, h * 0.02);
    }
    // The motif is drawn whole on a layer of its own, then laid on a clear
    // ground, so a pale picture does not show its overlapping parts and the
    // page's own colour shows around it.
    QImage layer(where.size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(corner);
        // Maps the motif's 100 × 100 box onto side pixels.
        p.scale(side / 100, side / 100);
        p.setPen(Qt::NoPen);
        p.setBrush(groundOf(theme));
        // The ground is a disc of radius 47 about (50, 52) in motif units.
        p.drawEllipse(QPointF(50, 52), 47, 47);
        if (where.anchor == Placement::TopLeft) {
            // A small corner picture is a round badge: the motif keeps inside its ground.
            QPainterPath badge;
            badge.addEllipse(QPointF(50, 52), 47, 47);
            p.setClipPath(badge);
        }
        // Motifs set pen and brush themselves with each fill, so they do not depend on what the
        // ground left.
        motif(p);
    }
    QImage image(where.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Opacity is applied once to the finished layer, e.g. 0.3 for the pale pages.
    p.setOpacity(where.opacity);
    p.drawImage(0, 0, layer);
    return image;
}

}  // namespace

bool writeThemePictures(const QString& folder) {
    QDir().mkpath(folder);
    // For each page, every theme number from Sports to Nature; the first missing motif or failed
    // save prints a message and returns false.
    for (const QString& page : modThemes::picturePages()) {
        for (int theme = modThemes::Sports; theme <= modThemes::Nature; ++theme) {
            const QString name = modThemes::pictureFile(page, theme);
            const auto motif = motifs().constFind(name);
            if (motif == motifs().constEnd()) {
                std::fprintf(stderr, "no drawing for the theme picture %s\n", qPrintable(name));
                return false;
            }
            if (!drawPicture(*motif, placementOf(page), theme).save(QDir(folder).filePath(name), "PNG")) {
                std::fprintf(stderr, "cannot write the theme picture %s\n", qPrintable(name));
                return false;
            }
        }
    }
    return true;
}
