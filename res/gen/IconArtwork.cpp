/*
 * Paints square icons with QPainter on a 256-unit design grid. paintedIcon makes a transparent
 * image, scales the painter to it, draws the shared rounded tile and then one glyph function.
 * DrawIcon pairs the dotted grid with the waveform, and DrawRecordsIcon pairs the table rows with
 * the knee curve.
 */
#include "res/gen/IconArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace varne::gen {
namespace {

// The glyph is designed on a 256-unit grid and scaled to the requested size.
constexpr double kGrid = 256.0;

// An outer rounded square with a top-to-bottom gradient and a dark outline, then a lighter rim
// inset 6 units with radius 34 = 40 − 6, so both outlines keep concentric corners.
void DrawTile(QPainter& painter) {
    const QRectF tile(12.0, 12.0, 232.0, 232.0);
    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0.0, QColor(66, 80, 100));
    body.setColorAt(1.0, QColor(24, 30, 40));
    painter.setPen(QPen(QColor(10, 13, 18), 6.0));
    painter.setBrush(body);
    painter.drawRoundedRect(tile, 40.0, 40.0);
    painter.setPen(QPen(QColor(118, 132, 152), 3.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(6.0, 6.0, -6.0, -6.0), 34.0, 34.0);
}

void DrawGrid(QPainter& painter) {
    painter.setPen(QPen(QColor(92, 108, 130), 2.0, Qt::DotLine));
    // Vertical lines at x = 64, 128 and 192; the next step, 256, passes the bound of 200 and ends
    // the loop.
    for (double x = 64.0; x < 200.0; x += 64.0) {
        painter.drawLine(QPointF(x, 48.0), QPointF(x, 208.0));
    }
    painter.drawLine(QPointF(40.0, 128.0), QPointF(216.0, 128.0));
}

// A sine wave whose amplitude steps up at the trip point, as a fault current would.
void DrawWaveform(QPainter& painter) {
    QPainterPath wave;
    constexpr double kLeft = 40.0;
    constexpr double kRight = 216.0;
    constexpr double kTrip = 150.0;
    // Sampled every unit; one period spans 58 units, and y is subtracted because the image's y
    // axis points down.
    for (double x = kLeft; x <= kRight; x += 1.0) {
        const double amplitude = x < kTrip ? 26.0 : 60.0;
        const double y = 128.0 - amplitude * std::sin((x - kLeft) / 58.0 * 2.0 * std::numbers::pi);
        if (x == kLeft) {
            wave.moveTo(x, y);
        } else {
            wave.lineTo(x, y);
        }
    }
    painter.setPen(QPen(QColor(226, 232, 240), 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);

    painter.setPen(QPen(QColor(236, 148, 32), 10.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kTrip, 44.0), QPointF(kTrip, 212.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 148, 32));
    painter.drawEllipse(QPointF(kTrip, 44.0), 14.0, 14.0);
}

// Rows of a table, the second one chosen.
void DrawRows(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        // Bars 18 units high start 30 apart, at y = 50, 80, 110 and 140.
        const QRectF bar(44.0, 50.0 + row * 30.0, 168.0, 18.0);
        painter.setBrush(row == 1 ? QColor(236, 148, 32) : QColor(150, 164, 184));
        painter.drawRoundedRect(bar, 6.0, 6.0);
    }
}

// A rising curve that bends at its knee, with the knee marked.
void DrawCurve(QPainter& painter) {
    QPainterPath curve;
    curve.moveTo(48.0, 212.0);
    curve.cubicTo(90.0, 196.0, 118.0, 178.0, 150.0, 176.0);
    curve.lineTo(208.0, 170.0);
    painter.setPen(QPen(QColor(226, 232, 240), 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 148, 32));
    // The dot sits at (146, 177), just before the cubic's end at (150, 176).
    painter.drawEllipse(QPointF(146.0, 177.0), 11.0, 11.0);
}

QImage paintedIcon(int size, void (*draw)(QPainter&)) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // For size 64 the scale is 0.25, so the tile's span of 12 to 244 units becomes 3 to 61 pixels.
    painter.scale(size / kGrid, size / kGrid);
    DrawTile(painter);
    draw(painter);
    // Ended before the image is returned, so the painter no longer draws on it.
    painter.end();
    return image;
}

} // namespace

QImage DrawRecordsIcon(int size) {
    // Lambdas without captures convert to the plain function pointer that paintedIcon takes.
    return paintedIcon(size, [](QPainter& painter) {
        DrawRows(painter);
        DrawCurve(painter);
    });
}

QImage DrawIcon(int size) {
    return paintedIcon(size, [](QPainter& painter) {
        DrawGrid(painter);
        DrawWaveform(painter);
    });
}

} // namespace varne::gen
