#pragma once
// Pictures the stand-in draws itself, as PNG files: the tutors' portraits and the town's
// places. They are drawn large (the app shows them across a whole page, on screens of
// twice the density), once each, then kept.

#include <QByteArray>
#include <QString>

namespace pictures {

inline constexpr int kPortraitWidth = 1600, kPortraitHeight = 2000;
inline constexpr int kSceneWidth = 2400, kSceneHeight = 1800;

// Empty when there is no such tutor or place.
QByteArray tutorPortrait(const QString& id);
QByteArray placeScene(const QString& id);

}  // namespace pictures
