#pragma once
// A look drawn once for a size and pixel ratio and kept: a panel's chrome, a shade over a
// moving picture. Only a change of either draws it again.

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

// kept drawn anew by draw (logical coordinates, on a transparent image) when size or dpr
// changed; returns it.
const QImage& pmKept(QImage& kept, const QSize& size, qreal dpr, const std::function<void(QPainter&)>& draw);
