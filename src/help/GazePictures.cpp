#include "help/GazePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

#include "help/GazeRule.h"

namespace orvanta {
namespace {

const QColor kSkyTop(0xe4, 0xf0, 0xfb);
const QColor kSkyBottom(0xb9, 0xd6, 0xef);
const QColor kSkin(0xf6, 0xcf, 0xa4);
const QColor kSkinShade(0xd9, 0xa9, 0x7c);
const QColor kHair(0x6b, 0x43, 0x26);
const QColor kInk(0x2d, 0x22, 0x1c);
const QColor kIris(0x3a, 0x7b, 0xb8);
const QColor kBlush(0xf2, 0x9f, 0x94, 0x90);
const QColor kMouth(0xb8, 0x45, 0x3e);

// The head turns a little toward the gaze and the face inside it turns further, which reads as
// a turn in depth; the pupils then move inside the eyes.
constexpr double kHeadShift = 3.0;
constexpr double kFaceShiftX = 9.0;
constexpr double kFaceShiftY = 5.0;
constexpr double kPupilShiftX = 3.2;
constexpr double kPupilShiftY = 3.0;

void PaintEye(QPainter& p, QPointF centre, double dx, double dy) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 6.5, 7.5);
    const QPointF pupil = centre + QPointF(dx * kPupilShiftX, dy * kPupilShiftY);
    p.setPen(Qt::NoPen);
    p.setBrush(kIris);
    p.drawEllipse(pupil, 3.8, 3.8);
    p.setBrush(kInk);
    p.drawEllipse(pupil, 2.0, 2.0);
    p.setBrush(Qt::white);
    p.drawEllipse(pupil + QPointF(-1.2, -1.3), 0.9, 0.9);
}

void PaintBrow(QPainter& p, QPointF eye, double dy, bool left) {
    const double lift = dy < 0 ? 1.5 : (dy > 0 ? -1.0 : 0.0);
    const double y = eye.y() - 11.0 - lift;
    const double tilt = left ? 1.2 : -1.2;
    QPainterPath brow;
    brow.moveTo(eye.x() - 6.0, y + tilt);
    brow.quadTo(eye.x(), y - 2.5, eye.x() + 6.0, y - tilt);
    p.setPen(QPen(kHair, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(brow);
}

// The parts of a gaze picture, painted back to front. (dx, dy) is the gaze, each -1, 0 or 1.
void PaintBackground(QPainter& p, const QRect& area) {
    QLinearGradient sky(0, 0, 0, kGazeSize);
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    p.fillRect(area, sky);
}

// Shoulders, below the head and turning with it only slightly.
void PaintShoulders(QPainter& p, double dx) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4f, 0x8a, 0x5b));
    p.drawEllipse(QPointF(50 + dx * 1.5, 112), 40, 26);
}

void PaintHead(QPainter& p, const QPointF& head, double dx, double dy) {
    // Ears sit on the head's sides and slide against the face's turn.
    p.setBrush(kSkin);
    p.setPen(QPen(kSkinShade, 1.2));
    p.drawEllipse(head + QPointF(-30 - dx * 2, 4 - dy * 2), 6, 8);
    p.drawEllipse(head + QPointF(30 - dx * 2, 4 - dy * 2), 6, 8);

    p.setBrush(kSkin);
    p.drawEllipse(head, 30, 33);

    // Hair: a cap over the top of the head whose fringe turns with the face, less than the face.
    const QPointF fringe = head + QPointF(dx * 5, dy * 2);
    QPainterPath hair;
    hair.moveTo(head + QPointF(-31, 0));
    hair.cubicTo(head + QPointF(-34, -46), head + QPointF(34, -46), head + QPointF(31, 0));
    hair.cubicTo(head + QPointF(26, -16), fringe + QPointF(12, -26), fringe + QPointF(-2, -21));
    hair.cubicTo(fringe + QPointF(-14, -26), head + QPointF(-26, -16), head + QPointF(-31, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(kHair);
    p.drawPath(hair);
}

void PaintFace(QPainter& p, const QPointF& face, double dx, double dy) {
    const QPointF leftEye = face + QPointF(-11, -4);
    const QPointF rightEye = face + QPointF(11, -4);
    PaintBrow(p, leftEye, dy, true);
    PaintBrow(p, rightEye, dy, false);
    PaintEye(p, leftEye, dx, dy);
    PaintEye(p, rightEye, dx, dy);

    p.setPen(Qt::NoPen);
    p.setBrush(kBlush);
    p.drawEllipse(face + QPointF(-18, 9), 5, 3.2);
    p.drawEllipse(face + QPointF(18, 9), 5, 3.2);

    // Nose: a short curve that points the way the face turns.
    QPainterPath nose;
    nose.moveTo(face + QPointF(dx * 1.5, 2));
    nose.quadTo(face + QPointF(dx * 4.5 + (dx == 0 ? 3 : 0), 8), face + QPointF(dx * 1.5 - 1.5, 9));
    p.setPen(QPen(kSkinShade, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(nose);

    QPainterPath smile;
    smile.moveTo(face + QPointF(-9, 14));
    smile.quadTo(face + QPointF(0, 23), face + QPointF(9, 14));
    smile.quadTo(face + QPointF(0, 18), face + QPointF(-9, 14));
    p.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kMouth);
    p.drawPath(smile);
}

}  // namespace

QImage PaintGazePicture(int number) {
    if (number < 1 || number > kGazePictureCount)
        throw std::out_of_range("gaze picture number out of range");
    const double dx = (number - 1) % 3 - 1;
    const double dy = (number - 1) / 3 - 1;
    const QPointF head(50 + dx * kHeadShift, 50 + dy * kHeadShift);
    const QPointF face = head + QPointF(dx * kFaceShiftX, dy * kFaceShiftY);

    QImage canvas(kGazeSize, kGazeSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    PaintBackground(p, canvas.rect());
    PaintShoulders(p, dx);
    PaintHead(p, head, dx, dy);
    PaintFace(p, face, dx, dy);
    p.end();
    return canvas.convertToFormat(QImage::Format_RGB888);
}

}  // namespace orvanta
